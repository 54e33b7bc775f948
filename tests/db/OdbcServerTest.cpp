// The ODBC back end on the server VELMORA_ODBC_URL reaches (the test PostgreSQL server through its
// ANSI driver), for what the shared suite does not show: GBK text in the statement's own text, a
// statement stopped at the time limit, and a connection lost and made again.
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace db;

namespace {

class OdbcServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* url = std::getenv("VELMORA_ODBC_URL");
        if (!url || !*url) {
            GTEST_SKIP() << "VELMORA_ODBC_URL is not set";
        }
        url_ = url;
    }
    std::string url_;
};

TEST_F(OdbcServerTest, GbkLiteralsComeBackAsTheyWere) {
    const std::shared_ptr<Database> database = OpenDatabase(url_);
    EXPECT_EQ(database->Dialect(), "postgresql");
    // 中文, then a character whose second byte is a backslash (擻 is 94 5C) and one whose bytes
    // end in a quote's neighbour.
    const std::string text = "中文\x94\x5C\xFE\xFE";
    const TDataPacket p = database->Query("select '" + text + "' as V from dual");
    ASSERT_EQ(p.Rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(p.Rows[0][0]), text);
    EXPECT_EQ(p.Fields[0].Size, static_cast<int>(text.size()));
}

TEST_F(OdbcServerTest, AStatementPastTheTimeLimitIsStoppedAndTheConnectionGoesOn) {
    ::setenv("VELMORA_ODBC_TIMEOUT", "1", 1);
    const std::shared_ptr<Database> database = OpenDatabase(url_);
    ::unsetenv("VELMORA_ODBC_TIMEOUT");
    try {
        database->Query("select pg_sleep(5) from dual");
        FAIL() << "the statement was not stopped";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::Timeout) << e.Message;
        EXPECT_EQ(e.Message.rfind("数据库服务器在 1 秒内没有完成语句", 0), 0u) << e.Message;
    }
    EXPECT_EQ(database->Query("select 1 as N from dual").Rows.size(), 1u);
}

// The failure of what a thread runs; a wait that never ends fails the test instead of hanging it
// (the 30 s are only that guard, far beyond the time limits set here).
std::optional<DatabaseError> FailureWithin30s(const std::function<void()>& action,
                                              pid_t stopped = 0) {
    auto run = std::async(std::launch::async, [&]() -> std::optional<DatabaseError> {
        try {
            action();
        } catch (const DatabaseError& e) {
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
    return run.get();
}

// Batch mode has no wait hook: the time limit alone ends a statement on a frozen server (the
// backend of our own session, stopped, so that the shared cluster stays usable).
TEST_F(OdbcServerTest, AFrozenServerEndsAStatementWithoutAHookAndTheNextOneReconnects) {
    ::setenv("VELMORA_ODBC_TIMEOUT", "2", 1);
    const std::shared_ptr<Database> database = OpenDatabase(url_);
    ::unsetenv("VELMORA_ODBC_TIMEOUT");
    const auto pid = [&] {
        return std::get<std::int64_t>(
            database->Query("select pg_backend_pid() as P from dual").Rows.at(0).at(0));
    };
    const auto backend = static_cast<pid_t>(pid());
    if (kill(backend, SIGSTOP) != 0) {
        GTEST_SKIP() << "the server's processes are out of reach (errno " << errno << ")";
    }
    const std::optional<DatabaseError> e =
        FailureWithin30s([&] { database->Query("select 1 as N from dual"); }, backend);
    kill(backend, SIGCONT);
    ASSERT_TRUE(e) << "the statement did not fail";
    EXPECT_EQ(e->Kind(), DatabaseErrorKind::Timeout) << e->Message;
    EXPECT_EQ(e->Message.rfind("数据库服务器在 2 秒内没有应答：", 0), 0u) << e->Message;
    EXPECT_NE(e->Message.find("请稍后重试或联系管理员。"), std::string::npos) << e->Message;
    EXPECT_FALSE(database->InTransaction());
    EXPECT_NE(pid(), backend);
}

// A server that takes the connection and never answers: a listening socket nobody accepts from.
TEST_F(OdbcServerTest, AConnectionToAFrozenServerEndsWithinTheTimeLimit) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::setenv("VELMORA_ODBC_TIMEOUT", "2", 1);
    const auto start = std::chrono::steady_clock::now();
    try {
        OpenDatabase("odbc:Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=" +
                     std::to_string(ntohs(address.sin_port)) + ";Database=velmora");
        ADD_FAILURE() << "connected to a server that never answered";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message.rfind("无法连接数据库 ", 0), 0u) << e.Message;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    ::unsetenv("VELMORA_ODBC_TIMEOUT");
    close(listener);
    // The setting's 2 s, not the driver's 10 s of old (a bound, not a measurement of speed).
    EXPECT_LT(waited, std::chrono::seconds(6));
}

// A plain insert goes to PostgreSQL in groups of rows; every row arrives, whatever kinds of value
// a column mixes, and a row of the wrong width stops the whole batch and is named.
TEST_F(OdbcServerTest, ABatchOfManyRowsArrivesWholeOrNotAtAll) {
    const std::shared_ptr<Database> database = OpenDatabase(url_);
    database->Execute("create temporary table T_BATCH (A varchar(10), N numeric(12,2))");
    std::vector<TRow> rows;
    for (std::int64_t i = 0; i < 450; ++i) {
        const TValue n = i % 4 == 0   ? TValue{i}
                         : i % 4 == 1 ? TValue{i + 0.5}
                         : i % 4 == 2 ? TValue{std::to_string(i)}
                                      : TValue{};
        rows.push_back({"行" + std::to_string(i), n});
    }
    database->ExecuteBatch("insert into T_BATCH values (?, ?)", rows);
    const TDataPacket sums =
        database->Query("select count(1) as C, count(N) as K, sum(N) as S from T_BATCH");
    EXPECT_EQ(std::get<std::int64_t>(sums.Rows.at(0).at(0)), 450);
    EXPECT_EQ(std::get<std::int64_t>(sums.Rows.at(0).at(1)), 338);
    double expected = 0;
    for (int i = 0; i < 450; ++i) {
        expected += i % 4 == 3 ? 0 : i + (i % 4 == 1 ? 0.5 : 0);
    }
    EXPECT_DOUBLE_EQ(std::get<double>(sums.Rows.at(0).at(2)), expected);

    rows[300] = {"短"};
    try {
        database->ExecuteBatch("insert into T_BATCH values (?, ?)", rows);
        FAIL() << "a short row was taken";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("第 301 行有 1 个值，语句需要 2 个。"), std::string::npos)
            << e.Message;
    }
    EXPECT_EQ(database->Query("select count(1) as C from T_BATCH").Rows.at(0).at(0),
              TValue{std::int64_t{450}});
}

TEST_F(OdbcServerTest, ALostConnectionFailsOneStatementAndIsMadeAgain) {
    const std::shared_ptr<Database> database = OpenDatabase(url_);
    database->Begin();
    const TDataPacket pid = database->Query("select pg_backend_pid() as P from dual");
    OpenDatabase(url_)->Query("select pg_terminate_backend(" +
                              std::to_string(std::get<std::int64_t>(pid.Rows.at(0).at(0))) +
                              ") as T from dual");
    try {
        database->Query("select 1 as N from dual");
        FAIL() << "the statement ran on a connection that is gone";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Kind(), DatabaseErrorKind::ConnectionLost)
            << e.Message << " " << e.NativeCode();
    }
    EXPECT_FALSE(database->InTransaction()); // it went with the connection
    // Connected again, with the session prepared: dual and the dialect's functions are there.
    const TDataPacket again = database->Query("select nvl(null, 'x') as V from dual");
    EXPECT_EQ(std::get<std::string>(again.Rows.at(0).at(0)), "x");
}

} // namespace
