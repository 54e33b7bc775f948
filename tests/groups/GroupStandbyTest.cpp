// The sources are UTF-8 like the desk's command lines; the tables hold GBK.
// The reports on a hot standby of the primary (VELMORA_PG_URL, VELMORA_PG_STANDBY_URL): the group
// window saves on the primary, the report right after it waits for the standby to replay that
// save, says so when the standby lags, and a wrong report address is an error naming where it
// was set.
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/DeskBatch.h"
#include "tests/support/Standby.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

bool Has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// A demo network in a database of its own on the primary, read on the standby once replayed.
class GroupStandbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string primary;
        std::string standby;
        if (!StandbyUrls(primary, standby)) {
            GTEST_SKIP() << "VELMORA_PG_URL and VELMORA_PG_STANDBY_URL are not set";
        }
        server_ = db::OpenDatabase(primary);
        standbyServer_ = OpenStandby(standby);
        name_ = "velmora_standby_" + std::to_string(getpid());
        CreateScratchDatabase(*server_, name_);
        url_ = WithDatabase(primary, name_);
        standbyUrl_ = WithDatabase(standby, name_);
        database = db::OpenDatabase(url_);
        demo::DemoOptions options;
        options.ReferenceDate = {2024, 3, 15};
        options.ScansPerMonth = 600;
        demo::BuildDemoNetwork(*database, options);
        ASSERT_TRUE(AwaitReplay(*standbyServer_, CurrentLsn(*database)))
            << "the standby replays the demo network";
    }
    void TearDown() override {
        if (standbyServer_) {
            Replay(true);
        }
        database.reset();
        if (server_) {
            DropScratchDatabase(*server_, name_);
        }
    }

    void Replay(bool on) { SetReplay(*standbyServer_, on); }

    QStringList Args(const QStringList& actions) const {
        return QStringList{"--report-db", QString::fromStdString(standbyUrl_)} +
               DeskBatchArgs(QString::fromStdString(url_), demo::ShowcaseSiteName(), actions);
    }
    // A scan group added in the group window of the site, then the scan report for it alone.
    QStringList SaveThenReport(const QStringList& between, const QString& csv) const {
        return QStringList{"--open",
                           "frm_GroupMgrEx000",
                           "--new",
                           "--set",
                           "edtGroupCode=Z99",
                           "--set",
                           "edtGroupName=备机扫描组",
                           "--set",
                           "cboGroupType=扫描组",
                           "--set",
                           "edtSendMoney=0.4",
                           "--set",
                           "DBComboBoxEh5=全部",
                           "--set",
                           "Memo1=" + members_,
                           "--save"} +
               between + QStringList{"--open",  "frm_ScanEmpRPT000", "--set", "cbbGroup=备机扫描组",
                                     "--query", "--export",          csv};
    }
    void PickMembers() {
        const TDataPacket scanner = database->Query(
            "select min(e.EMPLOYEE_NAME) from TAB_EMPLOYEE e where e.OWNER_SITE = '" +
            demo::ShowcaseSiteName() +
            "' and exists (select 1 from TAB_SCAN_SEND s where s.SCAN_MAN = e.EMPLOYEE_NAME)");
        members_ = gbk::toQString(AsText(scanner.Rows.at(0).at(0)) + ";");
    }

    std::shared_ptr<db::Database> database;
    std::string url_;
    std::string standbyUrl_;
    QString members_;

private:
    std::shared_ptr<db::Database> server_;
    std::shared_ptr<db::Database> standbyServer_;
    std::string name_;
};

TEST_F(GroupStandbyTest, AReportAfterASaveWaitsForTheStandbyToReplayIt) {
    PickMembers();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString csv = home.filePath("scan.csv");
    // Replay stands still while the desk saves; it goes on shortly after the report has begun,
    // which finds the new group only by waiting for it.
    Replay(false);
    TWaitingDesk desk;
    ASSERT_TRUE(desk.Start(DeskEnvironment(home.path()), Args(SaveThenReport({"--wait"}, csv))))
        << "the group is saved: " << desk.Said();
    EXPECT_EQ(
        CountOf(*database, "select count(*) from TAB_EMPLOYEE_GROUP where GROUP_CODE = 'Z99'"), 1)
        << "the save went to the primary";
    desk.Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Replay(true);
    const TDeskRun run = desk.Finish();
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_FALSE(Has(run.Err, "报表数据可能滞后")) << run.Err;
    const std::vector<std::string> lines = FileLines(csv);
    EXPECT_GE(lines.size(), 2u) << "the new group's member has scans";
}

TEST_F(GroupStandbyTest, AStandbyThatLagsPastTheWaitIsToldAndTheReportStillRuns) {
    PickMembers();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Replay(false);
    const TDeskRun run =
        RunDesk(DeskEnvironment(home.path()),
                Args({"--open", "frm_GroupMgrEx000", "--edit", "--set", "edtRemark=备机滞后",
                      "--save", "--open", "frm_ScanEmpRPT000", "--query"}));
    Replay(true);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Has(run.Err, "报表数据可能滞后：刚才保存的修改 2 秒内还没有到达报表服务器"))
        << run.Err;
}

TEST_F(GroupStandbyTest, AWrongReportAddressIsAnErrorNamingWhereItWasSet) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString site = gbk::toQString(demo::ShowcaseSiteName());
    const QString url = QString::fromStdString(url_);
    struct Case {
        QStringList Args;
        QString Setting;
        const char* Says;
    };
    const Case cases[] = {
        {{"--report-db", "postgresql://velmora@127.0.0.1:1/velmora"},
         {},
         "报表数据库的地址（--report-db）“postgresql://velmora@127.0.0.1:1/"
         "velmora”无法使用：请检查"},
        {{"--report-db", "sqlite:/tmp/r.db"},
         {},
         "（--report-db）“sqlite:/tmp/r.db”不是 PostgreSQL"},
        {{},
         "postgresql://velmora@127.0.0.1:1/velmora",
         "报表数据库的地址（设置 reports/database）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        {
            QSettings settings(home.path() + "/config/velmora/desk.conf", QSettings::IniFormat);
            settings.setValue("reports/database", c.Setting);
        }
        const TDeskRun run = RunDesk(DeskEnvironment(home.path()),
                                     c.Args + QStringList{"--batch", "--db", url, "--site", site,
                                                          "--open", "frm_ScanEmpRPT000"});
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_TRUE(Has(run.Err, c.Says)) << run.Err;
    }
}

} // namespace
