// The data layer over every back end: the Oracle dialect of the module's statements, result
// types, errors, change logs applied through TClientDataSetEx, and the statement log. SQLite runs
// always; PostgreSQL when VELMORA_PG_URL names a throw-away database; ODBC when VELMORA_ODBC_URL
// names a data source on such a server (the PostgreSQL driver), where every result must be the
// PostgreSQL back end's.
#include "platform/data/ClientDataSet.h"
#include "platform/data/RowStore.h"
#include "platform/db/Database.h"
#include "platform/db/DateText.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ServerSchema.h"
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

using namespace db;

namespace {

// An empty variable gives null as well, so callers have a single case for "not set".
const char* EnvUrl(const char* name) {
    const char* url = std::getenv(name);
    return url && *url ? url : nullptr;
}

// The module's tables with the columns the statements use, in Oracle spelling; PostgreSQL gets
// its own names for the types.
const char* const kSchema[] = {
    "create table TAB_SITE (SITE_CODE VARCHAR2(20), SITE_NAME VARCHAR2(50), SUPERIOR_SITE "
    "VARCHAR2(50), SUPERIOR_FINANCE_CENTER VARCHAR2(50))",
    "create table TAB_EMPLOYEE (EMPLOYEE_CODE VARCHAR2(20), EMPLOYEE_NAME VARCHAR2(30), "
    "OWNER_SITE VARCHAR2(50))",
    "create table TAB_EMPLOYEE_GROUP (GROUP_CODE VARCHAR2(20) not null, GROUP_NAME VARCHAR2(50), "
    "GROUP_TYPE VARCHAR2(10), OWNER_SITE VARCHAR2(50) not null, SEND_CONFIRM_MONEY NUMBER(10,4), "
    "ARRIVE_MONEY NUMBER(10,4), DRIVER VARCHAR2(30), CLASS_TYPE VARCHAR2(10), EMPLOYEE_NAME "
    "VARCHAR2(4000), EMPLOYEE_NAME1 VARCHAR2(4000), EMPLOYEE_NAME2 VARCHAR2(4000), PERSONNEL "
    "VARCHAR2(4000), SITE_NAMES VARCHAR2(4000), SITE_NAMES1 VARCHAR2(4000), SITE_NAMES2 "
    "VARCHAR2(4000), REMARK VARCHAR2(200))",
    "create unique index TAB_EMPLOYEE_GROUP_U on TAB_EMPLOYEE_GROUP (OWNER_SITE, GROUP_CODE)",
    "create table TAB_SCAN_SEND (SCAN_MAN VARCHAR2(30), SCAN_SITE VARCHAR2(50), "
    "PRE_OR_NEXT_STATION VARCHAR2(50), CLASSTYPE VARCHAR2(10), PIECE NUMBER(10), OPERA_DATE DATE, "
    "BL_CHECKING_ID NUMBER(12))",
    "create table TAB_SCAN_COME (BILL_CODE VARCHAR2(20), SCAN_SITE VARCHAR2(50), SCAN_MAN_CODE "
    "VARCHAR2(20), SCAN_DATE DATE)",
    "create table TAB_SCAN_OTHER (BILL_CODE VARCHAR2(20), SCAN_SITE VARCHAR2(50), SCAN_MAN_CODE "
    "VARCHAR2(20), SCAN_TYPE VARCHAR2(20), SCAN_DATE DATE)",
    "create table TAB_ACCOUNT_LIST (BILL_CODE VARCHAR2(20), SCAN_SITE VARCHAR2(50), SEND_SITE "
    "VARCHAR2(50), DISPATCH_SITE VARCHAR2(50), PIECE_NUMBER NUMBER(10), SETTLEMENT_WEIGHT "
    "NUMBER(12,2), CREATE_DATE DATE)",
};

// The word boundaries protect column names: in "PIECE_NUMBER NUMBER(10)" the underscore is a word
// character, so only the type changes, giving "PIECE_NUMBER numeric(10)". The blank before DATE
// does the same for "SCAN_DATE DATE", which becomes "SCAN_DATE timestamp(0)".
std::string PgTypes(std::string ddl) {
    ddl = std::regex_replace(ddl, std::regex("\\bVARCHAR2\\b"), "varchar");
    ddl = std::regex_replace(ddl, std::regex("\\bNUMBER\\b"), "numeric");
    return std::regex_replace(ddl, std::regex(" DATE"), " timestamp(0)");
}

const std::string kCrLf = "\r\n";

// Text of a value for comparisons: dates in their stored form, numbers shortest.
std::string Text(const TValue& v, TFieldType type) {
    // Null has to be handled first, because std::get would throw on it. The date test comes before
    // the others because a date is stored as a plain double, and only the field type tells it from
    // a number.
    if (IsNullValue(v)) {
        return "<null>";
    }
    if (type == TFieldType::ftDateTime) {
        return FormatDateText(std::get<double>(v));
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return std::to_string(*i);
    }
    // A stream prints six significant digits by default and drops trailing zeros, so 1.25 gives
    // "1.25" and 4.0 gives "4". The amounts compared through this function are short enough for
    // that.
    std::ostringstream out;
    out << std::get<double>(v);
    return out.str();
}

// Results come in no defined order; tests compare them sorted by bytes.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Accepts either number type, since the same column may come as an integer or a float. Null or
// text makes std::get throw, so callers check for null first.
double Number(const TValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return static_cast<double>(*i);
    }
    return std::get<double>(v);
}

int FieldIndex(const TDataPacket& p, const std::string& name) {
    for (std::size_t i = 0; i < p.Fields.size(); ++i) {
        // Case is ignored because the back ends spell result columns differently: PostgreSQL folds
        // an unquoted GROUP_CODE to group_code.
        if (EqualsNoCase(p.Fields[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    // A function that returns a value can't use the fatal assertions of GoogleTest, so the failure
    // is recorded and 0 lets the test go on.
    ADD_FAILURE() << "no field " << name;
    return 0;
}

// Builds the tables and their data anew for each test, on the back end named by the parameter.
// Tests may therefore change rows freely, and the expected figures can be worked out from
// LoadData() alone.
class DbTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            // The name of a parameterized test contains a slash, as in "StatementLog/sqlite", so
            // this path is nested and needs create_directories(). Process id and test name
            // together keep parallel runs and different tests apart.
            dir_ = std::filesystem::temp_directory_path() /
                   ("velmora-dbtest-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
            url_ = "sqlite:" + (dir_ / "test.db").string();
        } else {
            std::string why;
            // Null means that the server can't be used here, and why then says so. The skip
            // happens before a table is made.
            db_ = OpenServerSchema(GetParam(), "dbtest", why);
            if (!db_) {
                GTEST_SKIP() << why;
            }
            // Kept beside the open connection because StatementLog opens a second one to the same
            // database.
            url_ = EnvUrl(GetParam() == "odbc" ? "VELMORA_ODBC_URL" : "VELMORA_PG_URL");
        }
        if (!db_) {
            db_ = OpenDatabase(url_);
        }
        for (const char* ddl : kSchema) {
            db_->Execute(Pg() ? PgTypes(ddl) : ddl);
        }
        LoadData();
    }

    void TearDown() override {
        // The connection is taken out of the registry before db_ is released, so that the number
        // doesn't go on naming a database the test is done with. This also runs after tests that
        // registered nothing.
        ConnectionRegistry::Unregister(kConnection);
        db_.reset(); // a server schema goes with its last reference
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }

    // The ODBC back end runs against the PostgreSQL server too, and answers as that back end.
    bool Pg() const { return GetParam() == "postgresql" || GetParam() == "odbc"; }

    // The rows are chosen so that each condition of the reports has something to leave out; a
    // changed row shifts the totals expected further down. One transaction spans the batches, so
    // the data arrives together.
    void LoadData() {
        db_->Begin();
        db_->ExecuteBatch("insert into TAB_SITE values (?, ?, ?, ?)",
                          {{"001", "广东中心", "广东中心", "广东中心"},
                           {"002", "深圳网点", "广东中心", "广东中心"},
                           {"003", "东莞网点", "广东中心", "广东中心"},
                           {"101", "上海中心", "上海中心", "上海中心"},
                           {"102", "浦东网点", "上海中心", "上海中心"}});
        db_->ExecuteBatch("insert into TAB_EMPLOYEE values (?, ?, ?)",
                          {{"1001", "张三", "深圳网点"},
                           {"1002", "李四", "深圳网点"},
                           {"1003", "王五", "东莞网点"},
                           {"2001", "赵六", "浦东网点"},
                           {"9001", "钱七", "广东中心"}});
        // G01 and G02 differ in shift: G01 is for all shifts ("全部"), G02 for the late one.
        // ScanGroupReport relies on that. The member lists end in a semicolon and CR LF, so a
        // member is always followed by a semicolon.
        db_->ExecuteBatch(
            "insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, OWNER_SITE, "
            "SEND_CONFIRM_MONEY, ARRIVE_MONEY, DRIVER, CLASS_TYPE, EMPLOYEE_NAME, PERSONNEL, "
            "SITE_NAMES) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {{"G01", "扫描一组", "扫描组", "深圳网点", 0.5, TValue{}, TValue{}, "全部",
              "张三;李四;" + kCrLf, "1001;1002;" + kCrLf, TValue{}},
             {"G02", "扫描二组", "扫描组", "深圳网点", 0.8, TValue{}, TValue{}, "晚班",
              "李四;" + kCrLf, "1002;" + kCrLf, TValue{}},
             {"P01", "站台一组", "站台组", "深圳网点", 0.3, TValue{}, TValue{}, "晚班", TValue{},
              TValue{}, "东莞网点;" + kCrLf},
             {"F01", "跟车一组", "跟车组", "深圳网点", 1.5, 2.0, "张三", TValue{},
              "张三;李四;" + kCrLf, "1001;1002;" + kCrLf, TValue{}},
             {"D01", "东莞一组", "扫描组", "东莞网点", 1.0, TValue{}, TValue{}, "全部",
              "王五;" + kCrLf, "1003;" + kCrLf, TValue{}},
             {"D02", "东莞二组", "扫描组", "东莞网点", 2.0, TValue{}, TValue{}, "全部", TValue{},
              TValue{}, TValue{}}});
        // Of these seven scans, six fall in February: the last one is at midnight of March 1. One
        // has the checking id 5 and one belongs to another site, which leaves four for the reports
        // of 深圳网点. A null piece count is to count as 1, and a null checking id as 0.
        db_->ExecuteBatch(
            "insert into TAB_SCAN_SEND values (?, ?, ?, ?, ?, ?, ?)",
            {{"张三", "深圳网点", "东莞网点", "晚班", 2, "2024-02-05 10:00:00", TValue{}},
             {"张三", "深圳网点", "东莞网点", "晚班", TValue{}, "2024-02-06 10:00:00", 0},
             {"李四", "深圳网点", "上海中心", "晚班", 3, "2024-02-07 10:00:00", TValue{}},
             {"李四", "深圳网点", "东莞网点", "午班", 1, "2024-02-08 10:00:00", 5},
             {"孙八", "深圳网点", "东莞网点", "晚班", 1, "2024-02-10 10:00:00", TValue{}},
             {"王五", "东莞网点", "深圳网点", "全部", 1, "2024-02-09 10:00:00", TValue{}},
             {"张三", "深圳网点", "东莞网点", "晚班", 1, "2024-03-01 00:00:00", TValue{}}});
        // What matters is the first scan of a bill at the site. For B1 that is the one by 1001, so
        // the later scan by 1002 doesn't count. For B2 it lies in January, so its scan in February
        // isn't the first and the period leaves out the other.
        db_->ExecuteBatch("insert into TAB_SCAN_COME values (?, ?, ?, ?)",
                          {{"B1", "深圳网点", "1001", "2024-02-05 09:00:00"},
                           {"B1", "深圳网点", "1002", "2024-02-06 09:00:00"},
                           {"B2", "深圳网点", "1002", "2024-01-31 09:00:00"},
                           {"B2", "深圳网点", "1002", "2024-02-03 09:00:00"}});
        // B4 was first scanned with another type, so its later "发件确认" isn't the first scan and
        // falls out. Only B3 is left as sent, by 1002.
        db_->ExecuteBatch("insert into TAB_SCAN_OTHER values (?, ?, ?, ?, ?)",
                          {{"B3", "深圳网点", "1002", "发件确认", "2024-02-10 09:00:00"},
                           {"B4", "深圳网点", "1001", "到件", "2024-02-11 09:00:00"},
                           {"B4", "深圳网点", "1001", "发件确认", "2024-02-12 09:00:00"}});
        // The B bills give pieces and weights to FollowCarGroupReport and the C bills serve
        // VolumeReport. C2 lies in the last second of the day asked for and C3 one second later;
        // C4 is sent from a site that is nobody's superior.
        db_->ExecuteBatch(
            "insert into TAB_ACCOUNT_LIST values (?, ?, ?, ?, ?, ?, ?)",
            {{"B1", "广东中心", "广东中心", "深圳网点", 2, 10.5, "2024-02-05 00:00:00"},
             {"B2", "广东中心", "广东中心", "深圳网点", 1, 3.0, "2024-02-05 00:00:00"},
             {"B3", "广东中心", "广东中心", "深圳网点", TValue{}, 4.0, "2024-02-05 00:00:00"},
             {"B4", "广东中心", "广东中心", "深圳网点", 5, 5.0, "2024-02-05 00:00:00"},
             {"C1", "上海中心", "广东中心", "上海中心", 2, 10.5, "2024-01-15 10:00:00"},
             {"C2", "上海中心", "上海中心", "广东中心", 1, 1.0, "2024-01-15 23:59:59"},
             {"C3", "上海中心", "广东中心", "上海中心", 7, 7.0, "2024-01-16 00:00:00"},
             {"C4", "上海中心", "深圳网点", "广东中心", 9, 9.0, "2024-01-15 12:00:00"}});
        db_->Commit();
    }

    // The one value of "select <expr> as V from dual", as text; "<error>" when it fails.
    std::string Eval(const std::string& expr) {
        // Errors become a text, so a table of cases can expect a failure like any other result and
        // one failing expression doesn't end the loop.
        try {
            const TDataPacket p = db_->Query("select " + expr + " as V from dual");
            // Gives a text that no case expects, instead of reading a row that may not exist.
            if (p.Rows.size() != 1 || p.Fields.size() != 1) {
                return "<" + std::to_string(p.Rows.size()) + " rows>";
            }
            return Text(p.Rows[0][0], p.Fields[0].DataType);
        } catch (const Exception&) {
            return "<error>";
        }
    }

    std::vector<std::string> Column(const std::string& sql, const std::string& field) {
        // Reads from the database itself, so after a save it shows what was stored and not what a
        // dataset holds. The values come back sorted by bytes, and expected lists have to be in
        // that order too.
        const TDataPacket p = db_->Query(sql);
        const int f = FieldIndex(p, field);
        std::vector<std::string> out;
        for (const TRow& row : p.Rows) {
            out.push_back(Text(row[f], p.Fields[f].DataType));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The number under which tests register db_, so that a TClientDataSetEx can be bound to it.
    // TearDown() removes the same number.
    static constexpr std::int32_t kConnection = 4711;
    std::filesystem::path dir_;
    std::string url_;
    std::shared_ptr<Database> db_;
};

// PostgreSQL in SQL_ASCII sees every byte as a character, so LIKE's "_" and "%" and instr's
// positions count bytes there: a pattern may match across two GBK characters and a position
// counts a Chinese character twice. SQLite's own functions work on whole GBK characters.
// docs/sql-dialect.md describes the difference; these are the cases that show it.
struct Case {
    const char* expr;
    const char* sqlite;
    const char* postgresql = nullptr; // when it differs
};

// A second result is given where characters and bytes count differently. In instr('中a中a', 'a', 1,
// 2) the second a is character 4 but byte 6, as each 中 takes two bytes. In the same way
// substr('中文abc', 2, 2) gives 文a by characters, while bytes 2 and 3 are D0 CE, which read as 形.
const Case kDialect[] = {
    {"nvl(null, 'x')", "x"},
    {"nvl('a', 'x')", "a"},
    {"nvl((select max(PIECE) from TAB_SCAN_SEND where 1=2), 0)", "0"},
    {"to_date('2024-2-01 00:00:00', 'yyyy-mm-dd hh24:mi:ss')", "2024-02-01 00:00:00"},
    {"to_date('2024-2-29 23:59:59', 'yyyy-mm-dd hh24:mi:ss')", "2024-02-29 23:59:59"},
    {"to_date('2024-01-15  00:00:00 ','yyyy-mm-dd hh24:mi:ss')", "2024-01-15 00:00:00"},
    {"to_date(' 2024-1-5 8:3:2', 'yyyy-mm-dd hh24:mi:ss')", "2024-01-05 08:03:02"},
    {"to_date('2024-01-15', 'yyyy-mm-dd hh24:mi:ss')", "2024-01-15 00:00:00"},
    {"to_date(null, 'yyyy-mm-dd hh24:mi:ss')", "<null>"},
    {"to_date('abc', 'yyyy-mm-dd hh24:mi:ss')", "<error>"},
    {"to_date('2023-02-29 00:00:00', 'yyyy-mm-dd hh24:mi:ss')", "<error>"},
    {"to_char(to_date('2024-03-05 10:00:00', 'yyyy-mm-dd hh24:mi:ss'), 'YYYY-MM')", "2024-03"},
    {"trunc(to_date('2024-03-05 10:20:30', 'yyyy-mm-dd hh24:mi:ss'))", "2024-03-05 00:00:00"},
    {"instr(';1001;1002;', ';1002;', 1)", "6"},
    {"instr(';100;', ';10;')", "0"},
    {"instr(null, 'a')", "<null>"},
    {"instr('中文abc', 'abc')", "3", "5"},
    {"instr('中文', '形')", "0", "2"}, // 形 is the bytes D0 CE: the end of 中 and the start of 文
    {"instr('abcabc', 'b', -1)", "5"},
    {"instr('中a中a', 'a', 1, 2)", "4", "6"},
    {"substr('中文abc', 2, 2)", "文a", "形"},
    {"length('中文')", "2", "4"},
    {"'a' || 'b'", "ab"},
    {"'a' || null", "<null>"}, // Oracle gives 'a'; neither back end does
    {"case when 'ABC' like 'a%' then 1 else 0 end", "0"},
    {"case when 'abc' like 'a_c' then 1 else 0 end", "1"},
    {"case when '张三丰' like '%'||'三'||'%' then 1 else 0 end", "1"},
    // Whole characters on both: "_" is one character; 形 (D0 CE) is the end of 中 and the start
    // of 文; the second byte of 羅 (C1 5F) is "_"; that of 擻 (94 5C) the backslash.
    {"case when '张三丰' like '张_丰' then 1 else 0 end", "1"},
    {"case when '中文' like '%形%' then 1 else 0 end", "0"},
    {"case when '中文' not like '%形%' then 1 else 0 end", "1"},
    {"case when '中文;形;' like '%形%' then 1 else 0 end", "1"}, // found again, whole
    {"case when '刘小明;' like '%羅小明%' then 1 else 0 end", "0"},
    {"case when '羅小明;' like '%羅小明%' then 1 else 0 end", "1"},
    {"case when '李擻;' like '%擻;' then 1 else 0 end", "1"},
    {"case when 'a_c' like 'a_c' and 'abc' not like 'a_' then 1 else 0 end", "1"},
    {"case when 'a\\b' like 'a\\b' then 1 else 0 end", "1"}, // no default escape character
    {"case when 'a%b' like 'a!%b' escape '!' then 1 else 0 end", "1"},
    {"case when 'axb' like 'a!%b' escape '!' then 1 else 0 end", "0"},
    {"case when null like '%' then 1 when not (null like '%') then 0 else -1 end", "-1"},
    {"case when 'a' not like null then 1 when not ('a' not like null) then 0 else -1 end", "-1"},
    {"(select DUMMY from dual)", "X"},
};

TEST_P(DbTest, DialectFunctions) {
    for (const Case& c : kDialect) {
        // The second text applies to ODBC as well, since Pg() holds for both. A null there means
        // that the back ends agree.
        const char* expected = Pg() && c.postgresql ? c.postgresql : c.sqlite;
        EXPECT_EQ(Eval(c.expr), expected) << c.expr;
    }
}

// The counts follow from LoadData(). Four of the five sites have an employee, and the left join
// finds the fifth, 上海中心. Six of the seven scans lie in February; the one at 2024-03-01 00:00:00 is
// just past the upper bound.
TEST_P(DbTest, StatementShapesRunUnchanged) {
    // count(1), union all, exists, left join, distinct(x), hints, a date column compared with
    // to_date.
    EXPECT_EQ(Column("select /*+index(a,TAB_SITE_I)*/ count(1) as N from tab_site a where exists "
                     "(select 1 from TAB_EMPLOYEE e where e.OWNER_SITE=a.SITE_NAME)",
                     "N"),
              std::vector<std::string>{"4"});
    EXPECT_EQ(Column("select distinct(a.superior_site) as C from tab_site a union all "
                     "select 'X' from dual",
                     "C"),
              Sorted({"X", "上海中心", "广东中心"}));
    EXPECT_EQ(Column("select s.SITE_NAME as S from tab_site s left join TAB_EMPLOYEE e on "
                     "e.OWNER_SITE = s.SITE_NAME where e.EMPLOYEE_CODE is null",
                     "S"),
              std::vector<std::string>{"上海中心"});
    EXPECT_EQ(Column("select count(1) as N from tab_scan_send a where a.OPERA_DATE between "
                     "to_date('2024-2-01 00:00:00', 'yyyy-mm-dd hh24:mi:ss') and "
                     "to_date('2024-2-29 23:59:59', 'yyyy-mm-dd hh24:mi:ss')",
                     "N"),
              std::vector<std::string>{"6"});
}

TEST_P(DbTest, EmployeePickerAndGroupList) {
    const std::string site = "'广东中心'";
    // 9001 belongs to the site itself, and 1001 to 1003 come in through exists, because their
    // sites have it as superior. 2001 works under 上海中心 and stays out.
    EXPECT_EQ(Column("Select /*+index (t,TAB_EMPLOYEE_P)*/ * from TAB_EMPLOYEE t where "
                     "t.OWNER_SITE=" +
                         site +
                         " or exists (select /*+index (a, TAB_SITE_I) */ 1 "
                         "from tab_Site a where a.SUPERIOR_SITE=" +
                         site + " and a.SITE_NAME=t.OWNER_SITE)",
                     "EMPLOYEE_CODE"),
              Sorted({"1001", "1002", "1003", "9001"}));

    const TDataPacket groups =
        db_->Query("Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE='深圳网点'");
    EXPECT_EQ(groups.Rows.size(), 4u);
    // Fatal, because the checks that follow index into the fields.
    ASSERT_EQ(groups.Fields.size(), 16u);
    const TFieldDef& list = groups.Fields[FieldIndex(groups, "PERSONNEL")];
    EXPECT_EQ(list.DataType, TFieldType::ftString);
    EXPECT_EQ(list.Size, 4000);
    EXPECT_EQ(groups.Fields[FieldIndex(groups, "SEND_CONFIRM_MONEY")].DataType,
              TFieldType::ftFloat);
    // The stored CR LF tail comes back as it went in.
    EXPECT_EQ(Text(groups.Rows[0][FieldIndex(groups, "PERSONNEL")], TFieldType::ftString),
              "1001;1002;" + kCrLf);
}

// The innermost query counts scans and pieces per person, site and shift. Each line then takes its
// rate from a scan group of the site that is open to all shifts and names the person; where there
// is none, the left join and nvl give the group "空" and the rate 0. The condition is pasted into
// the innermost where, so it must be empty or start with " and".
std::string ScanGroupSql(const std::string& groupCondition) {
    return "select a.GROUP_CODE,a.GROUP_NAME, a.SCAN_MAN,a.send_money,   sum(a.send_count) as "
           "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as "
           "send_Total  from (select  a.SCAN_MAN,a.scan_site, a.CLASSTYPE, "
           "a.send_count,a.Send_piece, nvl(b.SEND_CONFIRM_MONEY,0) as "
           "send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE, nvl(b.GROUP_NAME,'空') as "
           "GROUP_NAME  from ( select /*+index(a,TAB_SCAN_SEND_I4)*/  a.SCAN_MAN,a.scan_site, "
           "a.CLASSTYPE,  sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from "
           "tab_scan_send a  where a.OPERA_DATE between  to_date('2024-2-01 00:00:00', "
           "'yyyy-mm-dd hh24:mi:ss')  and to_date('2024-2-29 23:59:59', 'yyyy-mm-dd hh24:mi:ss') "
           " and nvl(a.bl_checking_id,0)=0  and a.SCAN_SITE='深圳网点'" +
           groupCondition +
           " group by a.scan_man,a.scan_site,a.classtype  ) a  left join TAB_EMPLOYEE_GROUP b  "
           "on b.OWNER_SITE=a.scan_site  and b.CLASS_TYPE='全部' and b.GROUP_TYPE='扫描组' and ( "
           "(b.EMPLOYEE_NAME like '%'||a.scan_man||'%')  or (b.EMPLOYEE_NAME1 like "
           "'%'||a.scan_man||'%')  or (b.EMPLOYEE_NAME2 like '%'||a.scan_man||'%')) ) a  group "
           "by a.GROUP_CODE,a.GROUP_NAME,a.SCAN_MAN,a.send_money ";
}

// Rows as "code|name|man|money|count|piece|total" sorted, numbers rounded to 0.01.
std::vector<std::string> Rows(const TDataPacket& p, const std::vector<std::string>& fields) {
    // The order of the fields is the caller's, so a line can be compared whole. Fixed two decimals
    // make an integer 3 and a float 3.0 the same text, whichever type a back end gives a count or
    // a sum.
    std::vector<std::string> out;
    for (const TRow& row : p.Rows) {
        std::string line;
        for (const std::string& f : fields) {
            const int i = FieldIndex(p, f);
            const TFieldType t = p.Fields[i].DataType;
            std::string v;
            // Null is kept away from Number(), which would throw on it, and shows up as "<null>"
            // through Text().
            if (!IsNullValue(row[i]) && (t == TFieldType::ftFloat || t == TFieldType::ftInteger)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2f", Number(row[i]));
                v = buf;
            } else {
                v = Text(row[i], t);
            }
            line += (line.empty() ? "" : "|") + v;
        }
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_P(DbTest, ScanGroupReport) {
    const std::vector<std::string> fields = {"GROUP_CODE", "GROUP_NAME", "SCAN_MAN",  "send_money",
                                             "send_count", "Send_piece", "send_Total"};
    const TDataPacket all = db_->Query(ScanGroupSql(""));
    // 张三 has two scans in the period, with 2 pieces and a null that counts as 1: 3 pieces, and 2
    // scans at 0.50 make 1.00. 李四 keeps one scan of 3 pieces, as his other one has a checking id.
    // 孙八 is in no group, so his scan is listed under "空" at rate 0.
    EXPECT_EQ(Rows(all, fields), Sorted({
                                     "G01|扫描一组|张三|0.50|2.00|3.00|1.00",
                                     "G01|扫描一组|李四|0.50|1.00|3.00|0.50",
                                     "空|空|孙八|0.00|1.00|1.00|0.00",
                                 }));
    ASSERT_EQ(all.Fields.size(), 7u);
    EXPECT_EQ(all.Fields[0].DataType, TFieldType::ftString);
    // At least the 20 of the GROUP_CODE column: the expression nvl(GROUP_CODE, '空') may be given
    // more, but a shorter size would refuse valid codes.
    EXPECT_GE(all.Fields[0].Size, 20);
    // The sum of counts is a float even though its parts are whole numbers.
    EXPECT_EQ(all.Fields[4].DataType, TFieldType::ftFloat);

    // A group bound to a shift: its shift and its member list restrict the scans.
    const TDataPacket one = db_->Query(ScanGroupSql(
        " and a.CLASSTYPE='晚班' and  exists(select /*+index(b,TAB_EMPLOYEE_GROUP_U)*/ 1 from "
        "TAB_EMPLOYEE_GROUP b  where b.GROUP_NAME='扫描二组'  and b.OWNER_SITE=a.scan_site and "
        "b.GROUP_TYPE='扫描组' and ( (b.EMPLOYEE_NAME like '%'||a.scan_man||'%')  or "
        "(b.EMPLOYEE_NAME1 like '%'||a.scan_man||'%')  or (b.EMPLOYEE_NAME2 like "
        "'%'||a.scan_man||'%')))"));
    // The condition keeps the people of G02, which leaves 李四. The line still shows G01 and its
    // rate 0.50, because the join accepts only groups for all shifts and G02 is for the late one.
    EXPECT_EQ(Rows(one, fields), Sorted({"G01|扫描一组|李四|0.50|1.00|3.00|0.50"}));
}

// Here a line belongs to a group by destination and not by person: the station must occur in the
// group's site list, and the shift must be the group's own.
TEST_P(DbTest, PlatformGroupReport) {
    const std::string sql =
        "select a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money,   sum(a.send_count) as "
        "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as "
        "send_Total  from (select  a.scan_site, a.CLASSTYPE,a.pre_or_next_station, "
        "a.send_count,a.Send_piece,  nvl(b.SEND_CONFIRM_MONEY,0) as "
        "send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE,nvl(b.GROUP_NAME,'空') as GROUP_NAME "
        "from ( select /*+index(a,TAB_SCAN_SEND_I4)*/  a.scan_site,a.pre_or_next_station, "
        "a.CLASSTYPE,  sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from "
        "tab_scan_send a  where a.OPERA_DATE between  to_date('2024-2-01 00:00:00', 'yyyy-mm-dd "
        "hh24:mi:ss')  and to_date('2024-2-29 23:59:59', 'yyyy-mm-dd hh24:mi:ss')  and "
        "nvl(a.bl_checking_id,0)=0  and a.SCAN_SITE='深圳网点' group by "
        "a.scan_site,a.pre_or_next_station,a.classtype  ) a  left join TAB_EMPLOYEE_GROUP b  on "
        "b.OWNER_SITE=a.scan_site  and b.CLASS_TYPE=a.CLASSTYPE and b.GROUP_TYPE='站台组' and "
        "((b.SITE_NAMES like '%'||a.PRE_OR_NEXT_STATION||'%')  or (b.SITE_NAMES1 like "
        "'%'||a.PRE_OR_NEXT_STATION||'%')  or (b.SITE_NAMES2 like "
        "'%'||a.PRE_OR_NEXT_STATION||'%'))  ) a  group by "
        "a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money ";
    // Three late scans went to 东莞网点: two by 张三 with 2 and 1 pieces and one by 孙八 with 1, so 4
    // pieces, and 3 scans at 0.30 make 0.90. The late scan to 上海中心 isn't in the site list of P01
    // and ends up under "空".
    EXPECT_EQ(Rows(db_->Query(sql), {"GROUP_CODE", "GROUP_NAME", "CLASSTYPE", "send_money",
                                     "send_count", "Send_piece", "send_Total"}),
              Sorted({"P01|站台一组|晚班|0.30|3.00|4.00|0.90", "空|空|晚班|0.00|1.00|3.00|0.00"}));
}

TEST_P(DbTest, FollowCarGroupReport) {
    // Both halves of the union take this same text, so received and sent bills are cut to the same
    // period, site and people.
    const std::string period = " a.scan_date between to_date('2024-2-01 00:00:00', 'yyyy-mm-dd "
                               "hh24:mi:ss') and to_date('2024-2-29 23:59:59', 'yyyy-mm-dd "
                               "hh24:mi:ss') and a.SCAN_SITE='深圳网点' and a.scan_man_code in "
                               "('1001','1002') ";
    // Received and sent bills are summed apart and joined by union all, with zeros in the columns
    // of the other half, then added up per person. The person is matched to a group through instr
    // with a semicolon on both sides: ";1001;" is found in ";1001;1002;", while a code such as 100
    // would not match inside 1001.
    const std::string sql =
        "select a.group_code, a.group_name, a.driver, e.employee_name, d.come_piece, "
        "d.come_weight, nvl(a.arrive_money,0) as come_money, d.come_weight*nvl(a.arrive_money,0) "
        "as come_total, d.send_piece, d.send_weight, nvl(a.send_confirm_money,0) as send_money, "
        "d.send_weight*nvl(a.send_confirm_money,0) as Send_Total from tab_employee_group a inner "
        "join (select c.scan_man_code, sum(c.come_piece) as come_piece, sum(c.come_weight) as "
        "come_weight, sum(c.send_piece) as send_piece, sum(c.send_weight) as Send_weight from ("
        "select /*+index(a,TAB_SCAN_COME_I3)*/ a.scan_man_code, sum(nvl(c.piece_number,1)) as "
        "come_piece, sum(nvl(c.settlement_weight,0)) as come_weight, 0 as Send_piece, 0 as "
        "send_weight from tab_scan_come a inner join tab_site b on b.site_name=a.scan_site inner "
        "join tab_account_list c on a.bill_code=c.bill_code and "
        "c.scan_site=b.superior_finance_center where" +
        period +
        "and a.scan_date=(select /*+index(g,TAB_SCAN_COME_I)*/ min(g.scan_date) from "
        "tab_scan_come g where g.bill_code=a.bill_code and g.scan_site=a.scan_site) group by "
        "a.scan_man_code union all select /*+index(a,TAB_SCAN_OTHER_P)*/ a.scan_man_code, 0 as "
        "come_piece, 0 as come_weight, sum(nvl(c.piece_number,1)) as Send_piece, "
        "sum(nvl(c.settlement_weight,0)) as Send_weight from tab_scan_other a inner join tab_site "
        "b on b.site_name=a.scan_site inner join tab_account_list c on a.bill_code=c.bill_code "
        "and c.scan_site=b.superior_finance_center where" +
        period +
        "and a.scan_type='发件确认' and a.scan_date=(select /*+index(g,TAB_SCAN_OTHER_I)*/ "
        "min(g.scan_date) from tab_scan_other g where g.bill_code=a.bill_code and "
        "g.scan_site=a.scan_site) group by a.scan_man_code) c group by c.scan_man_code) d on "
        "instr(';'||a.personnel, ';'||d.scan_man_code||';', 1) > 0 inner join tab_employee e on "
        "d.scan_man_code=e.employee_code where a.OWNER_SITE='深圳网点' and "
        "a.GROUP_TYPE='跟车组'";
    // 1001 received B1, 2 pieces and weight 10.50, at 2.00 that makes 21.00. 1002 sent B3, whose
    // null piece count becomes 1, with weight 4.00 at 1.50, so 6.00. The zeros come from the half
    // of the union in which the person has no bill.
    EXPECT_EQ(Rows(db_->Query(sql), {"group_code", "driver", "employee_name", "come_piece",
                                     "come_weight", "come_money", "come_total", "send_piece",
                                     "send_weight", "send_money", "Send_Total"}),
              Sorted({"F01|张三|张三|2.00|10.50|2.00|21.00|0.00|0.00|1.50|0.00",
                      "F01|张三|李四|0.00|0.00|2.00|0.00|1.00|4.00|1.50|6.00"}));
}

TEST_P(DbTest, VolumeReport) {
    EXPECT_EQ(Column("select distinct SUPERIOR_SITE from TAB_SITE", "SUPERIOR_SITE"),
              Sorted({"上海中心", "广东中心"}));
    const std::string start = "2024-01-15 "; // the start edit's format ends with a blank
    const std::string end = "2024-01-15";
    // The start date's own blank and the one before the time make two in a row, and another
    // follows the time: "2024-01-15  00:00:00 ". to_date has to accept this text on each back end,
    // although its format has single blanks.
    const TDataPacket pairs = db_->Query(
        "select /*+index(t,TAB_ACCOUNT_LIST_I2)*/ t.send_site,t.dispatch_site,"
        "sum(t.settlement_weight) as settlement_weight,sum(t.piece_number) as piece_number  from "
        "tab_account_list t where t.create_date between to_date('" +
        start + " 00:00:00 ','yyyy-mm-dd hh24:mi:ss') and to_date('" + end +
        " 23:59:59','yyyy-mm-dd hh24:mi:ss') and t.send_site in (select distinct(a.superior_site) "
        "from tab_site a ) and t.dispatch_site in (select distinct(a.superior_site) from tab_site "
        "a ) group by send_site,dispatch_site");
    // Only C1 and C2 remain. C3 is one second past the end, the sender of C4 is no superior site,
    // and the B bills are from February.
    EXPECT_EQ(Rows(pairs, {"send_site", "dispatch_site", "settlement_weight", "piece_number"}),
              Sorted({"上海中心|广东中心|1.00|1.00", "广东中心|上海中心|10.50|2.00"}));
    EXPECT_EQ(pairs.Fields[FieldIndex(pairs, "piece_number")].DataType, TFieldType::ftFloat);
}

TEST_P(DbTest, EmptyResultsDefineTheirColumns) {
    // No row comes back, so types and sizes have to be found from the statement alone. The blank
    // literal gives a string of its own length, 12.
    const TDataPacket skeleton = db_->Query(
        "select  '            ' as CENTER_NAME , 0.0 as weight1, 0.0 as piece1, 0 as weight2 "
        "from dual t where 1=2 ");
    EXPECT_TRUE(skeleton.Rows.empty());
    ASSERT_EQ(skeleton.Fields.size(), 4u);
    EXPECT_TRUE(EqualsNoCase(skeleton.Fields[0].Name, "CENTER_NAME"));
    EXPECT_EQ(skeleton.Fields[0].DataType, TFieldType::ftString);
    EXPECT_EQ(skeleton.Fields[0].Size, 12);
    // The plain 0 of weight2 is expected as a float like the 0.0 of its neighbours, so a dataset
    // built on this result can take fractions in all three columns.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(skeleton.Fields[i].DataType, TFieldType::ftFloat) << i;
    }

    const TDataPacket columns = db_->Query(
        "select t.GROUP_CODE, t.SEND_CONFIRM_MONEY, s.PIECE, s.OPERA_DATE, count(1) as c, "
        "sum(s.PIECE) as p, nvl(t.GROUP_NAME, '空') as n from TAB_EMPLOYEE_GROUP t, TAB_SCAN_SEND "
        "s where 1=2 group by t.GROUP_CODE, t.SEND_CONFIRM_MONEY, s.PIECE, s.OPERA_DATE, "
        "t.GROUP_NAME");
    EXPECT_TRUE(columns.Rows.empty());
    // A column keeps its declared type and size, count is an integer and sum a float, even over
    // the integer PIECE. nvl takes the size 50 from GROUP_NAME, not the length of its short
    // replacement text.
    const std::vector<TFieldDef> expected = {
        {"GROUP_CODE", TFieldType::ftString, 20}, {"SEND_CONFIRM_MONEY", TFieldType::ftFloat, 0},
        {"PIECE", TFieldType::ftInteger, 0},      {"OPERA_DATE", TFieldType::ftDateTime, 0},
        {"C", TFieldType::ftInteger, 0},          {"P", TFieldType::ftFloat, 0},
        {"N", TFieldType::ftString, 50}};
    ASSERT_EQ(columns.Fields.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(EqualsNoCase(columns.Fields[i].Name, expected[i].Name)) << i;
        EXPECT_EQ(columns.Fields[i].DataType, expected[i].DataType) << expected[i].Name;
        EXPECT_EQ(columns.Fields[i].Size, expected[i].Size) << expected[i].Name;
    }
}

TEST_P(DbTest, ReadingIntoADatasetsRowsGivesWhatAPacketGets) {
    const char* const statements[] = {
        "select * from TAB_SCAN_SEND",
        "select t.GROUP_CODE, t.SEND_CONFIRM_MONEY, s.PIECE, s.OPERA_DATE, count(1) as c, "
        "nvl(t.GROUP_NAME, '空') as n from TAB_EMPLOYEE_GROUP t, TAB_SCAN_SEND s "
        "group by t.GROUP_CODE, t.SEND_CONFIRM_MONEY, s.PIECE, s.OPERA_DATE, t.GROUP_NAME",
        // Columns that only their values can type.
        "select 1 + 1 as a, null as b, 'x' || 1 as c from dual",
    };
    for (const char* sql : statements) {
        const TDataPacket packet = db_->Query(sql);
        std::vector<TFieldDef> fields;
        TRowStore rows;
        // False means that this back end can't fill a row store directly. The skip ends the whole
        // test, including the check of a failing statement at its end.
        if (!db_->QueryInto(sql, fields, rows)) {
            GTEST_SKIP() << "the back end reads into packets only";
        }
        // The fields are compared whole, not just by name, because the dataset must not be able to
        // tell which way its rows came.
        EXPECT_EQ(fields, packet.Fields) << sql;
        ASSERT_EQ(rows.Rows(), packet.Rows.size()) << sql;
        for (std::size_t r = 0; r < rows.Rows(); ++r) {
            EXPECT_EQ(rows.Row(r), packet.Rows[r]) << sql << ", row " << r;
        }
    }
    std::vector<TFieldDef> fields;
    TRowStore rows;
    EXPECT_THROW(db_->QueryInto("select * from NO_SUCH_TABLE t", fields, rows), DatabaseError);
}

TEST_P(DbTest, FailuresCarryTheDatabasesMessage) {
    const std::string sql = "select * from NO_SUCH_TABLE t";
    try {
        db_->Query(sql);
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // The message is put in upper case first, since PostgreSQL reports the folded name
        // no_such_table.
        EXPECT_NE(UpperAscii(e.Message).find("NO_SUCH_TABLE"), std::string::npos) << e.Message;
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::StatementRejected);
        EXPECT_EQ(e.NativeCode(), Pg() ? "42P01" : "1"); // undefined table; SQLITE_ERROR
        EXPECT_EQ(e.Statement(), sql);
        // The database's words and the statement are fields of their own; the message shows the
        // statement after the words.
        EXPECT_EQ(e.ServerText().find("Statement: "), std::string::npos) << e.ServerText();
        // Pins the layout of the message: the database's words, a line break, then the label and
        // the statement exactly as the caller passed it.
        EXPECT_EQ(e.Message, e.ServerText() + "\nStatement: " + sql);
    }
    EXPECT_THROW(db_->Execute("insert into TAB_SITE (NO_COLUMN) values ('x')"), DatabaseError);
    // A second statement is never run behind the first.
    EXPECT_THROW(db_->Query("select 1 from dual; delete from TAB_SITE"), DatabaseError);
    // Still the five sites of LoadData(): the delete after the semicolon had no effect.
    EXPECT_EQ(Column("select count(1) as N from TAB_SITE", "N"), std::vector<std::string>{"5"});
}

TEST_P(DbTest, GbkBytesAreStoredUnchanged) {
    // A list cut at its byte limit may end in the first byte of a character.
    const std::string cut = "张三;李\xC0";
    // C0 alone is only the first byte of a GBK character. A layer that converted or checked the
    // text on the way in or out would change or refuse it, so the comparisons are byte for byte.
    db_->ExecuteBatch("insert into TAB_EMPLOYEE values (?, ?, ?)", {{"X1", cut, "\xFE\xFE"}});
    const TDataPacket p = db_->Query("select EMPLOYEE_NAME, OWNER_SITE from TAB_EMPLOYEE where "
                                     "EMPLOYEE_CODE='X1'");
    ASSERT_EQ(p.Rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(p.Rows[0][0]), cut);
    EXPECT_EQ(std::get<std::string>(p.Rows[0][1]), "\xFE\xFE");
}

TEST_P(DbTest, ScriptsAndServerTime) {
    // The semicolon within quotes belongs to the value and must not end the statement, and the
    // comment line in front must not keep the create from running.
    db_->ExecuteScript("-- two statements\ncreate table T_SCRIPT (A VARCHAR2(5));\n"
                       "insert into T_SCRIPT values ('a;b');\n");
    EXPECT_EQ(Column("select A from T_SCRIPT", "A"), std::vector<std::string>{"a;b"});

    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The C library counts years from 1900 and months from 0, hence the two additions.
    const TDateTime local = CivilToDateTime(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0});
    // A TDateTime counts in days, so 5.0 / 1440 is five minutes of the 1440 in a day. The
    // comparison is with local time, so a server answering in another time zone fails here.
    EXPECT_NEAR(db_->ServerDateTime(), local, 5.0 / 1440) << "more than five minutes apart";
}

// ---------------------------------------------------------------------------------------------
// Change logs through TClientDataSetEx.

class ChangeLogTest : public DbTest {
protected:
    void Open(TClientDataSetEx& cds, const std::string& site = "东莞网点") {
        ConnectionRegistry::Register(kConnection, db_);
        cds.BindConnection(kConnection);
        cds.CommandText = "Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE='" + site + "'";
        cds.Open();
    }
    static void Set(TDataSet& ds, const std::string& field, const std::string& value) {
        ds.FieldByName(field)->SetAsString(value);
    }
    std::vector<std::string> Groups(const std::string& field = "GROUP_CODE") {
        return Column("select * from TAB_EMPLOYEE_GROUP where OWNER_SITE='东莞网点'", field);
    }
    // The stored field of the group of that code.
    std::vector<std::string> Stored(const std::string& code, const std::string& field) {
        return Column(
            "select " + field + " from TAB_EMPLOYEE_GROUP where GROUP_CODE='" + code + "'", field);
    }
};

TEST_P(ChangeLogTest, InsertUpdateDeleteAreApplied) {
    TClientDataSetEx cds;
    Open(cds);
    ASSERT_TRUE(cds.Locate("GROUP_CODE", {"D01"}));
    cds.Edit();
    Set(cds, "GROUP_NAME", "东莞甲组");
    Set(cds, "SEND_CONFIRM_MONEY", "1.25");
    // Empty text is null, and REMARK was null already, so this assignment leaves the value as it
    // was.
    Set(cds, "REMARK", "");
    cds.Post();
    ASSERT_TRUE(cds.Locate("GROUP_CODE", {"D02"}));
    cds.Delete();
    cds.Append();
    Set(cds, "GROUP_CODE", "D03");
    Set(cds, "GROUP_NAME", "东莞三组");
    Set(cds, "OWNER_SITE", "东莞网点");
    Set(cds, "PERSONNEL", "1003;" + kCrLf);
    cds.Post();
    // One change per row: D01 modified, D02 deleted and D03 inserted. The three assignments to D01
    // count once.
    EXPECT_EQ(cds.ChangeCount(), 3);

    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(Groups(), Sorted({"D01", "D03"}));
    EXPECT_EQ(Groups("GROUP_NAME"), Sorted({"东莞三组", "东莞甲组"}));
    // 1.25 is the edited rate of D01. D03 was never given one, so it was stored as null and not as
    // 0.
    EXPECT_EQ(Groups("SEND_CONFIRM_MONEY"), Sorted({"1.25", "<null>"}));
    // Both rows show the same list: D03 was given the text that D01 has had from the start.
    EXPECT_EQ(Groups("PERSONNEL"), Sorted({"1003;" + kCrLf, "1003;" + kCrLf}));

    // The merged rows are the originals of the next round.
    ASSERT_TRUE(cds.Locate("GROUP_CODE", {"D03"}));
    // D03 was an insert in the first save. After the merge this edit has to be sent as an update
    // of the stored row, since a second insert would break the unique index.
    cds.Edit();
    Set(cds, "REMARK", "备注");
    cds.Post();
    cds.ApplyUpdates(0);
    EXPECT_EQ(Stored("D03", "REMARK"), std::vector<std::string>{"备注"});
}

TEST_P(ChangeLogTest, ComputedColumnsAreLeftOut) {
    TClientDataSetEx cds;
    ConnectionRegistry::Register(kConnection, db_);
    cds.BindConnection(kConnection);
    cds.CommandText = "select t.*, t.GROUP_NAME || '*' as SHOWN from TAB_EMPLOYEE_GROUP t "
                      "where t.OWNER_SITE='东莞网点'";
    cds.Open();
    ASSERT_TRUE(cds.Locate("GROUP_CODE", {"D01"}));
    cds.Edit();
    // SHOWN is an expression of the query and no column of the table. The edit is accepted in the
    // dataset, but the save has to pass over it and still store DRIVER from the same row.
    Set(cds, "SHOWN", "x");
    Set(cds, "DRIVER", "王五");
    cds.Post();
    cds.ApplyUpdates(0);
    EXPECT_EQ(Stored("D01", "DRIVER"), std::vector<std::string>{"王五"});
}

TEST_P(ChangeLogTest, AConflictRollsEverythingBackAndKeepsTheLog) {
    TClientDataSetEx cds;
    Open(cds);
    // The insert is entered before the edit that will fail, so there is something to undo when the
    // conflict appears.
    cds.Append();
    Set(cds, "GROUP_CODE", "D09");
    Set(cds, "GROUP_NAME", "新组");
    Set(cds, "OWNER_SITE", "东莞网点");
    cds.Post();
    ASSERT_TRUE(cds.Locate("GROUP_CODE", {"D01"}));
    cds.Edit();
    Set(cds, "GROUP_NAME", "改名");
    cds.Post();

    // Someone else changes the row meanwhile.
    EXPECT_EQ(db_->Execute("update TAB_EMPLOYEE_GROUP set REMARK='他人' where GROUP_CODE='D01'"),
              1);
    try {
        cds.ApplyUpdates(0);
        FAIL() << "the conflict was not reported";
    } catch (const DatabaseError& e) {
        EXPECT_NE(e.Message.find("TAB_EMPLOYEE_GROUP"), std::string::npos) << e.Message;
        EXPECT_NE(UpperAscii(e.Message).find("GROUP_CODE=D01"), std::string::npos) << e.Message;
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::UpdateConflict);
        // Empty because the database raised no error: the update ran and simply found no row with
        // the values as read.
        EXPECT_EQ(e.NativeCode(), "");
        // rfind with position 0 looks at the start only, so this tests a prefix. GROUP_NAME comes
        // first after SET because it is the only column that was edited.
        EXPECT_EQ(UpperAscii(e.Statement()).rfind("UPDATE TAB_EMPLOYEE_GROUP SET GROUP_NAME = ", 0),
                  0u)
            << e.Statement();
    }
    // Both changes are still in the log after the failure, so the user can refresh or correct the
    // data and save again.
    EXPECT_EQ(cds.ChangeCount(), 2);
    EXPECT_EQ(Groups(), Sorted({"D01", "D02"})); // the insert was undone
    EXPECT_EQ(Groups("GROUP_NAME"), Sorted({"东莞一组", "东莞二组"}));

    // A row deleted meanwhile is a conflict as well.
    TClientDataSetEx other;
    Open(other);
    ASSERT_TRUE(other.Locate("GROUP_CODE", {"D02"}));
    other.Delete();
    EXPECT_EQ(db_->Execute("delete from TAB_EMPLOYEE_GROUP where GROUP_CODE='D02'"), 1);
    EXPECT_THROW(other.ApplyUpdates(0), Exception);
    EXPECT_EQ(other.ChangeCount(), 1);
}

TEST_P(ChangeLogTest, ADuplicateKeyIsReported) {
    TClientDataSetEx cds;
    Open(cds);
    cds.Append();
    // The unique index covers OWNER_SITE and GROUP_CODE together. D01 exists already under this
    // same site, so the pair is a duplicate.
    Set(cds, "GROUP_CODE", "D01");
    Set(cds, "GROUP_NAME", "重复");
    Set(cds, "OWNER_SITE", "东莞网点");
    cds.Post();
    try {
        cds.ApplyUpdates(0);
        FAIL() << "the duplicate was not reported";
    } catch (const DatabaseError& e) {
        EXPECT_NE(e.Message.find("D01"), std::string::npos) << e.Message;
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::DuplicateKey);
        // 23505 unique violation; 2067 SQLITE_CONSTRAINT_UNIQUE, 1555 its primary-key twin
        EXPECT_TRUE(Pg() ? e.NativeCode() == "23505"
                         : e.NativeCode() == "2067" || e.NativeCode() == "1555")
            << e.NativeCode();
        EXPECT_EQ(e.Statement().rfind("INSERT INTO TAB_EMPLOYEE_GROUP (", 0), 0u) << e.Statement();
        // The save's words keep the database's and stay apart from the statement.
        EXPECT_NE(e.ServerText().find("D01"), std::string::npos) << e.ServerText();
        EXPECT_EQ(e.ServerText().find("Statement: "), std::string::npos) << e.ServerText();
        // The message shows the statement as ShownStatement() gives it, while Statement() is
        // checked on its own above.
        EXPECT_EQ(e.Message, e.ServerText() + "\nStatement: " + e.ShownStatement());
    }
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(Groups("GROUP_NAME"), Sorted({"东莞一组", "东莞二组"}));
}

TEST_P(ChangeLogTest, InsideACallersTransactionOnlyItsOwnChangesAreUndone) {
    db_->Begin();
    // Stands for earlier work of the caller. It must survive the failed save below and disappear
    // only with the caller's own rollback.
    db_->Execute("update TAB_EMPLOYEE_GROUP set REMARK='kept' where GROUP_CODE='D02'");
    const auto remark = [this] { return Stored("D02", "REMARK"); };
    TClientDataSetEx cds;
    Open(cds);
    // D08 alone would be accepted, so its absence after the failure shows that the save took back
    // its own earlier insert.
    for (const char* code : {"D08", "D01"}) { // a new row, then a duplicate that stops the save
        cds.Append();
        Set(cds, "GROUP_CODE", code);
        Set(cds, "GROUP_NAME", "新组");
        Set(cds, "OWNER_SITE", "东莞网点");
        cds.Post();
    }
    try {
        cds.ApplyUpdates(0);
        FAIL() << "the duplicate was not reported";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::DuplicateKey) << e.Message;
    }
    // PostgreSQL refuses further statements in a transaction after an error until something is
    // rolled back. That the queries after this line work, with the remark still there, shows that
    // the save went back to a point of its own and left the caller's transaction open.
    EXPECT_TRUE(db_->InTransaction());
    EXPECT_EQ(Groups(), Sorted({"D01", "D02"}));
    EXPECT_EQ(remark(), std::vector<std::string>{"kept"});

    // Saved, the rows belong to the caller's transaction and go with it.
    cds.Last();
    ASSERT_EQ(cds.FieldByName("GROUP_NAME")->AsString(), "新组"); // the appended duplicate
    // The row was never stored, so deleting it takes its insert out of what is to be saved. D08 is
    // left, and the second save succeeds.
    cds.Delete();
    cds.ApplyUpdates(0);
    // D08 is visible here because the query runs on the same connection, inside the transaction
    // that hasn't been committed.
    EXPECT_EQ(Groups(), Sorted({"D01", "D02", "D08"}));
    db_->Rollback();
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_EQ(Groups(), Sorted({"D01", "D02"}));
    // Back to null as loaded: the rollback undoes the caller's update together with the saved row.
    EXPECT_EQ(remark(), std::vector<std::string>{"<null>"});
}

TEST_P(DbTest, StatementLog) {
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() /
        ("velmora-sqllog-" + std::to_string(::getpid()) + "-" + GetParam() + ".log");
    // A log left by an earlier process with the same id would add entries and upset the count
    // below.
    std::filesystem::remove(log);
    ::setenv("VELMORA_SQL_LOG", log.c_str(), 1);
    const std::string sql = "select SITE_NAME from TAB_SITE where SUPERIOR_SITE='上海中心'";
    // The fixture opened db_ before the variable was set, and this query is still expected in the
    // log. The setting therefore has to take effect on connections that are already open.
    db_->Query(sql);
    EXPECT_THROW(db_->Query("select nothing from NO_SUCH_TABLE"), Exception);
    {
        ConnectionRegistry::Register(kConnection, db_);
        TClientDataSetEx cds;
        cds.BindConnection(kConnection);
        cds.CommandText = "select * from TAB_EMPLOYEE where EMPLOYEE_CODE='1003'";
        cds.Open();
        cds.Edit();
        cds.FieldByName("EMPLOYEE_NAME")->SetAsString("王五五");
        cds.Post();
        // Adds an update to the log, whose new name travels as a parameter and not inside the
        // statement.
        cds.ApplyUpdates(0);
    }
    // Opened and closed at once, just to get a connect entry while the log is switched on.
    auto again = OpenDatabase(url_);
    again.reset();
    ::unsetenv("VELMORA_SQL_LOG");
    // The same statement as the first one. If it were still logged, the count of exactly one entry
    // below would fail.
    db_->Query(sql); // not logged any more

    std::ifstream in(log);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::filesystem::remove(log);

    // Plain literals in this file hold GBK bytes, while the log is written in UTF-8, so texts
    // looked up in it come from u8 literals. These have the element type char8_t and need the cast
    // to become a std::string.
    auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
    const std::string backend = GetParam();
    // The pattern for the start of an entry: date and time to the millisecond, the back end's name
    // and the duration in milliseconds. The patterns below add the row count and the statement.
    const std::string header =
        "-- \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} " + backend + " \\d+\\.\\d{3} ms ";
    const std::string query = u8(u8"select SITE_NAME from TAB_SITE where SUPERIOR_SITE='上海中心'");
    // The statement as sent, in UTF-8, indented right under its header, then a blank line; sent
    // once.
    const std::regex entry(header + "2 rows\n    " +
                           std::regex_replace(query, std::regex("[.*+?()\\[\\]]"), "\\$&") +
                           "\n\n");
    // Counts the matches over the whole log. Two rows are right for this query: 上海中心 and 浦东网点 have
    // that superior site.
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), entry),
                            std::sregex_iterator()),
              1)
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(header + "0 rows\n    select nothing from "
                                                            "NO_SUCH_TABLE\n-- error: .*")))
        << text;
    // The change goes with its values as parameters.
    EXPECT_NE(text.find(u8(u8"'王五五'")), std::string::npos) << text;
    // A parameter is written as ? or as $1 depending on the back end, and [?$]1? matches both.
    // Case is ignored because the spelling of the column names may differ too.
    EXPECT_TRUE(std::regex_search(text, std::regex(header + "1 rows\n    UPDATE TAB_EMPLOYEE SET "
                                                            "EMPLOYEE_NAME = [?$]1? WHERE",
                                                   std::regex::icase)))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("-- [^\n]* " + backend + " connect\n"))) << text;
    EXPECT_EQ(text.find("password"), std::string::npos);
}

TEST(OpenDatabase, RefusesWhatIsNoDatabase) {
    const std::filesystem::path text =
        std::filesystem::temp_directory_path() / ("velmora-not-a-db-" + std::to_string(::getpid()));
    // The stream is a temporary that is destroyed at the end of the statement, so the text is
    // written and the file closed before it is opened as a database.
    std::ofstream(text) << "not a database";
    const std::string urls[] = {"sqlite:" + text.string(), "sqlite:/nonexistent/dir/x.db",
                                "sqlite:", "mysql://h/db"};
    // The first file exists but holds plain text. SQLite itself looks at the content only when the
    // file is first used, so a refusal at this point means that OpenDatabase() does more than open
    // it.
    for (const std::string& url : urls) {
        EXPECT_THROW(OpenDatabase(url), Exception) << url;
    }
    std::filesystem::remove(text);
}

// Puts the back end's name into the test names, so a single one can be chosen with a filter such
// as *sqlite.
std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Backends, DbTest, ::testing::Values("sqlite", "postgresql", "odbc"),
                         BackendName);
// ChangeLogTest is a suite of its own and needs its own list of back ends. Deriving from DbTest
// brings the fixture's set-up and helpers, not the tests, so those of DbTest don't run twice.
INSTANTIATE_TEST_SUITE_P(Backends, ChangeLogTest, ::testing::Values("sqlite", "postgresql", "odbc"),
                         BackendName);

} // namespace
