// What the database layer itself says when it refuses something, as the user reads it: the whole
// first line of the message (details follow on later lines). Every text is Chinese and says what
// to do. The refusals of a connection run on every back end (SQLite always, PostgreSQL and ODBC
// when VELMORA_PG_URL / VELMORA_ODBC_URL are set); where a back end leaves the words to the
// database itself, its row is empty.
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace db;

namespace {

std::string FirstLine(const std::string& gbkText) {
    // Without a line break find() gives npos, and substr() then returns the whole text.
    const std::string text = gbk::toUtf8(gbkText);
    return text.substr(0, text.find('\n'));
}

// The message of what fails, or a note that it did not fail.
std::string Refusal(const std::function<void()>& action) {
    // Only the platform's Exception is caught. Another type passes through and fails the test, so
    // it can't be mistaken for a refusal.
    try {
        action();
    } catch (const Exception& e) {
        return FirstLine(e.Message);
    }
    return "(no refusal)";
}

// An action that does not throw yields "(no refusal)", which equals none of the expected texts and
// so fails its case. The time limit cases set environment variables, which are removed after the
// loop so that later tests in the process don't read them.
TEST(DatabaseMessages, AddressesAndSettings) {
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* expected;
    };
    const Case cases[] = {
        {"sqlite: without a file", [] { OpenDatabase("sqlite:"); },
         "数据库地址“sqlite:”没有写文件：请写成 sqlite:路径，例如 sqlite:/data/velmora.db。"},
        {"an unknown scheme", [] { OpenDatabase("mysql://h/db"); },
         "无法识别数据库地址“mysql://h/db”：请写成 sqlite:路径、postgresql://用户@主机:端口/库或 "
         "odbc:数据源。"},
#ifdef VELMORA_HAVE_ODBC
        {"odbc: without a data source", [] { OpenDatabase("odbc:"); },
         "数据库地址“odbc:”没有写数据源：请写成 odbc:数据源名（odbc.ini 中的名字），或 "
         "odbc:Driver=驱动;Server=...。"},
        {"a password in an ODBC address", [] { OpenDatabase("odbc:DSN=x;PWD=secret"); },
         "数据库 URL 中含有密码，本机的每个用户都能在命令行中看到它；请去掉密码：把它写进 ODBC "
         "数据源的配置文件，或设置 VELMORA_ODBC_PASSWORD。"},
#endif
        // Both servers' time limits are read by one routine, with one message.
        {"a malformed PostgreSQL time limit",
         [] {
             ::setenv("VELMORA_PG_TIMEOUT", "5s", 1);
             // "5s" starts with a valid number, so this also shows that trailing characters are
             // refused and not ignored.
             TimeoutSetting("VELMORA_PG_TIMEOUT");
         },
         "VELMORA_PG_TIMEOUT=5s：请设为 0（不限）到 86400 之间的秒数。"},
        {"a negative ODBC time limit",
         [] {
             ::setenv("VELMORA_ODBC_TIMEOUT", "-1", 1);
             TimeoutSetting("VELMORA_ODBC_TIMEOUT");
         },
         "VELMORA_ODBC_TIMEOUT=-1：请设为 0（不限）到 86400 之间的秒数。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Refusal(c.action), c.expected) << c.what;
    }
    ::unsetenv("VELMORA_PG_TIMEOUT");
    ::unsetenv("VELMORA_ODBC_TIMEOUT");
}

// Gives each test a connection of its own to the back end named by the parameter, with an empty
// table that has a key (T_MSG) and one without a key that holds two equal rows (T_NOKEY).
class ConnectionMessages : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            // The process id keeps test processes that run at the same time off each other's file.
            // A file left by an earlier process with the same id is removed before opening, since
            // its contents would carry over.
            file_ = std::filesystem::temp_directory_path() /
                    ("velmora-messages-" + std::to_string(::getpid()) + ".db");
            std::filesystem::remove(file_);
            db_ = OpenDatabase("sqlite:" + file_.string());
        } else {
            const char* variable = GetParam() == "odbc" ? "VELMORA_ODBC_URL" : "VELMORA_PG_URL";
            const char* url = std::getenv(variable);
            // An empty variable counts as unset. The skip leaves SetUp() with db_ null and file_
            // empty, and TearDown() still runs and copes with both.
            if (!url || !*url) {
                GTEST_SKIP() << variable << " is not set";
            }
            db_ = OpenDatabase(url);
        }
        // Temporary tables: the test server is shared with other tests.
        db_->Execute("create temporary table T_MSG (CODE varchar(10) primary key, NAME "
                     "varchar(20))");
        db_->Execute("create temporary table T_NOKEY (A varchar(10))");
        // The same row goes in twice on purpose: without a key nothing tells the two apart, which
        // the case of indistinguishable rows needs.
        db_->Execute("insert into T_NOKEY (A) values ('x')");
        db_->Execute("insert into T_NOKEY (A) values ('x')");
    }
    void TearDown() override {
        // The connection is closed before its file is removed.
        db_.reset();
        if (!file_.empty()) {
            std::filesystem::remove(file_);
        }
    }

    std::filesystem::path file_;
    std::shared_ptr<Database> db_;
};

TEST_P(ConnectionMessages, RefusalsSayWhatToDo) {
    const std::vector<TFieldDef> fields = {{"CODE", TFieldType::ftString, 10},
                                           {"NAME", TFieldType::ftString, 20}};
    // The first list holds the values as read, the second the new ones, and the flags mark the
    // changed columns. An insert has no values as read and leaves the flags empty.
    const TUpdateRecord insert{
        TUpdateRecord::Kind::Insert, {}, {std::string("A"), std::string("a")}, {}};
    // T_MSG is empty, so no row with the key Z exists. To the save this looks the same as a row
    // that someone deleted after it was read.
    const TUpdateRecord gone{TUpdateRecord::Kind::Modify,
                             {std::string("Z"), std::string("z")},
                             {std::string("Z"), std::string("y")},
                             {false, true}};
    // The value x, as read, matches both rows of T_NOKEY, so the save can't tell which one is
    // meant.
    const TUpdateRecord twin{
        TUpdateRecord::Kind::Modify, {std::string("x")}, {std::string("y")}, {true}};
    const std::string backend = GetParam();
    // PostgreSQL folds unquoted names to lower case and SQLite keeps them as written, hence the
    // two spellings of the column in the expected messages.
    const bool sqlite = backend == "sqlite";
    // A row is named by its key as the database spells the column.
    const std::string changed = std::string("记录 T_MSG (") + (sqlite ? "CODE" : "code") +
                                "=Z) 在读取之后已被别人修改或删除，所有修改都没有保存。请刷新数据"
                                "后重新修改。";
    const std::string twins = std::string("记录 T_NOKEY (") + (sqlite ? "A" : "a") +
                              "=x) 对应表中 2 条无法区分的记录，所有修改都没有保存。请给这张表建"
                              "立主键或唯一索引，或把这条信息告诉管理员。";
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* expected; // nullptr: the database's own words
    };
    // Some entries point into the strings changed and twins, which therefore have to outlive this
    // array.
    const Case cases[] = {
        {"a save to a missing table",
         [&] { db_->ApplyUpdates("select * from T_NONE", fields, {insert}); },
         "无法保存修改：数据库中没有表 T_NONE。请检查数据库地址是否指向本系统的数据库，或用 "
         "velmora-demo 建立它的表。"},
        {"a save from a command without a table",
         [&] { db_->ApplyUpdates("select 1 as CODE", fields, {insert}); },
         "命令文字的 FROM 之后没有表名，无法保存修改。请把这条信息告诉管理员。"},
        {"a save of fields the table does not have",
         [&] {
             db_->ApplyUpdates("select * from T_MSG", {{"OTHER", TFieldType::ftString, 10}},
                               {{TUpdateRecord::Kind::Insert, {}, {std::string("A")}, {}}});
         },
         "无法保存修改：数据集中没有一个字段是表 T_MSG 的列。请把这条信息告诉管理员。"},
        {"a row changed meanwhile",
         [&] { db_->ApplyUpdates("select * from T_MSG", fields, {gone}); }, changed.c_str()},
        {"rows that cannot be told apart",
         [&] {
             db_->ApplyUpdates("select * from T_NOKEY", {{"A", TFieldType::ftString, 10}}, {twin});
         },
         twins.c_str()},
        {"two statements in one text", [&] { db_->Query("select 1; select 2"); },
         backend == "postgresql" ? nullptr : "一次只能执行一条语句：请去掉语句中间的分号。"},
        {"a transaction begun twice",
         [&] {
             db_->Begin();
             // The refused second Begin() leaves the first transaction open. It is rolled back
             // before the exception goes on to Refusal(), or the next case would start inside it.
             try {
                 db_->Begin();
             } catch (...) {
                 db_->Rollback();
                 throw;
             }
             db_->Rollback();
         },
         sqlite ? nullptr : "事务已经开始，不能再开始一个：请先提交或回滚当前的事务。"},
        {"a batch row of the wrong width",
         [&] {
             // The first row is complete and the second lacks a value. The query at the end of the
             // test finds T_MSG empty, so the good row must not stay behind either.
             db_->ExecuteBatch("insert into T_MSG (CODE, NAME) values (?, ?)",
                               {{std::string("B"), std::string("b")}, {std::string("C")}});
         },
         sqlite ? "语句有 2 个参数，却给了 1 个值。请把这条信息告诉管理员。"
                : "第 2 行有 1 个值，语句需要 2 个。请把这条信息告诉管理员。"},
    };
    for (const Case& c : cases) {
        const std::string refusal = Refusal(c.action);
        if (c.expected) {
            EXPECT_EQ(refusal, c.expected) << c.what;
        } else {
            EXPECT_NE(refusal, "(no refusal)") << c.what;
        }
        // No message may contain a quote followed by a plus sign. This is checked for the
        // databases' own words too, where the exact text isn't compared.
        EXPECT_EQ(refusal.find("'+"), std::string::npos) << c.what << ": " << refusal;
    }
    // Nothing of the refused saves and batches arrived.
    EXPECT_EQ(db_->Query("select CODE from T_MSG").Rows.size(), 0u);
}

// Makes the back end the last part of the test's name, as in RefusalsSayWhatToDo/sqlite, where the
// default would be a plain index.
std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionMessages,
                         ::testing::Values("sqlite", "postgresql", "odbc"), BackendName);

} // namespace
