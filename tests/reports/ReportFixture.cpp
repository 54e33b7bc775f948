/*
 * Runs the report windows against a small database filled with known groups and scans, and gives
 * the tests two views of the result: the rows in the window's dataset and the SQL text in the
 * statement log. SetUp fills the database and registers it behind a wrapper, LoadAs publishes the
 * host's data and loads the module, and Open then creates a window. A query clicked there travels
 * through the registered connection to the database, which appends to the log file that
 * TakeStatements reads onward from logRead_. LoadAs must therefore come before Open, and TearDown
 * undoes both in reverse.
 */
#include "ReportFixture.h"
#include "tests/support/ServerSchema.h"
#include "tests/support/Values.h"

#include "contracts/Host.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/db/StatementLog.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/PropStorageEh.h"
#include "platform/ui/StdCtrls.h"
#include "reports/Ufrm_GroupScanRPT.h"
#include "schema/demo/DemoNetwork.h"
#include "shell/Library.h"
#include "shell/WindowDispatch.h"

#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The number links three places: SetUp registers the connection under it, ExecWindow receives its
// address when a window opens, and TearDown unregisters it.
constexpr std::int32_t kConnection = 7;

// The database as the module's datasets reach it, noting the screen's cursor at every statement.
class TWatchedConnection : public IConnection {
public:
    // The cursor list is held by reference, so it must outlive the connection. SetUp passes the
    // fixture's own cursorsSeen.
    TWatchedConnection(std::shared_ptr<IConnection> inner, std::vector<int>& cursors)
        : inner_(std::move(inner)), cursors_(cursors) {}
    // Only Query records a cursor; the other calls pass straight through to the inner connection.
    TDataPacket Query(const std::string& sql) override {
        // Noted before the inner query runs, so the entry is the cursor the user would see while
        // waiting. With no Screen the default cursor is recorded.
        cursors_.push_back(Screen ? Screen->Cursor() : crDefault);
        return inner_->Query(sql);
    }
    std::int64_t Execute(const std::string& sql) override { return inner_->Execute(sql); }
    void ApplyUpdates(const std::string& commandText, const std::vector<TFieldDef>& fields,
                      const std::vector<TUpdateRecord>& updates) override {
        inner_->ApplyUpdates(commandText, fields, updates);
    }
    TDateTime ServerDateTime() override { return inner_->ServerDateTime(); }

private:
    std::shared_ptr<IConnection> inner_;
    std::vector<int>& cursors_;
};

// Lists as the group window stores them: ";" after every item, CR LF at the end.
TValue List(const char* items) {
    return std::string(items) + "\r\n";
}

// The rows are chosen so that each rule shows in the totals. P01, for example, takes the midday
// scans of 乙站 and 丙站 at 甲站: B01, B02, B03 and B06. That is 4 scans and 1 + 1 + 2 + 1 = 5 pieces,
// the null piece count of B02 being one, and 4 × 0.5 = 2.0 in money. B04 is left out for its
// nonzero BL_CHECKING_ID, and B09 falls one second after the month that B08 closes. Changing a row
// here changes the expected rows of the tests.
void FillFixture(db::Database& database) {
    database.ExecuteScript(demo::SchemaScript(database.Dialect()));
    // Scan groups list their members' names, platform groups the stations they work for. A
    // second list column holds the rest of a long list, and is searched by itself.
    database.ExecuteBatch(
        "insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, OWNER_SITE, "
        "SEND_CONFIRM_MONEY, CLASS_TYPE, EMPLOYEE_NAME, EMPLOYEE_NAME1, SITE_NAMES, SITE_NAMES2) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {
            {S("G01"), S("扫描一组"), S("扫描组"), S("甲站"), F(0.5), S("全部"), List("张三;李四;"),
             kNull, kNull, kNull},
            {S("G02"), S("扫描二组"), S("扫描组"), S("甲站"), F(0.25), S("全部"), List("王五;"),
             List("张三;"), kNull, kNull},
            {S("G03"), S("晚班组"), S("扫描组"), S("甲站"), F(9), S("晚班"), List("李四;"), kNull,
             kNull, kNull},
            {S("G11"), S("扫描一组"), S("扫描组"), S("乙站"), F(0.75), S("全部"), List("王五;"),
             kNull, kNull, kNull},
            {S("G21"), S("欧'组"), S("扫描组"), S("奥'站"), F(1), S("午班"), List("欧'文;"), kNull,
             kNull, kNull},
            {S("P01"), S("站台午班组"), S("站台组"), S("甲站"), F(0.5), S("午班"), kNull, kNull,
             List("乙站;丙站;"), kNull},
            {S("P02"), S("站台午班二组"), S("站台组"), S("甲站"), F(0.25), S("午班"), kNull, kNull,
             kNull, List("乙站;")},
            {S("P03"), S("站台全组"), S("站台组"), S("甲站"), F(2), S("全部"), kNull, kNull,
             List("乙站;丙站;"), kNull},
            {S("P04"), S("站台晚班组"), S("站台组"), S("甲站"), F(1), S("晚班"), kNull, kNull,
             List("丁站;"), kNull},
            {S("P21"), S("欧'站台组"), S("站台组"), S("奥'站"), F(1), S("晚班"), kNull, kNull,
             List("甲站;"), kNull},
        });
    // February 2024 at 甲站, plus one scan just after the month and one each at 乙站 and 奥'站.
    database.ExecuteBatch(
        "insert into TAB_SCAN_SEND (BILL_CODE, SCAN_SITE, PRE_OR_NEXT_STATION, SCAN_MAN, "
        "CLASSTYPE, PIECE, OPERA_DATE, BL_CHECKING_ID) values (?, ?, ?, ?, ?, ?, ?, ?)",
        {
            {S("B01"), S("甲站"), S("乙站"), S("张三"), S("午班"), F(1), S("2024-02-01 00:00:00"),
             kNull},
            {S("B02"), S("甲站"), S("乙站"), S("张三"), S("午班"), kNull, S("2024-02-10 09:00:00"),
             F(0)},
            {S("B03"), S("甲站"), S("丙站"), S("张三"), S("午班"), F(2), S("2024-02-11 10:00:00"),
             kNull},
            {S("B04"), S("甲站"), S("乙站"), S("张三"), S("晚班"), F(1), S("2024-02-12 20:00:00"),
             F(12345)},
            {S("B05"), S("甲站"), S("乙站"), S("李四"), S("晚班"), F(3), S("2024-02-13 21:00:00"),
             kNull},
            {S("B06"), S("甲站"), S("乙站"), S("李四"), S("午班"), F(1), S("2024-02-14 11:00:00"),
             kNull},
            {S("B07"), S("甲站"), S("丁站"), S("赵六"), S("晚班"), F(1), S("2024-02-15 22:00:00"),
             kNull},
            {S("B08"), S("甲站"), S("乙站"), S("赵六"), S("全部"), F(1), S("2024-02-29 23:59:59"),
             kNull},
            {S("B09"), S("甲站"), S("乙站"), S("张三"), S("午班"), F(1), S("2024-03-01 00:00:00"),
             kNull},
            {S("B10"), S("乙站"), S("甲站"), S("张三"), S("午班"), F(1), S("2024-02-20 10:00:00"),
             kNull},
            {S("B11"), S("奥'站"), S("甲站"), S("欧'文"), S("晚班"), F(1), S("2024-02-21 20:00:00"),
             kNull},
        });
}

TFieldDef Text(const char* name) {
    return {name, TFieldType::ftString, 40};
}

// 丙站 and 丁站 occur in the scans and group lists but in neither site list here. The names with an
// apostrophe are present so that quoting is exercised in lookups as well as in SQL.
void PublishHost(TTestMainForm& main, const std::string& loginSite) {
    // same_site holds a ready SQL list, quotes and parentheses included. Only 甲站 has one; the
    // other sites have null.
    main.AddDataSet(host::kAllSite,
                    {{Text("site_name"), Text("same_site"), Text("SUPERIOR_FINANCE_CENTER")},
                     {{S("甲站"), S("('甲站','甲二站')"), S("广东中心")},
                      {S("乙站"), kNull, S("广东中心")},
                      {S("奥'站"), kNull, S("广东中心")},
                      {S("广东中心"), kNull, S("广东中心")}}});
    main.AddDataSet(host::kSite, {{Text("SITE_CODE"), Text("SITE_NAME")},
                                  {{S("001"), S("甲站")},
                                   {S("002"), S("乙站")},
                                   {S("003"), S("奥'站")},
                                   {S("100"), S("广东中心")}}});
    main.AddDataSet(
        host::kLoginSiteEmployeeOwner,
        {{Text("EMPLOYEE_CODE"), Text("EMPLOYEE_NAME"), Text("OWNER_SITE"), Text("DEPT_NAME")},
         {{S("0001"), S("张三"), S("甲站"), S("扫描部")},
          {S("0002"), S("李四"), S("甲站"), S("扫描部")},
          {S("0003"), S("赵六"), S("甲站"), S("扫描部")},
          {S("0009"), S("欧'文"), S("奥'站"), S("扫描部")}}});
    main.AddValue(host::kSiteValue, loginSite);
}

// Binary mode keeps offsets equal to byte counts, which the caller relies on when it adds the
// text's size to its position. A file that does not exist yet, or has nothing past the offset,
// gives an empty string.
std::string ReadFrom(const std::string& path, std::size_t offset) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return offset < text.size() ? text.substr(offset) : std::string();
}

} // namespace

// GoogleTest finds this overload by argument type and uses it in failure messages. The texts are
// held in GBK and are converted for the terminal.
void PrintTo(const TReportRow& row, std::ostream* os) {
    *os << "{" << gbk::toUtf8(row.Code) << ", " << gbk::toUtf8(row.Name) << ", "
        << gbk::toUtf8(row.Third) << ", money " << row.Money << ", count " << row.Count
        << ", pieces " << row.Pieces << ", total " << row.Total << "}";
}

// Expected and actual rows both pass through this, so a comparison does not depend on the order in
// which a back end returns them.
std::vector<TReportRow> Sorted(std::vector<TReportRow> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Both the failed assertion and the skip return early, and GoogleTest still calls TearDown
// afterwards, so TearDown has to cope with a host that was never made.
void ReportTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    if (Backend() == "sqlite") {
        database = db::OpenSqlite(gbk::fromQString(dir.filePath("fixture.db")));
    } else {
        std::string why;
        database = OpenServerSchema(Backend(), "reports", why);
        if (!database) {
            GTEST_SKIP() << why;
        }
    }
    // The fill uses the database directly, not the watched connection, and so leaves no entries in
    // cursorsSeen.
    FillFixture(*database);
    ConnectionRegistry::Register(kConnection,
                                 std::make_shared<TWatchedConnection>(database, cursorsSeen));
    logPath_ = gbk::fromQString(dir.filePath("sql.log"));
    // The last argument replaces any value already in the environment, so the log lands in the
    // test's own folder, where TakeStatements looks for it.
    setenv("VELMORA_SQL_LOG", logPath_.c_str(), 1);
    host = std::make_unique<TTestHost>();
}

// The module is unloaded first, while the host and the connection it was loaded with still exist.
// A test that never reached LoadAs skips that step.
void ReportTest::TearDown() {
    if (loaded_) {
        UnloadModule();
    }
    host.reset();
    unsetenv("VELMORA_SQL_LOG");
    ConnectionRegistry::Unregister(kConnection);
}

// The host's datasets, login site and server time are set before LoadModule, so the module finds
// them from its first use on.
void ReportTest::LoadAs(const std::string& loginSite, TDateTime serverTime) {
    PublishHost(*host->Main, loginSite);
    host->Main->ServerTime = serverTime;
    LoadModule();
    loaded_ = true;
    // The layouts go to a file of the test's own; the folder beside the executable is not made.
    IniStorageManager->IniFileName = gbk::fromQString(dir.filePath("Velmora.ini"));
}

Tfrm_GroupScanRPT* ReportTest::Open(const std::string& execName) {
    return OpenWindow<Tfrm_GroupScanRPT>(kConnection, execName);
}

TForm* ReportTest::OpenWindow(const std::int32_t& connection, const std::string& execName) {
    ExecWindow(host->App, host->Scr, &connection, 0, execName.c_str());
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host->App->Boxes.empty()) << gbk::toUtf8(host->App->Boxes.front().Text);
    EXPECT_TRUE(host->App->Errors.empty()) << gbk::toUtf8(host->App->Errors.front());
    // The instance is looked up under the name without its three-character suffix:
    // "frm_StaEmpRPT000" becomes "frm_StaEmpRPT".
    TForm* window = WindowInstance(execName.substr(0, execName.size() - 3));
    EXPECT_NE(window, nullptr) << execName;
    if (window) {
        // This waits for the main form's window, not the report's own. A timeout fails the test,
        // but the report window is still returned.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host->Main->Widget()));
    }
    return window;
}

// The time of day is deliberately not midnight: a default period that carried it over from the
// server's clock would differ from one built on the date alone.
void ReportTest::LoadOnServerDate(const TPeriodCase& c) {
    LoadAs("甲站", EncodeDate(c.Year, c.Month, c.Day) + EncodeTime(16, 45, 0));
}

void ReportTest::Query(Tfrm_GroupScanRPT* window) {
    window->btnQuery->Click();
}

// Returns the statements logged since the previous call, in GBK, and moves logRead_ past them, so
// a second call in a row returns nothing. Call it once and drop the result to ignore what came
// before an action.
std::vector<std::string> ReportTest::TakeStatements() {
    const std::string text = ReadFrom(logPath_, logRead_);
    logRead_ += text.size();
    // Entries: a header line, the statement's lines behind their indent, optional
    // "-- params"/"-- error" lines, and a blank line.
    std::vector<std::string> statements;
    std::istringstream lines(text);
    std::string line;
    std::string statement;
    bool inEntry = false;
    bool inStatement = false;
    auto finish = [&] {
        if (inEntry && !statement.empty()) {
            statements.push_back(gbk::fromUtf8(statement));
        }
        statement.clear();
        inEntry = inStatement = false;
    };
    while (std::getline(lines, line)) {
        if (!inEntry) {
            // A header that mentions a connect does not open an entry, so the lines below it are
            // passed over until the next header.
            if (line.rfind("-- ", 0) == 0 && line.find(" connect") == std::string::npos) {
                inEntry = inStatement = true;
            }
            continue;
        }
        if (line.empty()) {
            finish();
        } else if (line.rfind("-- params:", 0) == 0 || line.rfind("-- error:", 0) == 0) {
            // The entry stays open but its remaining lines are ignored up to the blank line, which
            // keeps parameters and error texts out of the statement.
            inStatement = false;
        } else if (inStatement) {
            // Removing the indent and joining with a newline restores the statement's own line
            // breaks, so it can be compared with a builder's text. A line shorter than the indent
            // would make substr throw.
            const std::string own = line.substr(db::kStatementLogIndent.size());
            statement += statement.empty() ? own : "\n" + own;
        }
    }
    // Closes a last entry that has no blank line after it.
    finish();
    return statements;
}

// The search is case-sensitive and expects the table name in lower case. All statements logged so
// far are consumed, not just the matching one. With none found the test fails without stopping and
// gets an empty string.
std::string ReportTest::TakeReportStatement() {
    std::vector<std::string> found;
    for (const std::string& sql : TakeStatements()) {
        if (sql.find("tab_scan_send") != std::string::npos) {
            found.push_back(sql);
        }
    }
    EXPECT_EQ(found.size(), 1u) << "one report statement";
    return found.empty() ? std::string() : found.back();
}

// The groups are indexed by the numeric value of TGroupChoice, so their order must follow that
// enum. Each shift repeats the CLASS_TYPE that FillFixture stores for the group, such as 晚班 for
// 晚班组.
const TGroupReport kScanGroupReport{
    "scan",
    "frm_ScanEmpRPT000",
    BuildScanEmpSql,
    {{}, {"扫描二组", "全部"}, {"晚班组", "晚班"}, {"欧'组", "午班"}}};
const TGroupReport kPlatformGroupReport{
    "platform",
    "frm_StaEmpRPT000",
    BuildStaEmpSql,
    {{}, {"站台全组", "全部"}, {"站台晚班组", "晚班"}, {"欧'站台组", "晚班"}}};

void PrintTo(const TPanelCase& c, std::ostream* os) {
    *os << c.Name;
}

// Opens the report, sets the panel as the case says, runs the query and returns the single
// statement it sent. It calls LoadAs itself, so a test must not load the module beforehand.
std::string ReportTest::QueryStatement(const TGroupReport& report, const TPanelCase& c) {
    LoadAs(c.LoginSite);
    Tfrm_GroupScanRPT* w = Open(report.ExecName);
    if (!w) {
        ADD_FAILURE() << "no window " << report.ExecName;
        return {};
    }
    // Drops what opening the window logged, leaving only the query's statements for the end.
    TakeStatements();
    // A null text keeps the site the window preset, while an empty string clears it.
    if (c.SiteText) {
        w->cbbScan_site->SetText(c.SiteText);
    }
    w->chk3->SetChecked(c.SameSites);
    if (c.Group != TGroupChoice::Preset) {
        w->cbbGroup->SetText(report.Groups[static_cast<int>(c.Group)].Name);
    }
    if (c.Scanner) {
        w->DBLookupComboboxEh1->SetText(c.Scanner);
    }
    Query(w);
    EXPECT_TRUE(host->App->Errors.empty()) << gbk::toUtf8(host->App->Errors.front());
    EXPECT_TRUE(w->cdsData->Active());
    return TakeReportStatement();
}

// One case serves both reports, so the group's name and shift come from the report's table and not
// from the case. Index 2, for instance, gives 晚班组 for the scan report and 站台晚班组 for the platform
// report. The dates are overwritten with February whatever the case holds.
TGroupScanCriteria ReportTest::ExpectedCriteria(const TGroupReport& report, const TPanelCase& c) {
    TGroupScanCriteria criteria = c.Expected;
    if (c.Group != TGroupChoice::Preset) {
        criteria.GroupName = report.Groups[static_cast<int>(c.Group)].Name;
        criteria.GroupShift = report.Groups[static_cast<int>(c.Group)].Shift;
    }
    criteria.StartDate = kFebruaryStart;
    criteria.EndDate = kFebruaryEnd;
    return criteria;
}

// The third field is the column that tells the reports apart, SCAN_MAN or CLASSTYPE. A dataset
// that is not open gives no rows, and reading leaves an open one at its end.
std::vector<TReportRow> ReportTest::Rows(Tfrm_GroupScanRPT* window, const char* thirdField) {
    std::vector<TReportRow> rows;
    TDataSet* data = window->cdsData;
    if (!data->Active()) {
        return rows;
    }
    // The values follow the member order of TReportRow, where the price comes before the count.
    for (data->First(); !data->Eof(); data->Next()) {
        rows.push_back(
            {data->FieldByName("GROUP_CODE")->AsString(),
             data->FieldByName("GROUP_NAME")->AsString(), data->FieldByName(thirdField)->AsString(),
             data->FieldByName("send_money")->AsFloat(), data->FieldByName("send_count")->AsFloat(),
             data->FieldByName("Send_piece")->AsFloat(),
             data->FieldByName("send_Total")->AsFloat()});
    }
    return Sorted(std::move(rows));
}

::testing::internal::ParamGenerator<std::string> AllBackends() {
    // SetUp opens "sqlite" as a file in the test's folder and hands the other names to
    // OpenServerSchema, skipping the test when that yields no database.
    return ::testing::Values(std::string("sqlite"), std::string("postgresql"), std::string("odbc"));
}

// GoogleTest allows only letters, digits and underscores in this suffix, so a back end name with a
// hyphen or space would need converting here.
std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// Both bounds belong to the period: B01 lies exactly on the first and B08 on the last.
const char* const kFebruaryStart = "2024-02-01 00:00:00";
const char* const kFebruaryEnd = "2024-02-29 23:59:59";

// Gives tests outside this unit the registered number, which OpenWindow needs as its connection.
const std::int32_t kFixtureConnection = kConnection;
