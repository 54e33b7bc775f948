// The sources are UTF-8 like the desk's command lines; the tables hold GBK.
// The group window as a script drives it: velmora-desk --batch adds a group on a fresh demo
// database, the scan group report then prices the new group's members; a post that fails a row
// check stores nothing. On PostgreSQL two desks change the same group: the second save is a
// reported conflict, and neither desk's work is lost.
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/DeskBatch.h"
#include "tests/support/ScratchDatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <unistd.h>

namespace {

// Builds the child's environment from the home folder and its command line from url, site and
// actions; the leading :: names the global helper that takes both ready-made.
TDeskRun RunDesk(const QString& home, const QString& url, const std::string& site,
                 const QStringList& actions) {
    return ::RunDesk(DeskEnvironment(home), DeskBatchArgs(url, site, actions));
}

bool Has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// February 2024 with both ends included. The report run below sets no dates, so its window has to
// open on this period for the counts to agree.
const char* const kFirst = "2024-02-01 00:00:00";
const char* const kLast = "2024-02-29 23:59:59";

TEST(GroupBatch, AGroupAddedInBatchModeIsStoredAndPricedByTheScanReport) {
    TDemoHome home(6000);
    db::Database* database = &home.Database();
    const QString url = home.Url();
    const std::string site = demo::ShowcaseSiteName();

    // Two scanners of the site with send scans in February, by name and code.
    TDataPacket scanners = database->Query(
        "select e.EMPLOYEE_NAME, min(e.EMPLOYEE_CODE) from TAB_EMPLOYEE e where e.OWNER_SITE = '" +
        site +
        "' and exists (select 1 from TAB_SCAN_SEND s where s.SCAN_MAN = e.EMPLOYEE_NAME and "
        "s.SCAN_SITE = e.OWNER_SITE) group by e.EMPLOYEE_NAME order by 1");
    ASSERT_GE(scanners.Rows.size(), 2u);
    scanners.Rows.resize(2);
    std::string names;
    std::string codes;
    for (const TRow& r : scanners.Rows) {
        names += AsText(r[0]) + ";";
        codes += AsText(r[1]) + ";";
    }

    // Nobody answers a picker in batch mode: both close with Cancel and change nothing.
    const TDeskRun picked =
        RunDesk(home.Folder(), url, site,
                {"--open", "frm_GroupMgrEx000", "--click", "btnEmployee", "--edit", "--click",
                 "btnEmployee", "--click", "btnSite", "--cancel"});
    EXPECT_EQ(picked.Status, 0) << picked.Err;
    EXPECT_EQ(picked.Err, "[员工选择] 已按“取消”关闭：批处理模式下没有人回答对话框\n"
                          "[站点选择] 已按“取消”关闭：批处理模式下没有人回答对话框\n")
        << "the click while browsing opens nothing";

    // A platform group without sites: refused by its row check, nothing stored.
    const TDeskRun refused =
        RunDesk(home.Folder(), url, site,
                {"--open", "frm_GroupMgrEx000", "--new", "--set", "edtGroupCode=Z98", "--set",
                 "edtGroupName=批量站台组", "--set", "cboGroupType=站台组", "--set",
                 "edtSendMoney=1", "--set", "DBComboBoxEh5=午班", "--save"});
    EXPECT_NE(refused.Status, 0);
    EXPECT_TRUE(Has(refused.Err, "[员工班组维护] 详细：负责网点不能为空。")) << refused.Err;
    EXPECT_EQ(
        CountOf(*database, "select count(*) from TAB_EMPLOYEE_GROUP where GROUP_CODE = 'Z98'"), 0);

    const TDeskRun added = RunDesk(home.Folder(), url, site,
                                   {"--open", "frm_GroupMgrEx000", "--new", "--set",
                                    "edtGroupCode=Z99", "--set", "edtGroupName=批量扫描组", "--set",
                                    "cboGroupType=扫描组", "--set", "edtSendMoney=0.4", "--set",
                                    "DBComboBoxEh5=全部", "--set", "Memo1=" + gbk::toQString(names),
                                    "--set", "Memo2=" + gbk::toQString(codes), "--save"});
    ASSERT_EQ(added.Status, 0) << added.Err;
    EXPECT_EQ(added.Err, "--save：已保存 1 行。\n") << "no box, no error";
    const TDataPacket stored = database->Query(
        "select OWNER_SITE, GROUP_TYPE, CLASS_TYPE, EMPLOYEE_NAME, PERSONNEL, SITE_NAMES, "
        "SEND_CONFIRM_MONEY from TAB_EMPLOYEE_GROUP where GROUP_CODE = 'Z99'");
    ASSERT_EQ(stored.Rows.size(), 1u);
    const TRow& g = stored.Rows[0];
    EXPECT_EQ(AsText(g[0]), site);
    EXPECT_EQ(AsText(g[1]), gbk::fromUtf8("扫描组"));
    EXPECT_EQ(AsText(g[2]), gbk::fromUtf8("全部"));
    EXPECT_EQ(AsText(g[3]), names + "\r\n") << "one line, ended by CR LF";
    EXPECT_EQ(AsText(g[4]), codes + "\r\n");
    EXPECT_EQ(AsText(g[5]), "") << "an empty list stays empty";

    // A follow-car group: the driver given by code is stored by name; a list typed with LF line
    // breaks is kept as the memo holds it, with CR LF. A type of no kind is refused.
    const std::string driver = AsText(scanners.Rows[0][0]);
    const std::string driverCode = AsText(scanners.Rows[0][1]);
    const QStringList followCar = {"--open",
                                   "frm_GroupMgrEx000",
                                   "--new",
                                   "--set",
                                   "edtGroupCode=Z97",
                                   "--set",
                                   "edtGroupName=批量跟车组",
                                   "--set",
                                   "edtSendMoney=0.4",
                                   "--set",
                                   "edtDriver=" + gbk::toQString(driverCode),
                                   "--set",
                                   "edtCarNumber=粤A1",
                                   "--set",
                                   "edtArriveMoeny=0.3",
                                   "--set",
                                   "Memo1=" + gbk::toQString(names).replace(";", ";\n")};
    const TDeskRun otherType = RunDesk(home.Folder(), url, site,
                                       QStringList(followCar) << "--set"
                                                              << "cboGroupType=其他组"
                                                              << "--save");
    EXPECT_NE(otherType.Status, 0);
    EXPECT_TRUE(Has(otherType.Err, "[员工班组维护] 详细：组类型只能是扫描组、站台组或跟车组"))
        << otherType.Err;
    const TDeskRun followed = RunDesk(home.Folder(), url, site,
                                      QStringList(followCar) << "--set"
                                                             << "cboGroupType=跟车组"
                                                             << "--save");
    ASSERT_EQ(followed.Status, 0) << followed.Err;
    const TDataPacket car = database->Query(
        "select DRIVER, EMPLOYEE_NAME from TAB_EMPLOYEE_GROUP where GROUP_CODE = 'Z97'");
    ASSERT_EQ(car.Rows.size(), 1u);
    EXPECT_EQ(AsText(car.Rows[0][0]), driver);
    std::string memoLines;
    for (const TRow& r : scanners.Rows) {
        memoLines += AsText(r[0]) + ";\r\n";
    }
    EXPECT_EQ(AsText(car.Rows[0][1]), memoLines);

    // The scan report of the site, for the new group alone.
    const QString csv = home.FilePath("scan.csv");
    const TDeskRun report = RunDesk(home.Folder(), url, site,
                                    {"--open", "frm_ScanEmpRPT000", "--set", "cbbGroup=批量扫描组",
                                     "--query", "--export", csv});
    ASSERT_EQ(report.Status, 0) << report.Err;
    const std::vector<std::string> lines = FileLines(csv);
    ASSERT_FALSE(lines.empty());
    std::map<std::string, std::string> rows; // scanner -> the rest of the line
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::vector<std::string> f = CsvFields(line);
        ASSERT_GE(f.size(), 4u) << line;
        // The members' scans show under every group that lists them; the new one is ours.
        if (f[0] == "Z99") {
            rows[gbk::fromUtf8(f[2])] = f[3];
        }
    }
    ASSERT_EQ(rows.size(), 2u) << "one row of the new group per member";
    for (const TRow& r : scanners.Rows) {
        const std::string man = AsText(r[0]);
        const std::int64_t scans =
            CountOf(*database, "select count(*) from TAB_SCAN_SEND where SCAN_SITE = '" + site +
                                   "' and SCAN_MAN = '" + man + "' and OPERA_DATE >= '" + kFirst +
                                   "' and OPERA_DATE <= '" + kLast +
                                   "' and coalesce(BL_CHECKING_ID, 0) = 0");
        ASSERT_TRUE(rows.count(man)) << gbk::toUtf8(man);
        EXPECT_EQ(rows[man], std::to_string(scans)) << gbk::toUtf8(man);
    }
}

// What the columns cannot hold ends the run with status 1 and stores nothing: a character outside
// code page 936, a text longer than its column, a price past NUMBER(10,4).
TEST(GroupBatch, WhatTheColumnsCannotHoldEndsTheRunAndStoresNothing) {
    TDemoHome home(600);
    const std::string site = demo::ShowcaseSiteName();
    struct Case {
        const char* set;
        const char* error;
    };
    const Case cases[] = {
        {"edtGroupName=张䶮组", "error: 详细：“组名称”不能输入字符 U+4DAE：它不在 GBK 字符集中"},
        {"Memo1=余霞😀;", "“组员名称”不能输入字符 U+1F600"},
        {"edtCarNumber=粤B123456789012345678",
         "--set：控件“edtCarNumber”最多接受 20 个字节（一个汉字占 2 个字节），给出的文字"
         "“粤B123456789012345678”有 21 个字节"},
        {"edtSendMoney=0.00001", "详细：“发件单价”最多 6 位整数、4 位小数"},
        {"edtArriveMoeny=1234567", "详细：“到件单价”最多 6 位整数、4 位小数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const TDeskRun run = RunDesk(home.Folder(), home.Url(), site,
                                     {"--open",
                                      "frm_GroupMgrEx000",
                                      "--new",
                                      "--set",
                                      "edtGroupCode=Z97",
                                      "--set",
                                      "edtGroupName=跟车新组",
                                      "--set",
                                      "cboGroupType=跟车组",
                                      "--set",
                                      "edtSendMoney=1",
                                      "--set",
                                      "edtArriveMoeny=2",
                                      "--set",
                                      "edtCarNumber=粤B12345",
                                      "--set",
                                      "Memo2=102001001;",
                                      "--set",
                                      QString::fromUtf8(c.set),
                                      "--save"});
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_TRUE(Has(run.Err, c.error)) << run.Err;
        EXPECT_EQ(CountOf(home.Database(),
                          "select count(*) from TAB_EMPLOYEE_GROUP where GROUP_CODE = 'Z97'"),
                  0);
    }
}

// On SQLite the record of changes names the operating-system user; the desk shows and exports
// it. A database made before the record existed gets it when the desk opens it.
TEST(GroupHistoryBatch, EveryChangeIsRecordedWithTheUserAndTheDeskShowsIt) {
    TDemoHome home(600);
    db::Database& database = home.Database();
    const std::string site = demo::ShowcaseSiteName();
    for (const char* sql :
         {"drop trigger TAB_EMPLOYEE_GROUP_RECORD_I", "drop trigger TAB_EMPLOYEE_GROUP_RECORD_U",
          "drop trigger TAB_EMPLOYEE_GROUP_RECORD_D", "drop table TAB_EMPLOYEE_GROUP_HISTORY"}) {
        database.Execute(sql); // as an older version made it
    }
    const TDataPacket first = database.Query(
        "select GROUP_CODE, GROUP_NAME from TAB_EMPLOYEE_GROUP where OWNER_SITE = '" + site +
        "' order by GROUP_CODE");
    ASSERT_FALSE(first.Rows.empty());
    const std::string code = AsText(first.Rows[0][0]);
    const std::string name = gbk::toUtf8(AsText(first.Rows[0][1]));
    const TDeskRun edited =
        RunDesk(home.Folder(), home.Url(), site,
                {"--open", "frm_GroupMgrEx000", "--edit", "--set", "edtRemark=记录一下", "--save"});
    ASSERT_EQ(edited.Status, 0) << edited.Err;
    // Changes made outside the desk are recorded alike.
    database.Execute("delete from TAB_EMPLOYEE_GROUP where OWNER_SITE = '" + site +
                     "' and GROUP_CODE = '" + code + "'");
    database.Execute("insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, "
                     "OWNER_SITE) values ('" +
                     code + "', 'NEW', 'X', '" + site + "')");

    const TDeskRun shown =
        ::RunDesk(DeskEnvironment(home.Folder()),
                  DeskBatchArgs(home.Url(), site,
                                {"--history", QString::fromStdString(code), "--export", "-"}));
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    const std::string user = getpwuid(geteuid())->pw_name;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = shown.Out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        lines.push_back(shown.Out.substr(at, end - at));
    }
    std::vector<std::vector<std::string>>
        changes; // who, what, old and new name, old and new remark
    for (std::size_t i = 1; i < lines.size(); ++i) { // after the titles
        const std::string& line = lines[i];
        const std::vector<std::string> f = CsvFields(line);
        if (f.size() > 28) {
            EXPECT_EQ(f[0].size(), 19u) << "when: " << line;
            changes.push_back({f[1], f[2], f[5], f[6], f[27], f[28]});
        }
    }
    const std::vector<std::vector<std::string>> expected = {
        {user, "修改", name, name, "", "记录一下"},
        {user, "删除", name, "", "记录一下", ""},
        {user, "新增", "", "NEW", "", ""},
    };
    EXPECT_EQ(changes, expected) << shown.Out;

    // Only ever added to.
    EXPECT_THROW(database.Execute("delete from TAB_EMPLOYEE_GROUP_HISTORY"), Exception);
    EXPECT_THROW(database.Execute("update TAB_EMPLOYEE_GROUP_HISTORY set CHANGED_BY = 'x'"),
                 Exception);
}

// Closing a window with a row being edited: the three answers of its question, as a script gives
// them, and a save that the row check stops.
TEST(GroupBatch, TheCloseActionsAnswerTheQuestionAboutUnsavedChanges) {
    TDemoHome home(600);
    db::Database& database = home.Database();
    const std::string site = demo::ShowcaseSiteName();
    const auto storedWith = [&](const char* remark) {
        return CountOf(database, "select count(*) from TAB_EMPLOYEE_GROUP where REMARK = '" +
                                     gbk::fromUtf8(remark) + "'");
    };
    const std::string question = "[员工班组维护] 详细：您所做的操作并未保存，确定要关闭吗？";
    const struct {
        const char* close;
        const char* typed;
        int status;
        std::string err;
        bool stored;
    } cases[] = {
        {"--close-discard", "放弃的备注", 0, question + "（已按“放弃”回答）\n", false},
        {"--close", "取消的备注", 1,
         question +
             "\nerror: --close：窗口“员工班组维护”有未保存的修改，没有关闭。要先保存再关闭请用 "
             "--close-save，要放弃这些修改并关闭请用 --close-discard。\n",
         false},
        {"--close-save", "保存的备注", 0, question + "（已按“保存”回答）\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close);
        const TDeskRun run = RunDesk(home.Folder(), home.Url(), site,
                                     {"--open", "frm_GroupMgrEx000", "--edit", "--set",
                                      QString::fromUtf8("edtRemark=") + QString::fromUtf8(c.typed),
                                      QString::fromUtf8(c.close), "--open", "frm_BasicBoot000"});
        EXPECT_EQ(run.Status, c.status);
        // A failed --close ends the run: the window is left to the run's end, which reports it.
        const std::string end =
            c.status == 0 ? ""
                          : "error: 窗口“员工班组维护”在运行结束时还有 1 处改动未保存，已放弃；"
                            "要保存请在关闭前加 --save。\n";
        EXPECT_EQ(run.Err, c.err + end);
        EXPECT_EQ(storedWith(c.typed), c.stored ? 1 : 0);
    }

    // 保存 posts first: a row check that refuses keeps the window, with its warning.
    const TDeskRun refused = RunDesk(
        home.Folder(), home.Url(), site,
        {"--open", "frm_GroupMgrEx000", "--new", "--set", "edtGroupCode=Z96", "--close-save"});
    EXPECT_EQ(refused.Status, 1) << "the row left unsaved at the end";
    EXPECT_EQ(refused.Err, question +
                               "（已按“保存”回答）\n[员工班组维护] 详细：组名称不能为空！\n"
                               "error: 窗口“员工班组维护”在运行结束时还有 1 处改动未保存，已放弃；"
                               "要保存请在关闭前加 --save。\n");
    EXPECT_EQ(CountOf(database, "select count(*) from TAB_EMPLOYEE_GROUP where GROUP_CODE = 'Z96'"),
              0);
}

// A database of its own on the server VELMORA_PG_URL names, dropped at the end. When that URL
// leads through a pooler, VELMORA_PG_DIRECT_URL names the server behind it: the drop goes there,
// past the pooler's connections to the database.
class GroupConflictTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* url = std::getenv("VELMORA_PG_URL");
        if (!url || !*url) {
            GTEST_SKIP() << "VELMORA_PG_URL is not set";
        }
        const char* direct = std::getenv("VELMORA_PG_DIRECT_URL");
        server_ = db::OpenDatabase(direct && *direct ? direct : url);
        name_ = "velmora_groups_" + std::to_string(getpid());
        CreateScratchDatabase(*server_, name_);
        url_ = WithDatabase(url, name_);
        database = db::OpenDatabase(url_);
        demo::DemoOptions options;
        options.ReferenceDate = {2024, 3, 15};
        options.ScansPerMonth = 600;
        demo::BuildDemoNetwork(*database, options);
    }
    void TearDown() override {
        database.reset();
        if (server_) {
            DropScratchDatabase(*server_, name_);
        }
    }

    std::shared_ptr<db::Database> database;
    std::string url_;

private:
    std::shared_ptr<db::Database> server_;
    std::string name_;
};

TEST_F(GroupConflictTest, TheSecondSaveOfTheSameGroupIsAConflictThatLosesNothing) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string site = demo::ShowcaseSiteName();
    const std::string where = " from TAB_EMPLOYEE_GROUP where OWNER_SITE = '" + site + "'";
    const TDataPacket first =
        database->Query("select GROUP_CODE, GROUP_NAME" + where + " order by GROUP_CODE");
    ASSERT_FALSE(first.Rows.empty());
    const std::string code = AsText(first.Rows[0][0]);
    const std::int64_t groups = CountOf(*database, "select count(*)" + where);
    const QString url = QString::fromStdString(url_);

    // The second desk loads the group and changes it, then waits while the first saves.
    TWaitingDesk second;
    ASSERT_TRUE(second.Start(DeskEnvironment(home.path()),
                             DeskBatchArgs(url, site,
                                           {"--open", "frm_GroupMgrEx000", "--edit", "--set",
                                            "edtRemark=第二台修改", "--post", "--wait", "--save"})))
        << "the second desk has loaded the group: " << second.Said();
    const TDeskRun firstRun = RunDesk(
        home.path(), url, site,
        {"--open", "frm_GroupMgrEx000", "--edit", "--set", "edtRemark=第一台修改", "--save"});
    ASSERT_EQ(firstRun.Status, 0) << firstRun.Err;
    second.Resume();
    const TDeskRun secondRun = second.Finish();

    EXPECT_NE(secondRun.Status, 0);
    const std::string& err = secondRun.Err;
    EXPECT_TRUE(Has(err, ("组编号 " + code).c_str())) << "names the group: " << err;
    EXPECT_TRUE(Has(err, "已被其他用户修改")) << err;
    EXPECT_TRUE(Has(err, "重新打开窗口")) << err;
    EXPECT_TRUE(Has(err, "重新录入")) << err;
    EXPECT_TRUE(Has(err, "还有 1 处改动未保存")) << "the change log was kept: " << err;

    EXPECT_EQ(AsText(database->Query("select REMARK" + where + " and GROUP_CODE = '" + code + "'")
                         .Rows.at(0)
                         .at(0)),
              gbk::fromUtf8("第一台修改"));
    EXPECT_EQ(CountOf(*database, "select count(*)" + where), groups) << "no row duplicated or lost";
}

} // namespace
