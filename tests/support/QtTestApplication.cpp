// The one QApplication of a widget test program, on Qt's offscreen platform unless told otherwise.
// It is made before the first test and destroyed after the last, while main still runs: Qt then
// shuts its platform down (the font cache included) before its own globals go at exit.
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[14] = "velmora_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
} // namespace
