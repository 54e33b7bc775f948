// What a statement says and does when the server, not the desk, ends it: a cancel asked for by
// someone else (an administrator's pg_cancel_backend) is told as a cancel, not as a timeout; a
// server restart ends every session, after which a read runs once more on a new one, while a
// save or a statement inside a transaction fails as it did. The restart is real, of a cluster of
// the test's own (scripts/pg-cluster), so that the shared test server stays up for the others.
// PostgreSQL and ODBC (its PostgreSQL driver); skipped unless VELMORA_PG_URL (and for ODBC
// VELMORA_ODBC_URL) name the test server.
#include "platform/data/Value.h"
#include "platform/db/Database.h"
#include "platform/db/Postgres.h"
#include "platform/text/Gbk.h"
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace db;

namespace {

const char* EnvUrl(const char* name) {
    const char* url = std::getenv(name);
    return url && *url ? url : nullptr;
}

// A cluster of this test process, started once for the suite.
class PrivateCluster {
public:
    static PrivateCluster& Get() {
        static PrivateCluster cluster;
        return cluster;
    }
    ~PrivateCluster() {
        if (!dir_.empty()) {
            Run("stop");
        }
    }
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    // postgresql://...; empty when it could not be started.
    const std::string& Url() const { return url_; }
    int Port() const { return std::stoi(url_.substr(url_.rfind(':') + 1)); }
    bool Restart() const { return Run("restart"); }

private:
    PrivateCluster() {
        char dir[] = "/tmp/velmora-restart.XXXXXX";
        if (!mkdtemp(dir)) {
            return;
        }
        dir_ = dir;
        const std::string command = std::string(VELMORA_PG_CLUSTER) + " start " + dir_;
        if (FILE* out = popen(command.c_str(), "r")) {
            std::array<char, 256> line{};
            if (fgets(line.data(), line.size(), out)) {
                url_ = line.data();
                url_.erase(url_.find_last_not_of("\r\n") + 1);
            }
            pclose(out);
        }
    }
    bool Run(const char* what) const {
        return std::system((std::string(VELMORA_PG_CLUSTER) + " " + what + " " + dir_).c_str()) ==
               0;
    }

    std::string dir_;
    std::string url_;
};

class ServerFaultTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!EnvUrl("VELMORA_PG_URL") || (Odbc() && !EnvUrl("VELMORA_ODBC_URL"))) {
            GTEST_SKIP() << "the test server is not set (VELMORA_PG_URL, VELMORA_ODBC_URL)";
        }
    }

    bool Odbc() const { return GetParam() == "odbc"; }

    // The back end of this test on the test server that scripts/test starts.
    std::shared_ptr<Database> OpenShared() const {
        return OpenDatabase(EnvUrl(Odbc() ? "VELMORA_ODBC_URL" : "VELMORA_PG_URL"));
    }

    // The back end on the test's own cluster, through the same driver as VELMORA_ODBC_URL.
    std::shared_ptr<Database> OpenPrivate() const {
        const PrivateCluster& cluster = PrivateCluster::Get();
        if (!Odbc()) {
            return OpenDatabase(cluster.Url());
        }
        return OpenDatabase("odbc:Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=" +
                            std::to_string(cluster.Port()) + ";Database=velmora;Username=velmora");
    }

    static std::string One(Database& database, const std::string& sql) {
        const TDataPacket p = database.Query(sql);
        return ValueToText(p.Rows.at(0).at(0), p.Fields.at(0).DataType);
    }

    // The error of the action, or nullopt when it did not fail.
    static std::optional<DatabaseError> FailureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const DatabaseError& e) {
            return e;
        }
        return std::nullopt;
    }
};

TEST_P(ServerFaultTest, AStatementCancelledOnTheServerSaysSoAndIsNoTimeout) {
    const std::shared_ptr<Database> database = OpenShared();
    const std::string pid = One(*database, "select pg_backend_pid()");
    auto running = std::async(std::launch::async, [&] {
        return FailureOf([&] { database->Query("select pg_sleep(20)"); });
    });
    // An administrator's session cancels it once it runs.
    const std::shared_ptr<Database> admin = OpenPostgres(EnvUrl("VELMORA_PG_URL"));
    const std::string active = "select count(1) from pg_stat_activity where pid = " + pid +
                               " and state = 'active' and query like '%pg_sleep(20)%'";
    for (int i = 0; i < 200 && One(*admin, active) == "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    admin->Query("select pg_cancel_backend(" + pid + ")");
    ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::optional<DatabaseError> e = running.get();
    ASSERT_TRUE(e) << "the statement ran to its end";
    EXPECT_EQ(e->Kind(), DatabaseErrorKind::Cancelled) << gbk::toUtf8(e->Message);
    const std::string message = gbk::toUtf8(e->Message);
    EXPECT_EQ(message.rfind("语句已被数据库服务器取消（例如管理员中止了它），没有完成。需要时请重新"
                            "执行；如果经常出现，请联系管理员。\n",
                            0),
              0u)
        << message;
    EXPECT_EQ(message.find("秒内没有"), std::string::npos) << message;
    EXPECT_EQ(One(*database, "select pg_backend_pid()"), pid); // the session goes on
}

TEST_P(ServerFaultTest, AfterARestartAReadRunsAgainAndASaveDoesNot) {
    PrivateCluster& cluster = PrivateCluster::Get();
    ASSERT_FALSE(cluster.Url().empty()) << "the test's own cluster did not start";
    const std::shared_ptr<Database> database = OpenPrivate();
    const std::string table = "t_restart_" + GetParam();
    database->Execute("create table " + table + " (code varchar(10) primary key)");
    const std::string before = One(*database, "select pg_backend_pid()");

    // A report's query: the first statement after the restart finds the session gone.
    ASSERT_TRUE(cluster.Restart());
    const TDataPacket report = database->Query("select count(1) as N, pg_backend_pid() as P from " +
                                               table + " where code like '%'");
    EXPECT_EQ(ValueToText(report.Rows.at(0).at(0), report.Fields.at(0).DataType), "0");
    EXPECT_NE(ValueToText(report.Rows.at(0).at(1), report.Fields.at(1).DataType), before);

    // A save is not repeated on its own: it fails, nothing is stored, and the next one works.
    const std::vector<TFieldDef> fields = {{"code", TFieldType::ftString, 10}};
    const std::vector<TUpdateRecord> save = {
        {TUpdateRecord::Kind::Insert, {}, {std::string("G01")}, {}}};
    ASSERT_TRUE(cluster.Restart());
    const std::optional<DatabaseError> saved =
        FailureOf([&] { database->ApplyUpdates("select * from " + table, fields, save); });
    ASSERT_TRUE(saved) << "the save went through a session that was gone";
    EXPECT_EQ(saved->Kind(), DatabaseErrorKind::ConnectionLost) << saved->Message;
    EXPECT_EQ(One(*database, "select count(1) from " + table), "0");
    database->ApplyUpdates("select * from " + table, fields, save);
    EXPECT_EQ(One(*database, "select count(1) from " + table), "1");

    // A read inside a transaction fails too: the transaction went with the session.
    database->Begin();
    ASSERT_TRUE(cluster.Restart());
    const std::optional<DatabaseError> inside = FailureOf([&] { database->Query("select 1"); });
    ASSERT_TRUE(inside) << "the transaction's read ran in a new session";
    EXPECT_EQ(inside->Kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_FALSE(database->InTransaction());
    EXPECT_EQ(One(*database, "select count(1) from " + table), "1");
}

std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerFaultTest, ::testing::Values("postgresql", "odbc"),
                         BackendName);

} // namespace
