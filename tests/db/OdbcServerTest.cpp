// The ODBC back end on the server VELMORA_ODBC_URL reaches (the test PostgreSQL server through its
// ANSI driver), for what the shared suite does not show: GBK text in the statement's own text, a
// statement stopped at the time limit, and a connection lost and made again.
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include <cstdlib>
#include <gtest/gtest.h>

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
