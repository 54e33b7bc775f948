// The progress window of a long statement: it opens only after half a second, tells the time
// waited, and its 取消 stops the statement; a report window whose query was stopped is left as
// after a failed query (empty grid, the cursor back, no box) and queries again as usual.
#include "desk/QueryProgress.h"
#include "DeskTestSupport.h"
#include "desk/DeskMainForm.h"
#include "desk/ModuleLibrary.h"
#include "desk/ModuleWindows.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Forms.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kConnection = 23;

TEST(QueryProgress, OpensAfterHalfASecondAndItsCancelStopsTheStatement) {
    QWidget parent;
    TQueryProgress progress(&parent);
    int cancelled = 0;
    progress.OnCancelled = [&] { ++cancelled; };

    EXPECT_TRUE(progress.Waiting(100ms));
    EXPECT_EQ(progress.Window(), nullptr) << "a short wait shows nothing";
    progress.Ended();

    EXPECT_TRUE(progress.Waiting(1240ms));
    QDialog* window = progress.Window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(progress.ElapsedText(), QString::fromUtf8("正在等待数据库的答复，已用 1.2 秒。"));
    QPushButton* cancel = window->findChild<QPushButton*>("btnCancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QString::fromUtf8("取消"));
    cancel->click();
    EXPECT_FALSE(progress.Waiting(1300ms));
    EXPECT_EQ(cancelled, 0) << "told once the statement has ended";
    progress.Ended();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The next statement starts afresh; Esc in the window cancels as well.
    EXPECT_TRUE(progress.Waiting(600ms));
    ASSERT_TRUE(progress.Window());
    progress.Window()->reject();
    EXPECT_FALSE(progress.Waiting(700ms));
    progress.Ended();
    EXPECT_EQ(cancelled, 2);
}

// A copy of the demo database whose send scans take as long as the table SLOWNESS says: a view
// in place of the table counts that far before it gives its rows.
std::shared_ptr<db::Database> SlowDatabase(const QTemporaryDir& folder) {
    const std::string path = folder.filePath("slow.db").toStdString();
    DemoDatabase()->Execute("vacuum into '" + path + "'");
    auto database = db::OpenDatabase("sqlite:" + path);
    database->Execute("create table SLOWNESS (N integer)");
    database->Execute("insert into SLOWNESS values (1000000000)");
    database->Execute("alter table tab_scan_send rename to TAB_SCAN_SEND_ROWS");
    database->Execute("create view tab_scan_send as select * from TAB_SCAN_SEND_ROWS where "
                      "(with recursive c(n) as (select 1 union all select n + 1 from c where n < "
                      "(select N from SLOWNESS)) select count(*) from c) > 0");
    return database;
}

TEST(QueryProgress, ACancelledReportQueryLeavesTheWindowEmptyAndUsable) {
    QTemporaryDir folder;
    const auto database = SlowDatabase(folder);
    desk::TModuleLibrary module;
    TDeskMainForm* main = ShowDeskWithModule(
        module, kConnection, EncodeDate(2024, 3, 15) + EncodeTime(9, 0, 0), database);
    main->WatchQueries();
    ActionNamed(*main, "扫描组扫描统计")->trigger();
    TForm* window = main->ActiveMDIChild();
    ASSERT_TRUE(window);
    TakeDeskLog();

    // The user: once the progress window is there, a look at it, then 取消.
    bool sawWindow = false;
    int shownTicks = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QDialog* progress = main->QueryProgress()->Window();
        if (!progress || !progress->isVisible()) {
            return;
        }
        sawWindow = true;
        // For the user's guide: the screen once the window has been drawn.
        if (const char* shot = std::getenv("VELMORA_PROGRESS_SCREENSHOT")) {
            if (++shownTicks < 10) {
                return;
            }
            const QRect desk = main->Widget()->frameGeometry();
            QApplication::primaryScreen()
                ->grabWindow(0, desk.x(), desk.y(), desk.width(), desk.height())
                .save(QString::fromLocal8Bit(shot));
        }
        progress->findChild<QPushButton*>("btnCancel")->click();
    });
    user.start(20);
    ActionNamed(*main, "查询(&Q)")->trigger();
    user.stop();

    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(main->Note(), QString::fromUtf8("查询已取消"));
    TClientDataSetEx* data = desk::MainDataSetOf(window);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->Active()) << "the grid is empty";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back";
    EXPECT_EQ(main->QueryProgress()->Window(), nullptr);
    const std::string log = TakeDeskLog();
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_NE(log.find("查询已取消"), std::string::npos) << log;

    // The same window queries again as usual.
    database->Execute("update SLOWNESS set N = 1");
    ActionNamed(*main, "查询(&Q)")->trigger();
    ASSERT_TRUE(data->Active());
    EXPECT_GT(data->RecordCount(), 0);
    EXPECT_NE(main->Note(), QString::fromUtf8("查询已取消"));

    main->CloseModuleWindows(true);
    module.Unload();
    DeskApp().SetMainForm(nullptr);
    delete main;
    ConnectionRegistry::Unregister(kConnection);
}

// Another program's write transaction holds the database: the save waits with the progress
// window, then says the database is busy, keeps the change, and a later save goes through.
TEST(QueryProgress, ASaveAgainstALockedDatabaseSaysItIsBusyAndSavesWhenTriedAgain) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("locked.db").toStdString();
    DemoDatabase()->Execute("vacuum into '" + path + "'");
    const auto database = db::OpenDatabase("sqlite:" + path);
    desk::TModuleLibrary module;
    TDeskMainForm* main = ShowDeskWithModule(
        module, kConnection, EncodeDate(2024, 3, 15) + EncodeTime(9, 0, 0), database);
    main->WatchQueries();
    ActionNamed(*main, "员工班组维护")->trigger();
    TForm* window = main->ActiveMDIChild();
    ASSERT_TRUE(window);
    TClientDataSetEx* data = desk::MainDataSetOf(window);
    ASSERT_TRUE(data && data->Active() && !data->IsEmpty());
    const std::string code = data->FieldByName("GROUP_CODE")->AsString();
    data->Edit();
    data->FieldByName("REMARK")->SetAsString("saved after the lock");
    data->Post();
    TakeDeskLog();

    const auto other = db::OpenDatabase("sqlite:" + path);
    other->Begin();
    other->Execute("update TAB_SITE set SITE_NAME = SITE_NAME");
    bool sawWindow = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QDialog* progress = main->QueryProgress()->Window();
        sawWindow = sawWindow || (progress && progress->isVisible());
    });
    look.start(50);
    ActionNamed(*main, "保存(&S)")->trigger();
    look.stop();
    EXPECT_TRUE(sawWindow) << "the wait for the lock shows the progress window";
    const std::string log = TakeDeskLog();
    EXPECT_NE(log.find("error: 保存失败：数据库正被其他程序使用，请稍后再保存"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("拒绝了修改"), std::string::npos) << log;
    EXPECT_EQ(data->ChangeCount(), 1) << "nothing is lost";

    other->Rollback();
    ActionNamed(*main, "保存(&S)")->trigger();
    EXPECT_EQ(data->ChangeCount(), 0);
    EXPECT_EQ(main->Note(), QString::fromUtf8("已保存 1 行"));
    const TDataPacket stored =
        other->Query("select REMARK from TAB_EMPLOYEE_GROUP where GROUP_CODE = '" + code + "'");
    ASSERT_FALSE(stored.Rows.empty());
    EXPECT_EQ(ValueToText(stored.Rows[0][0], TFieldType::ftString), "saved after the lock");

    main->CloseModuleWindows(true);
    module.Unload();
    DeskApp().SetMainForm(nullptr);
    delete main;
    ConnectionRegistry::Unregister(kConnection);
}

} // namespace
