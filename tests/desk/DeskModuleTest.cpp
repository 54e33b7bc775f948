// The desk with the real module, in-process as velmora-desk runs it: the menu opens a window
// through exec, the window menu and the search follow the module's notifications, Ctrl+S reaches
// the save command, and the windows close before the library goes.
#include "DeskTestSupport.h"
#include "desk/DeskMainForm.h"
#include "desk/ModuleLibrary.h"
#include "desk/RowCommands.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/WinApi.h"
#include "platform/ui/grid/DBGridEh.h"
#include "schema/demo/DemoNetwork.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kConnection = 9;

TEST(DeskWithModule, MenuOpensTheBareWindowAndTheDeskClosesItBeforeUnloading) {
    desk::TModuleLibrary module;
    TDeskMainForm* main = ShowDeskWithModule(module, kConnection);
    TakeDeskLog();

    ActionNamed(*main, "基础窗体")->trigger();
    TForm* window = main->ActiveMDIChild();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Caption(), "frm_BasicBoot");
    EXPECT_EQ(main->ModuleWindows(), std::vector<TForm*>{window});
    EXPECT_EQ(main->LastActivated(), window);
    EXPECT_FALSE(main->SearchBox()->isEnabled()) << "the bare window has no grid";
    ActionNamed(*main, "基础窗体")->trigger();
    EXPECT_EQ(main->MDIChildCount(), 1) << "one window per class";

    // The module's way of asking for a save: Ctrl+S as typed.
    QSignalSpy saves(ActionNamed(*main, "保存(&S)"), &QAction::triggered);
    keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event('S', 0, 0, 0);
    keybd_event('S', 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_EQ(saves.count(), 1);

    // Quitting closes the module's windows first; the library can go after.
    main->Close();
    EXPECT_FALSE(main->Visible());
    EXPECT_EQ(main->MDIChildCount(), 0);
    EXPECT_TRUE(main->ModuleWindows().empty()) << "told by WM_CHILD_CLOSED";
    module.Unload();
    EXPECT_EQ(TakeDeskLog(), "") << "no box, no error";

    DeskApp().SetMainForm(nullptr);
    main->Free();
    ConnectionRegistry::Unregister(kConnection);
}

TEST(DeskWithModule, TheRecordOfTheCurrentGroupOpensFromTheGroupWindow) {
    // The group window keeps its grid's layout in the settings folder beside the executable.
    QDir settings(QCoreApplication::applicationDirPath() + "/WindowsIni");
    const bool madeSettings = !settings.exists() && settings.mkpath(".");
    desk::TModuleLibrary module;
    TDeskMainForm* main = ShowDeskWithModule(module, kConnection);
    TakeDeskLog();
    QAction* record = ActionNamed(*main, "班组修改记录(&H)");
    EXPECT_EQ(record->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));

    record->trigger();
    EXPECT_EQ(main->MDIChildCount(), 0);
    EXPECT_TRUE(main->Note().startsWith(QString::fromUtf8("当前窗口没有班组")))
        << main->Note().toStdString();

    ActionNamed(*main, "员工班组维护")->trigger();
    TForm* groups = main->ActiveMDIChild();
    ASSERT_TRUE(groups);
    TClientDataSetEx* data = desk::MainDataSetOf(groups);
    ASSERT_TRUE(data && !data->IsEmpty());
    const std::string code = data->FieldByName("GROUP_CODE")->AsString();
    record->trigger();
    TForm* window = main->ActiveMDIChild();
    ASSERT_NE(window, groups);
    EXPECT_EQ(gbk::toUtf8(window->Caption()), "班组修改记录 - 广东中心 " + code);
    TDBGridEh* grid = main->ActiveGrid();
    ASSERT_TRUE(grid && grid->DataSet() && grid->DataSet()->Active());
    EXPECT_TRUE(grid->DataSet()->ReadOnly);
    EXPECT_EQ(main->ModuleWindows().back(), window) << "listed in the window menu";

    main->Close();
    EXPECT_EQ(main->MDIChildCount(), 0);
    EXPECT_TRUE(main->ModuleWindows().empty());
    module.Unload();
    EXPECT_EQ(TakeDeskLog(), "") << "no box, no error";
    DeskApp().SetMainForm(nullptr);
    main->Free();
    ConnectionRegistry::Unregister(kConnection);
    if (madeSettings) {
        settings.removeRecursively();
    }
}

// A group being added in a window behind another: its close question, answered 保存, has the
// desk's own save store the row, whichever window was in front; a save that the database refuses
// keeps the window and its row. Quitting asks the same question.
TEST(DeskWithModule, QuittingAsksEachWindowAndItsSaveGoesThroughTheDesk) {
    // The group window keeps its layout beside the program as it closes.
    QDir settings(QCoreApplication::applicationDirPath() + "/WindowsIni");
    const bool madeSettings = !settings.exists() && settings.mkpath(".");
    QTemporaryDir folder;
    const auto database = db::OpenDatabase("sqlite:" + folder.filePath("demo.db").toStdString());
    demo::DemoOptions options;
    options.ReferenceDate = {2024, 3, 15};
    options.ScansPerMonth = 30;
    demo::BuildDemoNetwork(*database, options);
    const auto stored = [&] {
        return std::get<std::int64_t>(
            database->Query("select count(*) from TAB_EMPLOYEE_GROUP where GROUP_CODE = 'Q1'")
                .Rows.at(0)
                .at(0));
    };
    desk::TModuleLibrary module;
    TDeskMainForm* main = ShowDeskWithModule(module, kConnection, std::nullopt, database);
    ActionNamed(*main, "员工班组维护")->trigger();
    TForm* groups = main->ActiveMDIChild();
    ASSERT_TRUE(groups);
    auto* data = desk::MainDataSetOf(groups);
    ASSERT_TRUE(data);
    data->Append();
    for (const auto& [field, value] : {std::pair{"GROUP_CODE", "Q1"},
                                       {"GROUP_NAME", "退出时保存"},
                                       {"GROUP_TYPE", "扫描组"},
                                       {"SEND_CONFIRM_MONEY", "0.5"},
                                       {"CLASS_TYPE", "全部"}}) {
        data->FieldByName(field)->SetAsString(G(value));
    }
    ActionNamed(*main, "基础窗体")->trigger();
    ASSERT_NE(main->ActiveMDIChild(), groups);
    TakeDeskLog();

    // Closed from behind the bare window, the window comes to the front for the desk's save.
    database->Execute("alter table TAB_EMPLOYEE_GROUP rename to TAB_EMPLOYEE_GROUP_AWAY");
    DeskApp().AnswerNextBox(IDSAVE);
    groups->Close();
    database->Execute("alter table TAB_EMPLOYEE_GROUP_AWAY rename to TAB_EMPLOYEE_GROUP");
    std::string log = TakeDeskLog();
    EXPECT_EQ(
        log.rfind("[员工班组维护] 详细：您所做的操作并未保存，确定要关闭吗？（已按“保存”回答）\n"
                  "error: 保存失败：",
                  0),
        0u)
        << log;
    EXPECT_EQ(log.find("。。"), std::string::npos)
        << "one stop between message and advice: " << log;
    EXPECT_EQ(main->MDIChildCount(), 2);
    EXPECT_EQ(main->ActiveMDIChild(), groups);
    EXPECT_EQ(data->ChangeCount(), 1) << "posted, kept";
    EXPECT_EQ(stored(), 0);

    ActionNamed(*main, "基础窗体")->trigger();
    DeskApp().AnswerNextBox(IDSAVE);
    main->Close();
    log = TakeDeskLog();
    EXPECT_EQ(log, "[员工班组维护] 详细：您所做的操作并未保存，确定要关闭吗？（已按“保存”回答）\n");
    EXPECT_FALSE(main->Visible());
    EXPECT_EQ(main->MDIChildCount(), 0);
    EXPECT_EQ(stored(), 1);

    module.Unload();
    DeskApp().SetMainForm(nullptr);
    main->Free();
    ConnectionRegistry::Unregister(kConnection);
    if (madeSettings) {
        settings.removeRecursively();
    }
}

// The windows open maximised; closing the one in front leaves the next one maximised too.
TEST(DeskWithModule, ClosingAMaximisedWindowKeepsTheNextMaximised) {
    desk::TModuleLibrary module;
    TDeskMainForm* main = ShowDeskWithModule(module, kConnection);
    ActionNamed(*main, "基础窗体")->trigger();
    ActionNamed(*main, "扫描组扫描统计")->trigger();
    ActionNamed(*main, "员工班组维护")->trigger();
    ASSERT_EQ(main->MDIChildCount(), 3);
    for (int closed = 0; closed < 2; ++closed) {
        TForm* front = main->ActiveMDIChild();
        ASSERT_TRUE(front && front->SubWindow());
        EXPECT_TRUE(front->SubWindow()->isMaximized());
        front->Close();
        QApplication::processEvents();
        TForm* next = main->ActiveMDIChild();
        ASSERT_TRUE(next && next != front);
        EXPECT_TRUE(next->SubWindow()->isMaximized()) << gbk::toUtf8(next->Caption());
    }
    main->CloseModuleWindows(true);
    module.Unload();
    TakeDeskLog();
    DeskApp().SetMainForm(nullptr);
    main->Free();
    ConnectionRegistry::Unregister(kConnection);
}

TEST(ModuleLibrary, LooksBesideTheDeskThenInLibThenWhereTheEnvironmentSays) {
    unsetenv("VELMORA_MODULE_DIR");
    EXPECT_EQ(desk::ModuleSearchDirs("/opt/velmora/bin"),
              (std::vector<std::string>{"/opt/velmora/bin", "/opt/velmora/lib"}));
    setenv("VELMORA_MODULE_DIR", "/srv/modules", 1);
    EXPECT_EQ(desk::ModuleSearchDirs("/opt/velmora/bin").back(), "/srv/modules");
    unsetenv("VELMORA_MODULE_DIR");
}

TEST(ModuleLibrary, AModuleThatIsMissingOrBrokenIsAClearError) {
    desk::TModuleLibrary module;
    try {
        module.Load({"/nonexistent/a", "/nonexistent/b"});
        FAIL() << "loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(gbk::toUtf8(e.Message),
                  "找不到模块 libVelmora.so（已查找：/nonexistent/a, /nonexistent/b）。请先构建模块"
                  "（目标 Velmora），或把 VELMORA_MODULE_DIR 设为模块所在的文件夹。");
    }
    QTemporaryDir folder;
    QFile fake(folder.filePath("libVelmora.so"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    try {
        module.Load({folder.path().toStdString()});
        FAIL() << "loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(gbk::toUtf8(e.Message).rfind("无法加载模块 ", 0), 0u) << gbk::toUtf8(e.Message);
    }
    EXPECT_FALSE(module.Loaded());
    EXPECT_THROW(module.Exec(Application, Screen, 1, TModuleText("frm_BasicBoot000")), Exception);
}

} // namespace
