#pragma once
// The scan and platform reports on a small database of their own (SQLite, or a schema on the
// tests' PostgreSQL server through either back end that reaches it): a few sites, scan and
// platform groups and a month of send scans chosen so that every rule of the statements shows in
// the counts (a scanner in two groups, one in none, a group bound to a shift, checked scans, a
// missing piece count, scans outside the period and at other sites). The module runs under the
// shell tests' host, which publishes the login site, the server's clock and the host datasets;
// statements are read back from the statement log, as the desk's users would read them.
#include "../shell/TestHost.h"
#include "platform/db/Database.h"
#include "platform/rtl/DateTime.h"
#include "reports/GroupScanSql.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class Tfrm_GroupScanRPT;

// The group a panel case chooses, as the fixture's groups of the report's kind name it.
enum class TGroupChoice { Preset, EveryShift, BoundToShift, Quoted };

// One of the two group reports: its window, its statement and its groups in the fixture.
struct TGroupReport {
    const char* Name; // as the tests' names carry it
    const char* ExecName;
    std::string (*Build)(const TGroupScanCriteria&);
    struct {
        const char *Name, *Shift;
    } Groups[4]; // by TGroupChoice; Preset chooses none
};
extern const TGroupReport kScanGroupReport, kPlatformGroupReport;

// What the query panel holds, and the criteria the window must then build its statement from
// (the statement's text for given criteria is pinned in GroupScanSqlTest).
struct TPanelCase {
    const char* Name;
    const char* LoginSite;
    const char* SiteText; // nullptr: as preset
    bool SameSites;
    TGroupChoice Group;
    const char* Scanner;         // nullptr: empty; the scan report alone shows the scanner
    TGroupScanCriteria Expected; // but the group; the period is set to the preset February 2024
};
void PrintTo(const TPanelCase& c, std::ostream* os);

// One result row of either report; Third is the scanner or the shift.
struct TReportRow {
    std::string Code, Name, Third;
    double Money = 0;
    double Count = 0, Pieces = 0, Total = 0;
    bool operator==(const TReportRow&) const = default;
    auto operator<=>(const TReportRow&) const = default;
};
void PrintTo(const TReportRow& row, std::ostream* os);
// Rows in the order Rows gives them.
std::vector<TReportRow> Sorted(std::vector<TReportRow> rows);

// The grid's columns, in order, have the design's field, title and width; check(column, design,
// index) adds what else the design says of a column.
template <class TColumns, class TDesign, std::size_t N, class TCheck>
void ExpectColumns(TColumns* columns, const TDesign (&design)[N], TCheck check) {
    ASSERT_EQ(columns->Count(), static_cast<int>(N));
    for (int i = 0; i < columns->Count(); ++i) {
        const auto* column = columns->Items(i);
        EXPECT_EQ(column->FieldName(), design[i].Field) << i;
        EXPECT_EQ(column->Title()->Caption(), design[i].Title) << i;
        EXPECT_EQ(column->Width(), design[i].Width) << i;
        check(column, design[i], i);
    }
}

// A server date and the period a report window presets for it.
struct TPeriodCase {
    int Year, Month, Day;
    const char *Start, *End;
};

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The back end the fixture's rows are on: "sqlite", "postgresql" or "odbc" (skipped when its
    // URL is not set).
    virtual std::string Backend() const { return "sqlite"; }

    // Publishes the host's data for that login site and server time, then loads the module.
    void LoadAs(const std::string& loginSite, TDateTime serverTime = EncodeDate(2024, 3, 15));
    // exec with the window name and suffix; the open window of that class.
    Tfrm_GroupScanRPT* Open(const std::string& execName);
    // exec with the window name and suffix on the host connection: no box, no error, and the
    // window of that name (nullptr and a failure without one), the host's window active.
    TForm* OpenWindow(const std::int32_t& connection, const std::string& execName);
    template <class TWindow>
    TWindow* OpenWindow(const std::int32_t& connection, const std::string& execName) {
        TForm* form = OpenWindow(connection, execName);
        auto* window = dynamic_cast<TWindow*>(form);
        EXPECT_TRUE(window || !form) << "the window is of another class";
        return window;
    }
    // Clicks the hidden query button, as the host does.
    void Query(Tfrm_GroupScanRPT* window);
    // Loads the module as 甲站 at 16:45 on the case's server date.
    void LoadOnServerDate(const TPeriodCase& c);
    // The period the window's date edits preset is the case's.
    template <class TWindow> static void ExpectPresetPeriod(TWindow* window, const TPeriodCase& c) {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->dtpStartDate->Text(), c.Start);
        EXPECT_EQ(window->dtpEndDate->Text(), c.End);
    }

    // The statements sent since the last call (GBK), in order.
    std::vector<std::string> TakeStatements();
    // The one statement that read the scan table since the last call; fails the test otherwise.
    std::string TakeReportStatement();
    // Opens the report as the case's login site, fills its panel and queries: the statement sent,
    // and the case's criteria with the report's group and the preset period. Fails the test on a
    // shown error.
    std::string QueryStatement(const TGroupReport& report, const TPanelCase& c);
    static TGroupScanCriteria ExpectedCriteria(const TGroupReport& report, const TPanelCase& c);
    // The rows of the window's result, sorted.
    static std::vector<TReportRow> Rows(Tfrm_GroupScanRPT* window, const char* thirdField);

    std::shared_ptr<db::Database> database;
    std::vector<int> cursorsSeen; // the screen's cursor whenever a statement was sent
    QTemporaryDir dir;
    std::unique_ptr<TTestHost> host;

private:
    std::string logPath_;
    std::size_t logRead_ = 0;
    bool loaded_ = false;
};

// Types into a control as a user does: it has the focus first, so leaving it checks the text.
template <class TControl> void TypeInto(TControl* control, const std::string& text) {
    control->SetFocus();
    QTest::qWait(0);
    control->SetText(text);
}

// The fixture on the back end of the test's parameter, for tests of the rows a statement gives.
class ReportOnBackend : public ReportTest, public ::testing::WithParamInterface<std::string> {
protected:
    std::string Backend() const override { return GetParam(); }
};
// sqlite, postgresql and odbc, each named as itself.
::testing::internal::ParamGenerator<std::string> AllBackends();
std::string BackendName(const ::testing::TestParamInfo<std::string>& info);

// The period the report windows preset when the server's date is in March 2024.
extern const char* const kFebruaryStart;
extern const char* const kFebruaryEnd;

// The host connection value under which ReportTest registers the fixture database, for tests
// that open windows other than the scan reports.
extern const std::int32_t kFixtureConnection;
