// Reads on a hot standby (VELMORA_PG_STANDBY_URL, a standby of VELMORA_PG_URL whose
// max_standby_streaming_delay is 1 s): a read the standby cancels because it holds up the
// replay of the primary's changes runs once more; cancelled again, it fails with what to do.
#include "tests/support/Standby.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

std::string One(db::Database& database, const std::string& sql) {
    const TDataPacket p = database.Query(sql);
    const TValue& v = p.Rows.at(0).at(0);
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    if (const auto* n = std::get_if<std::int64_t>(&v)) {
        return std::to_string(*n);
    }
    return std::to_string(std::get<double>(v));
}

class StandbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string primary;
        std::string standby;
        if (!StandbyUrls(primary, standby)) {
            GTEST_SKIP() << "VELMORA_PG_URL and VELMORA_PG_STANDBY_URL are not set";
        }
        primary_ = db::OpenDatabase(primary);
        standby_ = OpenStandby(standby);
        table_ = "T_STANDBY_" + std::to_string(getpid());
        primary_->Execute("drop table if exists " + table_);
        primary_->Execute("create table " + table_ + " (N integer)");
        primary_->Execute("insert into " + table_ + " values (1), (2), (3)");
        ASSERT_TRUE(AwaitReplay(*standby_, CurrentLsn(*primary_)))
            << "the standby did not replay the table";
    }
    void TearDown() override {
        if (primary_ && !table_.empty()) {
            primary_->Execute("drop table if exists " + table_);
        }
    }

    // On the primary, from its own thread: an exclusive lock on the table at each of the
    // moments (from now), which the standby's replay must take in turn.
    std::thread LockAt(std::vector<std::chrono::milliseconds> moments) {
        return std::thread([this, moments] {
            const auto start = std::chrono::steady_clock::now();
            std::shared_ptr<db::Database> locker = db::OpenDatabase(std::getenv("VELMORA_PG_URL"));
            for (const auto moment : moments) {
                std::this_thread::sleep_until(start + moment);
                locker->ExecuteScript("begin; lock table " + table_ +
                                      " in access exclusive mode; commit;");
            }
        });
    }

    std::shared_ptr<db::Database> primary_;
    std::shared_ptr<db::Database> standby_;
    std::string table_;
};

TEST_F(StandbyTest, AReadCancelledForTheReplayRunsOnceMore) {
    // The read holds the table for 3 s; the lock's replay cancels it after 1 s, the second run
    // finds the lock gone.
    std::thread locker = LockAt({std::chrono::milliseconds(300)});
    std::string count;
    EXPECT_NO_THROW(
        count = One(*standby_, "select count(*) from " + table_ + ", pg_catalog.pg_sleep(3) as s"));
    locker.join();
    EXPECT_EQ(count, "3");
}

TEST_F(StandbyTest, AReadCancelledTwiceSaysWhatToDo) {
    // A lock every second: whenever the second run starts, a lock's replay cancels it 1 s later,
    // however late the first cancel came on a loaded machine.
    std::thread locker = LockAt({std::chrono::milliseconds(300), std::chrono::milliseconds(1300),
                                 std::chrono::milliseconds(2300), std::chrono::milliseconds(3300)});
    std::string message;
    try {
        standby_->Query("select count(*) from " + table_ + ", pg_catalog.pg_sleep(4) as s");
    } catch (const db::DatabaseError& e) {
        message = e.Message;
    }
    locker.join();
    const std::string says = gbk::fromUtf8("报表服务器（备用服务器）为了继续接收主服务器的修改，"
                                           "取消了这次查询，重试一次后仍被取消。请稍后重新查询");
    EXPECT_EQ(message.rfind(says, 0), 0u) << message;
    EXPECT_NE(message.find("conflict with recovery"), std::string::npos) << "the server's words";
}

} // namespace
