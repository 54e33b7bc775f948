// What the follow-car statement computes on the small network of FollowCarData, on the back end
// this binary is built for (SQLite always; PostgreSQL on the server VELMORA_PG_URL names, through
// libpq, or through ODBC on the data source VELMORA_ODBC_URL names).
#include "FollowCarData.h"

#include "reports/FollowCarSql.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/schema/ScratchDatabase.h"

#include <gtest/gtest.h>

namespace {

using followcar::TRow;

class FollowCarRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        database_ = scratch::Open("followcar", why);
        if (!database_) {
            why_ = why;
            return;
        }
        database_->ExecuteScript(demo::SchemaScript(database_->Dialect()));
        followcar::FillRows(*database_);
    }
    static void TearDownTestSuite() { database_.reset(); }

    void SetUp() override {
        if (!database_) {
            GTEST_SKIP() << why_;
        }
    }

    static TFollowCarCriteria February() {
        TFollowCarCriteria c;
        c.StartText = "2024-2-01 00:00:00";
        c.EndText = "2024-2-29 23:59:59";
        c.LoginSite = "甲站";
        c.MemberCodes = followcar::AllMembers();
        return c;
    }

    static std::vector<TRow> Run(const TFollowCarCriteria& c) {
        return followcar::RowsOf(database_->Query(BuildFollowCarSql(c)));
    }

    static std::vector<TRow> Where(std::vector<TRow> rows, bool (*keep)(const TRow&)) {
        std::erase_if(rows, [&](const TRow& r) { return !keep(r); });
        return rows;
    }

    static std::shared_ptr<db::Database> database_;
    static std::string why_;
};

std::shared_ptr<db::Database> FollowCarRows::database_;
std::string FollowCarRows::why_;

TEST_F(FollowCarRows, ByDayCountEachBillsEarliestScanOnItsDay) {
    EXPECT_EQ(Run(February()), followcar::ExpectedByDay());
}

TEST_F(FollowCarRows, ByMonthSumTheDaysOfEachMember) {
    TFollowCarCriteria c = February();
    c.Mode = TFollowCarPeriodMode::ByMonth;
    EXPECT_EQ(Run(c), followcar::ExpectedByMonth());
}

TEST_F(FollowCarRows, AChosenEmployeeShowsUnderEveryGroupThatListsHim) {
    TFollowCarCriteria c = February();
    c.Mode = TFollowCarPeriodMode::ByMonth;
    c.MemberCodes = {"0002"};
    c.EmployeeCode = "0002";
    EXPECT_EQ(Run(c), Where(followcar::ExpectedByMonth(),
                            [](const TRow& r) { return r.Employee == "李四"; }));
    // 10 is a member of F03 alone: "100;" of F02 is another code.
    c.MemberCodes = {"10"};
    c.EmployeeCode = "10";
    EXPECT_EQ(Run(c), Where(followcar::ExpectedByMonth(),
                            [](const TRow& r) { return r.Employee == "十号"; }));
}

TEST_F(FollowCarRows, GroupAndDriverNarrowTheGroups) {
    TFollowCarCriteria c = February();
    c.Mode = TFollowCarPeriodMode::ByMonth;
    c.GroupCode = "F02";
    c.MemberCodes = {"0002", "100", "0005"};
    EXPECT_EQ(Run(c),
              Where(followcar::ExpectedByMonth(), [](const TRow& r) { return r.Code == "F02"; }));

    c = February();
    c.Mode = TFollowCarPeriodMode::ByMonth;
    c.Driver = "司机甲";
    EXPECT_EQ(Run(c), Where(followcar::ExpectedByMonth(),
                            [](const TRow& r) { return r.Driver == "司机甲"; }));
}

TEST_F(FollowCarRows, SiteConditionsApplyOnTopOfTheLoginSite) {
    TFollowCarCriteria c = February();
    c.Mode = TFollowCarPeriodMode::ByMonth;
    c.SameSites = "('甲站','甲二站')";
    c.SiteText = "甲站";
    EXPECT_EQ(Run(c), followcar::ExpectedByMonth());
    c.SiteText = "乙站";
    EXPECT_TRUE(Run(c).empty()) << "乙站's own follow-car group is not the login site's";
}

TEST_F(FollowCarRows, APeriodOfOneDayKeepsOnlyThatDaysEarliestScans) {
    // B02's later arrival on the 6th is not its earliest, so the 6th has only 李四's send
    // confirmation; S02's confirmation that day was not its first scan.
    TFollowCarCriteria c = February();
    c.StartText = "2024-2-06 00:00:00";
    c.EndText = "2024-2-06 23:59:59";
    EXPECT_EQ(Run(c), Where(followcar::ExpectedByDay(),
                            [](const TRow& r) { return r.Date == "2024-02-06"; }));
}

} // namespace
