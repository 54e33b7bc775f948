// The wait hook of a running statement on every back end: a "no" stops the statement on the
// database, which leaves the connection as it was (same session, no transaction, nothing more
// sent); a statement begun from the hook is refused; short statements never call it. SQLite runs
// always; PostgreSQL when VELMORA_PG_URL names a throw-away database, ODBC when VELMORA_ODBC_URL
// names a data source on such a server.
#include "platform/data/RowStore.h"
#include "platform/data/Value.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <unistd.h>

using namespace db;

namespace {

const char* UrlOf(const char* variable) {
    const char* url = std::getenv(variable);
    return url && *url ? url : nullptr;
}

class WaitHookTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = std::filesystem::temp_directory_path() /
               ("velmora-waithook-" + std::to_string(::getpid()) + "-" +
                name.substr(0, name.find('/')) + "-" + GetParam());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        if (GetParam() != "sqlite") {
            const char* variable = GetParam() == "odbc" ? "VELMORA_ODBC_URL" : "VELMORA_PG_URL";
            if (!UrlOf(variable)) {
                GTEST_SKIP() << variable << " is not set";
            }
            db_ = OpenDatabase(UrlOf(variable));
        } else {
            db_ = OpenDatabase("sqlite:" + (dir_ / "test.db").string());
        }
    }

    void TearDown() override {
        ::unsetenv("VELMORA_SQL_LOG");
        db_.reset();
        std::filesystem::remove_all(dir_);
    }

    // A PostgreSQL server, directly or through its ODBC driver.
    bool Pg() const { return GetParam() != "sqlite"; }

    // Runs for many seconds unless stopped.
    std::string LongStatement() const {
        return Pg() ? "select pg_sleep(20)"
                    : "with recursive c(n) as (select 1 union all select n + 1 from c where n < "
                      "1000000000) select count(*) from c";
    }

    std::string One(const std::string& sql) {
        const TDataPacket p = db_->Query(sql);
        return ValueToText(p.Rows.at(0).at(0), p.Fields.at(0).DataType);
    }

    // The server session behind the connection; a transaction pooler hands each transaction
    // whichever server connection is free, so there it says nothing about ours.
    std::string Session() {
        const char* direct = std::getenv("VELMORA_PG_DIRECT_URL");
        const bool pooled = direct && *direct;
        return Pg() && !pooled ? One("select pg_backend_pid()") : std::string();
    }

    std::string LogText() const {
        std::ifstream in(dir_ / "sql.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
    std::shared_ptr<Database> db_;
};

TEST_P(WaitHookTest, ANoStopsTheStatementAndLeavesTheConnectionAsItWas) {
    const std::string session = Session();
    int waits = 0, ends = 0;
    db_->SetWaitHook({[&](std::chrono::steady_clock::duration elapsed) {
                          EXPECT_GE(elapsed, std::chrono::milliseconds(50));
                          return ++waits < 3;
                      },
                      [&] { ++ends; }});
    ::setenv("VELMORA_SQL_LOG", (dir_ / "sql.log").c_str(), 1);
    try {
        db_->Query(LongStatement());
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::Cancelled);
        EXPECT_EQ(gbk::toUtf8(e.Message).rfind("查询已取消", 0), 0u) << gbk::toUtf8(e.Message);
        EXPECT_EQ(e.Statement(), LongStatement());
    }
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(db_->Running());
    EXPECT_FALSE(db_->InTransaction());

    // The same session goes on, and the log holds the stopped statement, then the next one:
    // the cancel sent no statement of its own.
    EXPECT_EQ(One("select 7"), "7");
    ::unsetenv("VELMORA_SQL_LOG");
    EXPECT_EQ(Session(), session);
    const std::string log = LogText();
    const std::size_t stopped = log.find(LongStatement());
    ASSERT_NE(stopped, std::string::npos) << log;
    const std::size_t error = log.find("-- error: ", stopped);
    const std::size_t next = log.find("\n-- ", error + 1);
    ASSERT_NE(next, std::string::npos) << log;
    EXPECT_EQ(log.find("\n-- ", next + 1), std::string::npos) << log;
    EXPECT_NE(log.find("select 7", next), std::string::npos) << log;
    EXPECT_EQ(ends, 1); // short statements never reach the hook
}

// A dataset's straight read into its row store (where the back end has one) is a statement like
// any other: the hook is asked and a "no" stops it.
TEST_P(WaitHookTest, AStraightReadIntoARowStoreIsStoppedToo) {
    int waits = 0;
    db_->SetWaitHook({[&](std::chrono::steady_clock::duration) { return ++waits < 2; }, [] {}});
    std::vector<TFieldDef> fields;
    TRowStore rows;
    try {
        if (!db_->QueryInto(LongStatement(), fields, rows)) {
            GTEST_SKIP() << "this back end reads through packets only";
        }
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::Cancelled);
    }
    EXPECT_EQ(waits, 2);
    EXPECT_FALSE(db_->Running());
    EXPECT_EQ(One("select 7"), "7");
}

// A hook that lets the statement go on changes nothing of its result; a back end that reads the
// tables of the select list to type its columns does so inside the waited statement, unrefused.
TEST_P(WaitHookTest, AStatementTheHookLetsGoOnGivesItsRows) {
    db_->Execute("create temp table WAITED (A integer, B varchar(10))");
    db_->Execute("insert into WAITED values (4, 'x')");
    int waits = 0, ends = 0;
    db_->SetWaitHook(
        {[&](std::chrono::steady_clock::duration) { return ++waits > 0; }, [&] { ++ends; }});
    const std::string slow =
        Pg() ? "(select pg_catalog.pg_sleep(0.3)) s"
             : "(with recursive c(n) as (select 1 union all select n + 1 from c where n < "
               "3000000) select count(*) from c) s";
    ::setenv("VELMORA_SQL_LOG", (dir_ / "sql.log").c_str(), 1);
    const TDataPacket p = db_->Query("select W.A, W.B from WAITED W, " + slow);
    ::unsetenv("VELMORA_SQL_LOG");
    EXPECT_GE(waits, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(p.Rows.size(), 1u);
    EXPECT_EQ(ValueToText(p.Rows[0][0], p.Fields[0].DataType), "4");
    EXPECT_EQ(p.Fields[0].DataType, TFieldType::ftInteger);
    EXPECT_EQ(ValueToText(p.Rows[0][1], p.Fields[1].DataType), "x");
    EXPECT_FALSE(db_->Running());
    EXPECT_EQ(LogText().find("-- error"), std::string::npos) << LogText();
    if (GetParam() == "odbc") {
        EXPECT_NE(LogText().find("select * from WAITED where 1=2"), std::string::npos) << LogText();
    }
}

TEST_P(WaitHookTest, AStatementBegunFromTheHookIsRefusedAndTheWaitGoesOn) {
    std::string refusal;
    db_->SetWaitHook({[&](std::chrono::steady_clock::duration) {
                          try {
                              db_->Query("select 1");
                              refusal = "ran";
                          } catch (const DatabaseError& e) {
                              refusal = gbk::toUtf8(e.Message);
                              EXPECT_EQ(e.Kind(), DatabaseErrorKind::StatementRejected);
                          }
                          EXPECT_THROW(db_->Execute("create table T (A integer)"), DatabaseError);
                          EXPECT_TRUE(db_->Running());
                          return false;
                      },
                      {}});
    EXPECT_THROW(db_->Query(LongStatement()), DatabaseError);
    EXPECT_EQ(refusal, "另一条语句正在执行：请等它结束或取消后再试。");
    db_->SetWaitHook({});
    EXPECT_EQ(One("select 2"), "2");
}

TEST_P(WaitHookTest, AHookThatThrowsStopsTheStatement) {
    db_->SetWaitHook({[](std::chrono::steady_clock::duration) -> bool {
                          throw std::runtime_error("the window went away");
                      },
                      {}});
    try {
        db_->Execute(LongStatement());
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::Cancelled);
    }
    EXPECT_EQ(One("select 3"), "3");
}

TEST_P(WaitHookTest, AStoppedStatementInsideATransactionFailsLikeAnyOther) {
    db_->Execute("create temp table WAITED (A integer)");
    db_->Begin();
    db_->Execute("insert into WAITED values (1)");
    db_->SetWaitHook({[](std::chrono::steady_clock::duration) { return false; }, {}});
    EXPECT_THROW(db_->Query(LongStatement()), DatabaseError);
    db_->SetWaitHook({});
    db_->Rollback();
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_EQ(One("select count(*) from WAITED"), "0");
}

// A bulk load stopped by the hook sends none of its later rows and leaves none behind.
TEST_P(WaitHookTest, AStoppedBatchLeavesNoRows) {
    db_->Execute("create temp table WAITED (A integer)");
    const std::string slow =
        Pg() ? "pg_catalog.pg_sleep(0.3)"
             : "(with recursive c(n) as (select 1 union all select n + 1 from c where n < "
               "3000000) select count(*) from c)";
    int waits = 0;
    db_->SetWaitHook({[&](std::chrono::steady_clock::duration) { return ++waits < 2; }, {}});
    try {
        db_->ExecuteBatch(
            "insert into WAITED (A) select ? from " + slow,
            {{std::int64_t{1}}, {std::int64_t{2}}, {std::int64_t{3}}, {std::int64_t{4}}});
        ADD_FAILURE() << "the batch ran to its end";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::Cancelled) << gbk::toUtf8(e.Message);
    }
    EXPECT_EQ(waits, 2);
    db_->SetWaitHook({});
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_EQ(One("select count(*) from WAITED"), "0");
}

TEST_P(WaitHookTest, AServerThatIgnoresTheCancelIsGivenUpAndTheNextStatementReconnects) {
    if (!Pg()) {
        GTEST_SKIP() << "an embedded database cannot freeze";
    }
    // The backend of our own session, stopped: the cancel reaches it no more than the statement.
    const pid_t backend = std::stoi(Session());
    if (kill(backend, SIGSTOP) != 0) {
        GTEST_SKIP() << "the server's processes are out of reach (errno " << errno << ")";
    }
    db_->SetWaitHook({[](std::chrono::steady_clock::duration) { return false; }, {}});
    std::optional<DatabaseError> error;
    try {
        db_->Query("select 1");
    } catch (const DatabaseError& e) {
        error = e;
    }
    kill(backend, SIGCONT);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Kind(), DatabaseErrorKind::Cancelled);
    EXPECT_NE(error->Message.find("after the cancel"), std::string::npos) << error->Message;
    db_->SetWaitHook({});
    EXPECT_NE(Session(), std::to_string(backend));
    EXPECT_EQ(One("select nvl(null, 'x')"), "x");
}

std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Backends, WaitHookTest, ::testing::Values("sqlite", "postgresql", "odbc"),
                         BackendName);

} // namespace
