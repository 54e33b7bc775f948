// The one QApplication of the test run, the desk's application object in batch mode (boxes are
// answered with their default button and written to a log the tests can read), and the demo
// database.
#include "DeskTestSupport.h"

#include "desk/DeskMainForm.h"
#include "desk/ModuleLibrary.h"
#include "platform/data/Connection.h"
#include "platform/ui/Forms.h"
#include "schema/demo/DemoNetwork.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Googletest calls SetUp before the first test and TearDown after the last. The log and the desk
// application are static so that the free functions below can reach them without the instance.
class QtEnvironment : public ::testing::Environment {
public:
    // Qt needs its QApplication before any widget exists, and the log must be open before the desk
    // application receives it.
    void SetUp() override {
        app_ = new QApplication(argc_, argv_);
        log_ = std::tmpfile();
        desk_ = new TDeskApplication(true, log_);
        screen_ = new TScreen;
    }
    // Reverse order of creation: the log outlives the application that writes to it, and
    // QApplication goes last.
    void TearDown() override {
        delete screen_;
        delete desk_;
        std::fclose(log_);
        delete app_;
    }

    static std::FILE* log_;
    static TDeskApplication* desk_;

private:
    // QApplication keeps a reference to argc and the argv pointers, so they are members that live
    // as long as it does, not locals of SetUp.
    int argc_ = 1;
    char name_[11] = "desk_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
    TScreen* screen_ = nullptr;
};

std::FILE* QtEnvironment::log_ = nullptr;
TDeskApplication* QtEnvironment::desk_ = nullptr;

// Runs during static initialisation, before the tests start. Googletest takes ownership of the
// environment; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

TDeskApplication& DeskApp() {
    return *QtEnvironment::desk_;
}

std::string TakeDeskLog() {
    // Offset of the first byte not yet handed out; it is kept between calls, so each text is
    // returned once.
    static long taken = 0;
    std::FILE* log = QtEnvironment::log_;
    // The stream is both written and read, and stdio requires a flush or a reposition when
    // switching between the two.
    std::fflush(log);
    std::fseek(log, taken, SEEK_SET);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, log)) > 0;) {
        text.append(buffer, n);
    }
    taken = std::ftell(log);
    std::fseek(log, 0, SEEK_END); // the application writes on from here
    return text;
}

std::shared_ptr<db::Database> DemoDatabase() {
    // Declared before the database so that it is destroyed after it: the static reference is
    // dropped before the folder is deleted.
    static QTemporaryDir folder;
    static std::shared_ptr<db::Database> database = [] {
        auto opened = db::OpenDatabase("sqlite:" + folder.filePath("demo.db").toStdString());
        demo::DemoOptions options;
        options.ReferenceDate = {2024, 3, 15};
        options.ScansPerMonth = 300;
        demo::BuildDemoNetwork(*opened, options);
        return opened;
    }();
    return database;
}

QAction* ActionNamed(TDeskMainForm& main, const char* utf8) {
    // The caption must match exactly, including the "&" of the shortcut letter, as in "保存(&S)".
    for (QAction* action : main.Widget()->findChildren<QAction*>()) {
        if (action->text() == QString::fromUtf8(utf8)) {
            return action;
        }
    }
    ADD_FAILURE() << "no action " << utf8;
    return nullptr;
}

TDeskMainForm* ShowDeskWithModule(desk::TModuleLibrary& module, std::int32_t connection,
                                  std::optional<double> serverTime,
                                  std::shared_ptr<db::Database> database) {
    if (!database) {
        database = DemoDatabase();
    }
    ConnectionRegistry::Register(connection, database);
    TDeskSession session;
    session.Connection = database;
    session.ConnectionValue = connection;
    session.Site = TModuleText::FromUtf8("广东中心");
    session.ServerTime = serverTime;
    auto* main = new TDeskMainForm(&DeskApp(), session);
    DeskApp().SetMainForm(main);
    main->Publish();
    main->Show();
    QApplication::processEvents();

    module.Load({VELMORA_MODULE_DIR});
    // The handler holds the module by reference, so the module must outlive every use of the menu.
    main->OnOpenWindow = [&module, connection](const TModuleText& name) {
        module.Exec(Application, Screen, connection, name);
    };
    return main;
}
