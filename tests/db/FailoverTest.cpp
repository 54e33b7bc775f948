// A failover under a desk's connection: the address names a primary and its standby (several
// hosts, target_session_attrs=read-write); the primary dies and the standby is promoted while a
// save waits for its commit. After reconnecting, the desk reads the rows it saved and tells
// which it was: saved (the commit had reached the standby) or not saved (the changes stay with
// the caller); it never runs the save again. The next save goes to the new primary. Each test
// has servers of its own (scripts/pg-cluster, scripts/pg-scale), as a failover uses them up;
// skipped unless VELMORA_PG_URL is set (the machine has the servers).
#include "platform/data/Value.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace db;

namespace {

// Runs the command; its first line of output.
std::string Output(const std::string& command) {
    std::string line;
    if (FILE* out = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        if (fgets(buffer.data(), buffer.size(), out)) {
            line = buffer.data();
            line.erase(line.find_last_not_of("\r\n") + 1);
        }
        pclose(out);
    }
    return line;
}

// "127.0.0.1:5432" of postgresql://user@127.0.0.1:5432/db.
std::string HostPort(const std::string& url) {
    const std::size_t at = url.find('@') + 1;
    return url.substr(at, url.find('/', at) - at);
}

// A primary and its streaming standby of this test.
class ServerPair {
public:
    ServerPair() {
        char dir[] = "/tmp/velmora-failover.XXXXXX";
        if (!mkdtemp(dir)) {
            return;
        }
        dir_ = dir;
        primary_ = Output(std::string(VELMORA_PG_CLUSTER) + " start " + dir_);
        if (!primary_.empty()) {
            standby_ = Output(std::string(VELMORA_PG_SCALE) + " standby " + dir_);
        }
    }
    ~ServerPair() {
        if (!dir_.empty()) {
            Run(VELMORA_PG_SCALE, "stop");
            Run(VELMORA_PG_CLUSTER, "stop");
        }
    }
    ServerPair(const ServerPair&) = delete;
    ServerPair& operator=(const ServerPair&) = delete;

    bool Ready() const { return !standby_.empty(); }
    const std::string& StandbyUrl() const { return standby_; }
    // Both hosts, the one that takes writes wanted.
    std::string Url() const {
        return "postgresql://velmora@" + HostPort(primary_) + "," + HostPort(standby_) +
               "/velmora?target_session_attrs=read-write";
    }
    // The primary stopped at once (as a crash), the standby promoted to take its place.
    bool FailOver() const { return Run(VELMORA_PG_SCALE, "failover"); }

private:
    bool Run(const char* script, const char* what) const {
        return std::system(
                   (std::string(script) + " " + what + " " + dir_ + " >/dev/null").c_str()) == 0;
    }

    std::string dir_;
    std::string primary_;
    std::string standby_;
};

std::string One(Database& database, const std::string& sql) {
    const TDataPacket p = database.Query(sql);
    return ValueToText(p.Rows.at(0).at(0), p.Fields.at(0).DataType);
}

const std::vector<TFieldDef> kFields = {{"K", TFieldType::ftString, 10},
                                        {"V", TFieldType::ftString, 20}};
const char* const kCommand = "select K, V from T_FAIL";

TUpdateRecord Insert(const std::string& k, const std::string& v) {
    return {TUpdateRecord::Kind::Insert, {}, {k, v}, {}};
}

class FailoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* shared = std::getenv("VELMORA_PG_URL");
        if (!shared || !*shared) {
            GTEST_SKIP() << "VELMORA_PG_URL is not set";
        }
        ASSERT_TRUE(pair.Ready()) << "the primary and its standby start";
        database = OpenDatabase(pair.Url());
        database->Execute("create table T_FAIL (K varchar(10) primary key, V varchar(20))");
        database->SetNoticeHook([this](const std::string& note) { notes += note; });
    }

    // Until the standby has replayed what the primary has written so far.
    void AwaitStandby() {
        const std::string lsn =
            One(*database, "select pg_catalog.pg_current_wal_insert_lsn()::text");
        for (int i = 0; i < 200; ++i) {
            try {
                if (!standby) {
                    standby = OpenDatabase(pair.StandbyUrl());
                }
                if (One(*standby, "select (pg_catalog.pg_last_wal_replay_lsn() >= '" + lsn +
                                      "'::pg_lsn)::text") == "true") {
                    return;
                }
            } catch (const Exception&) {
                // not yet replayed the dialect the first connection installed
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the standby did not replay";
    }

    // The hook of the save: the servers fail over once its commit has waited a while.
    void FailOverDuringTheCommit() {
        database->SetWaitHook({[this](std::chrono::steady_clock::duration elapsed) {
                                   if (!failedOver && elapsed > std::chrono::milliseconds(300)) {
                                       failedOver = true;
                                       EXPECT_TRUE(pair.FailOver());
                                   }
                                   return true;
                               },
                               {}});
    }

    ServerPair pair;
    std::shared_ptr<Database> database;
    std::shared_ptr<Database> standby;
    std::string notes;
    bool failedOver = false;
};

TEST_F(FailoverTest, ACommitThatReachedTheStandbyIsToldAsSavedAndTheNextSaveGoesToTheNewPrimary) {
    // The commit is written and streamed, then waits for a synchronous standby that never
    // answers: the connection dies with the commit done but unconfirmed.
    database->Execute("alter system set synchronous_standby_names = 'nobody'");
    database->Query("select pg_catalog.pg_reload_conf()");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    database->Execute("set synchronous_commit = on");
    AwaitStandby();
    FailOverDuringTheCommit();
    ASSERT_NO_THROW(database->ApplyUpdates(kCommand, kFields, {Insert("B", "saved")}));
    ASSERT_TRUE(failedOver);
    EXPECT_EQ(gbk::toUtf8(notes), "保存时与数据库的连接断开；重新连接后核对，这次的修改已经保存，"
                                  "不必再保存。")
        << "told, not silent";
    EXPECT_EQ(One(*database, "select count(*) from T_FAIL where K = 'B'"), "1");
    EXPECT_EQ(One(*database, "select pg_catalog.pg_is_in_recovery()::text"), "false")
        << "on the promoted standby";

    database->ApplyUpdates(kCommand, kFields,
                           {{TUpdateRecord::Kind::Modify, {"B", "saved"}, {"B", "again"}, {}}});
    EXPECT_EQ(One(*database, "select V from T_FAIL where K = 'B'"), "again");
}

TEST_F(FailoverTest, ACommitLostWithThePrimaryIsToldAsNotSavedAndCanBeSavedAgain) {
    // A deferred trigger holds the commit before it is written.
    database->ExecuteScript(
        "create function slow_commit() returns trigger language plpgsql as "
        "$$ begin perform pg_catalog.pg_sleep(2); return null; end $$;"
        "create constraint trigger slow after insert on T_FAIL deferrable initially deferred "
        "for each row execute function slow_commit();");
    AwaitStandby();
    FailOverDuringTheCommit();
    std::optional<DatabaseError> error;
    try {
        database->ApplyUpdates(kCommand, kFields, {Insert("C", "lost")});
    } catch (const DatabaseError& e) {
        error = e;
    }
    ASSERT_TRUE(failedOver);
    ASSERT_TRUE(error) << "a save that did not happen is no success";
    EXPECT_EQ(error->Kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_EQ(
        gbk::toUtf8(error->Message)
            .rfind("保存时与数据库的连接断开；重新连接后核对，这次的修改没有保存，仍保留在窗口"
                   "中。请再保存一次。",
                   0),
        0u)
        << gbk::toUtf8(error->Message);
    EXPECT_EQ(One(*database, "select count(*) from T_FAIL where K = 'C'"), "0");

    database->ApplyUpdates(kCommand, kFields, {Insert("C", "lost")});
    EXPECT_EQ(One(*database, "select count(*) from T_FAIL where K = 'C'"), "1");
}

} // namespace
