// A server that stops answering ends the statement within the timeout (VELMORA_PG_TIMEOUT)
// instead of hanging the desk, and the next statement reconnects. The frozen server is the
// backend of our own session, stopped with SIGSTOP, so the cluster stays usable for the others.
// Runs when VELMORA_PG_URL names a server on this machine (scripts/pg-cluster start gives one).
#include "platform/data/Value.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Postgres.h"
#include "platform/text/Gbk.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

std::string ServerUrl() {
    const char* url = std::getenv("VELMORA_PG_URL");
    return url ? url : "";
}

class PostgresTimeout : public ::testing::Test {
protected:
    void SetUp() override {
        if (ServerUrl().empty()) {
            GTEST_SKIP() << "VELMORA_PG_URL is not set";
        }
        setenv("VELMORA_PG_TIMEOUT", "2", 1);
        db = db::OpenPostgres(ServerUrl());
        unsetenv("VELMORA_PG_TIMEOUT");
    }

    std::string Text(const std::string& sql) {
        const TDataPacket p = db->Query(sql);
        return ValueToText(p.Rows.at(0).at(0), p.Fields.at(0).DataType);
    }

    // Runs the statement on a thread, so that a wait that never ends fails the test instead of
    // hanging it; the 30 s are only that guard, far beyond the 2 s timeout.
    db::DatabaseError FailureOf(const std::string& sql) {
        auto run = std::async(std::launch::async, [&]() -> std::optional<db::DatabaseError> {
            try {
                db->Query(sql);
            } catch (const db::DatabaseError& e) {
                return e;
            }
            return std::nullopt;
        });
        if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the statement still waits for the server";
            if (stopped > 0) {
                kill(stopped, SIGCONT); // the cluster outlives the test
            }
            std::abort(); // the thread holds the connection: nothing sound is left to do
        }
        std::optional<db::DatabaseError> error = run.get();
        if (!error) {
            ADD_FAILURE() << sql << " did not fail";
            return db::DatabaseError(db::DatabaseErrorKind::StatementRejected, "");
        }
        return *error;
    }

    std::shared_ptr<db::Database> db;
    pid_t stopped = 0;
};

TEST_F(PostgresTimeout, FrozenServerEndsTheStatementAndTheNextOneReconnects) {
    const pid_t backend = std::stoi(Text("select pg_backend_pid()"));
    if (kill(backend, SIGSTOP) != 0) {
        GTEST_SKIP() << "the server's processes are out of reach (errno " << errno << ")";
    }
    stopped = backend;
    const db::DatabaseError e = FailureOf("select 1");
    kill(backend, SIGCONT);
    stopped = 0;
    EXPECT_EQ(e.Kind(), db::DatabaseErrorKind::Timeout);
    const std::string message = gbk::toUtf8(e.Message);
    EXPECT_EQ(message.rfind("数据库服务器在 2 秒内没有应答：", 0), 0u) << message;
    EXPECT_NE(message.find("请稍后重试或联系管理员。"), std::string::npos) << message;
    EXPECT_NE(message.find("\nStatement: select 1"), std::string::npos) << message;
    EXPECT_EQ(e.Statement(), "select 1");

    EXPECT_FALSE(db->InTransaction());
    EXPECT_NE(Text("select pg_backend_pid()"), std::to_string(backend));
    EXPECT_EQ(Text("select nvl(null, 'x')"), "x"); // the new session has the dialect again
}

TEST_F(PostgresTimeout, TheServerStopsALongStatementAndTheSessionStays) {
    const std::string pid = Text("select pg_backend_pid()");
    db->Begin();
    const db::DatabaseError e = FailureOf("select pg_sleep(10)");
    EXPECT_EQ(e.Kind(), db::DatabaseErrorKind::Timeout);
    EXPECT_EQ(e.NativeCode(), "57014");
    const std::string message = gbk::toUtf8(e.Message);
    EXPECT_EQ(message.rfind("数据库服务器在 2 秒内没有完成语句", 0), 0u) << message;
    EXPECT_NE(message.find("statement timeout"), std::string::npos) << message;
    db->Rollback();
    EXPECT_EQ(Text("select pg_backend_pid()"), pid);
}

TEST(PostgresTimeoutSetting, AMalformedValueIsRefused) {
    if (ServerUrl().empty()) {
        GTEST_SKIP() << "VELMORA_PG_URL is not set";
    }
    for (const char* value : {"abc", "-1", "5s"}) {
        setenv("VELMORA_PG_TIMEOUT", value, 1);
        EXPECT_THROW(db::OpenPostgres(ServerUrl()), Exception) << value;
    }
    setenv("VELMORA_PG_TIMEOUT", "0", 1); // no limit
    EXPECT_NO_THROW(db::OpenPostgres(ServerUrl())->Query("select 1"));
    unsetenv("VELMORA_PG_TIMEOUT");
}

} // namespace
