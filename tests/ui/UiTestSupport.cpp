#include "UiTestSupport.h"

#include "platform/ui/WinApi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

namespace {
// One QApplication for the whole test program, on the offscreen platform unless told otherwise.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "ui_test";
        static char* argv[] = {name, nullptr};
        qapp_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { qapp_.reset(); }

private:
    std::unique_ptr<QApplication> qapp_;
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace

void UiTest::SetUp() {
    ASSERT_EQ(Application, nullptr);
    app = std::make_unique<TTestApplication>();
    screen = std::make_unique<TScreen>();
    ASSERT_EQ(Application, app.get());
    main = Create<TForm>(app.get());
    main->SetName("MainForm");
    main->SetFormStyle(fsMDIForm);
    main->SetBounds(0, 0, 800, 600);
    app->SetMainForm(main);
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
}

void UiTest::TearDown() {
    ResetSynthesisedModifiers();
    screen.reset();
    app.reset(); // frees the forms it owns, newest first
    Pump();
    ASSERT_EQ(Application, nullptr);
}

TForm* UiTest::NewChild(const char* name) {
    auto* form = new TForm(app.get());
    form->SetName(name);
    form->SetFormStyle(fsMDIChild);
    form->KeyPreview = true;
    return form;
}

void UiTest::ShowAndActivate(TForm* form) {
    form->Show();
    QWidget* window = form->Widget()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void UiTest::Pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
