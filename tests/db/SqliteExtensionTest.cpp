// The loadable extension libvelmora_sqlite: a bare SQLite connection that loads it must run the
// module's dialect as the back end's own connections do, on the same file.
#include "platform/db/Sqlite.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

// The rows of a query as text, "|" between columns and "\n" after each row; NULL as "<null>",
// a failure as the one row "<error>".
std::string Rows(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        return "<error>\n";
    }
    std::string out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* text = sqlite3_column_text(st, i);
            out += i ? "|" : "";
            out += text ? reinterpret_cast<const char*>(text) : "<null>";
        }
        out += "\n";
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? out : "<error>\n";
}

class SqliteExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("velmora-sqlite-extension-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const std::string path = (dir_ / "test.db").string();
        backEnd_ = std::make_unique<db::SqliteDatabase>(path);
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &bare_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_enable_load_extension(bare_, 1), SQLITE_OK);
        // No entry point named: SQLite must find it from the file name, as the shell's .load does.
        char* error = nullptr;
        const int rc = sqlite3_load_extension(bare_, VELMORA_SQLITE_EXTENSION, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }
    void TearDown() override {
        sqlite3_close(bare_);
        backEnd_.reset();
        std::filesystem::remove_all(dir_);
    }

    // The rows through the extension, after checking the back end gives the same.
    std::string Both(const std::string& sql) {
        const std::string viaExtension = Rows(bare_, sql);
        EXPECT_EQ(viaExtension, Rows(backEnd_->Handle(), sql)) << sql;
        return viaExtension;
    }

    std::filesystem::path dir_;
    std::unique_ptr<db::SqliteDatabase> backEnd_;
    sqlite3* bare_ = nullptr;
};

struct Case {
    const char* expr;
    const char* expected;
};

// SQLite alone has none of these functions, and its like folds case and reads UTF-8.
const Case kDialect[] = {
    {"nvl(null, 'x')", "x"},
    {"nvl(3, 0)", "3"},
    {"to_date('2024-2-1 0:00:00', 'yyyy-mm-dd hh24:mi:ss')", "2024-02-01 00:00:00"},
    {"to_date(' 2024-1-5 8:3:2', 'yyyy-mm-dd hh24:mi:ss')", "2024-01-05 08:03:02"},
    {"to_date('2023-02-29 00:00:00', 'yyyy-mm-dd hh24:mi:ss')", "<error>"},
    {"to_date('', 'yyyy-mm-dd hh24:mi:ss')", "<null>"},
    {"to_char(to_date('2024-3-5 10:00:00', 'yyyy-mm-dd hh24:mi:ss'), 'YYYY-MM')", "2024-03"},
    {"trunc(to_date('2024-03-05 10:20:30', 'yyyy-mm-dd hh24:mi:ss'))", "2024-03-05 00:00:00"},
    {"instr('中文', '形')", "0"}, // 形 is the bytes D0 CE: the end of 中 and the start of 文
    {"substr('中文abc', 2, 2)", "文a"},
    {"length('中文')", "2"},
    {"'中文' like '%形%'", "0"},
    {"'张三丰' like '张_丰'", "1"},
    {"'ABC' like 'a%'", "0"},
    {"'a%b' like 'a!%b' escape '!'", "1"},
    {"(select DUMMY from dual)", "X"},
};

TEST_F(SqliteExtensionTest, DialectFunctionsMatchTheBackEnd) {
    for (const Case& c : kDialect) {
        EXPECT_EQ(Both(std::string("select ") + c.expr), std::string(c.expected) + "\n") << c.expr;
    }
}

TEST_F(SqliteExtensionTest, AReportStatementOverTheBackEndsFile) {
    backEnd_->ExecuteScript(
        "create table TAB_SCAN_SEND (SCAN_MAN VARCHAR2(30), SCAN_SITE VARCHAR2(50), "
        "PIECE NUMBER(10), OPERA_DATE DATE);"
        "insert into TAB_SCAN_SEND values ('张三', '中文', 2, '2024-02-01 00:00:00');"
        "insert into TAB_SCAN_SEND values ('张三', '中文', null, '2024-02-29 23:59:59');"
        "insert into TAB_SCAN_SEND values ('李四', '形', 5, '2024-02-10 08:00:00');"
        "insert into TAB_SCAN_SEND values ('王五', '中文', 7, '2024-03-01 00:00:00');");
    // 形 straddles the list's 中文 and must not match; 王五's scan is a day late.
    EXPECT_EQ(Both("select a.SCAN_MAN, count(1), sum(nvl(a.PIECE, 0)) from tab_scan_send a "
                   "where a.OPERA_DATE between to_date('2024-2-1 0:00:00', "
                   "'yyyy-mm-dd hh24:mi:ss') and to_date('2024-2-29 23:59:59', "
                   "'yyyy-mm-dd hh24:mi:ss') and '中文' like '%'||a.SCAN_SITE||'%' "
                   "group by a.SCAN_MAN order by a.SCAN_MAN"),
              "张三|2|2\n");
}

} // namespace
