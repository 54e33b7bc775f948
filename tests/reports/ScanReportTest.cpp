// The scan group report: its scope per login site, its period, the statement it sends for each
// kind of input, and the rows that statement computes on the fixture.
#include "ReportFixture.h"

#include "contracts/Host.h"
#include "framework/frame_DataView.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "reports/Ufrm_ScanEmpRPT.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <algorithm>

namespace {

// Window name plus a three-character suffix, which OpenWindow cuts off to find the instance.
const char* const kScanReport = "frm_ScanEmpRPT000";

std::vector<std::string> Items(TDBComboBoxEh* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->Items()->Count(); ++i) {
        items.push_back(combo->Items()->Strings(i));
    }
    return items;
}

// 甲站's rows of the fixture's month: 张三 in both scan groups, 李四 in the first, 赵六 in none.
const TReportRow kG01Zhang{"G01", "扫描一组", "张三", 0.5, 3, 4, 1.5};
const TReportRow kG01Li{"G01", "扫描一组", "李四", 0.5, 2, 4, 1.0};
const TReportRow kG02Zhang{"G02", "扫描二组", "张三", 0.25, 3, 4, 0.75};
const TReportRow kZhaoUnpriced{"空", "空", "赵六", 0, 2, 2, 0};

using ScanReportTest = ReportTest;
// What the statement computes, the same on every back end.
using ScanReportRows = ReportOnBackend;
// Each test of this suite runs once per back end; a server that cannot be opened skips its run
// instead of failing it.
INSTANTIATE_TEST_SUITE_P(Backends, ScanReportRows, AllBackends(), BackendName);

TEST_F(ScanReportTest, ANormalSiteReportsOnItselfWithItsOwnScanGroups) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "扫描组扫描统计");
    EXPECT_EQ(w->LoginSite, "甲站");
    EXPECT_EQ(w->cbbScan_site->Text(), "甲站");
    EXPECT_FALSE(w->cbbScan_site->Enabled());
    EXPECT_FALSE(w->chk3->Visible());
    EXPECT_FALSE(w->btnQuery->Visible());
    // The group list is the last statement sent while the window opens, so the back of the log is
    // the one to compare.
    EXPECT_EQ(TakeStatements().back(), BuildGroupListSql("甲站", "扫描组"));
    // "全部", then the site's scan groups in the order the list came.
    std::vector<std::string> expected{"全部"};
    // The expected order is read from the window's own dataset, because the database's collation
    // decides how the names are sorted.
    for (w->cdsGroup->First(); !w->cdsGroup->Eof(); w->cdsGroup->Next()) {
        expected.push_back(w->cdsGroup->FieldByName("GROUP_NAME")->AsString());
    }
    EXPECT_EQ(Items(w->cbbGroup), expected);
    // Sorting leaves 全部 in front and makes the comparison independent of the back end's order. The
    // sort is by GBK bytes, which puts 扫描二组 before 扫描一组.
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(expected, (std::vector<std::string>{"全部", "扫描二组", "扫描一组", "晚班组"}));
    EXPECT_EQ(w->cbbGroup->ItemIndex(), 0);
    EXPECT_EQ(w->cbbGroup->Value(), "全部");
    // The host's search and query reach the window through what its show registered.
    EXPECT_EQ(w->ActiveDataView(), w->dtvw1);
    EXPECT_EQ(w->MainDataSet(), w->cdsData);
    EXPECT_EQ(w->QueryButton(), w->btnQuery);
}

TEST_F(ScanReportTest, TheCentralSiteChoosesAnySiteAndTheScanGroupsOfTheNetwork) {
    LoadAs("广东中心");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbbScan_site->Text(), "广东中心");
    EXPECT_TRUE(w->cbbScan_site->Enabled());
    EXPECT_TRUE(w->chk3->Visible());
    EXPECT_FALSE(w->chk3->Checked());
    const std::vector<std::string> items = Items(w->cbbGroup);
    // G01, G02, G03, G11 and G21 make five, and 全部 is the sixth.
    ASSERT_EQ(items.size(), 6u) << "全部 and the five scan groups, the platform groups left out";
    EXPECT_EQ(items.front(), "全部");
    // G01 at 甲站 and G11 at 乙站 carry the same name, and the list keeps both.
    EXPECT_EQ(std::count(items.begin(), items.end(), "扫描一组"), 2) << "one per site";
}

class ScanReportPeriod : public ReportTest, public ::testing::WithParamInterface<TPeriodCase> {};

// The window is opened on the case's server date and must preset the month before it, from its
// first second to its last.
TEST_P(ScanReportPeriod, IsTheWholePreviousMonthOfTheServerDate) {
    LoadOnServerDate(GetParam());
    ExpectPresetPeriod(Open(kScanReport), GetParam());
}

// 31 March has no counterpart in February, and 2024 is a leap year, so the period must end on the
// 29th. January has to step back into the previous year, and February 2023 ends on the 28th.
INSTANTIATE_TEST_SUITE_P(
    ServerDates, ScanReportPeriod,
    ::testing::Values(TPeriodCase{2024, 3, 31, "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
                      TPeriodCase{2024, 1, 15, "2023-12-01 00:00:00", "2023-12-31 23:59:59"},
                      TPeriodCase{2023, 3, 1, "2023-02-01 00:00:00", "2023-02-28 23:59:59"}));

TEST_P(ScanReportRows, PricesEachScannerThroughEveryGroupOfAllShiftsThatListsHim) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    Query(w);
    // 张三 is on both lists (the second group has him in its second column) with all three of
    // his counted scans: the checked one is left out, the one checked with 0 and the one without
    // a piece count (taken as 1 piece) are in, the one of March is not. 李四's scans of both
    // shifts are priced by the group of all shifts; the night group's own price applies to
    // nothing. 赵六 is on no list.
    EXPECT_EQ(Rows(w, "SCAN_MAN"), Sorted({kG01Zhang, kG01Li, kG02Zhang, kZhaoUnpriced}));
    // The footers sum the rows shown; the record count stands under the first field column.
    TDBGridEh* grid = w->dtvw1->DataViewGrid;
    const int count = grid->Columns()->FindColumnByFieldName("send_count")->Index();
    const int total = grid->Columns()->FindColumnByFieldName("send_Total")->Index();
    const int code = grid->Columns()->FindColumnByFieldName("group_code")->Index();
    EXPECT_EQ(grid->FooterText(count, 0), "总件数");
    EXPECT_EQ(grid->FooterText(count, 1), "10");
    EXPECT_EQ(grid->FooterText(total, 0), "发件总金额");
    EXPECT_EQ(grid->FooterText(total, 1), "3.25");
    EXPECT_EQ(grid->FooterText(code, 0), "记录数");
    EXPECT_EQ(grid->FooterText(code, 1), "4");
}

// Choosing the night group narrows the scans to its members and its shift, but the price still
// comes from the group of all shifts. Of 李四's two scans only the 晚班 one with 3 pieces remains, so
// the row shows G01, 1 scan and 1 × 0.5.
TEST_P(ScanReportRows, AGroupBoundToAShiftKeepsItsMembersScansOfThatShift) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    w->cbbGroup->SetText("晚班组");
    Query(w);
    EXPECT_EQ(Rows(w, "SCAN_MAN"), Sorted({{"G01", "扫描一组", "李四", 0.5, 1, 3, 0.5}}));
}

TEST_P(ScanReportRows, TheCentralSiteWithoutASiteTextCoversEverySite) {
    LoadAs("广东中心");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    w->cbbScan_site->SetText("");
    Query(w);
    // 张三's scan at 乙站 is priced by 乙站's groups, which do not list him; 欧'文's only group
    // works one shift and prices nothing.
    EXPECT_EQ(Rows(w, "SCAN_MAN"), Sorted({
                                       kG01Zhang,
                                       kG01Li,
                                       kG02Zhang,
                                       {"空", "空", "张三", 0, 1, 1, 0},
                                       {"空", "空", "欧'文", 0, 1, 1, 0},
                                       kZhaoUnpriced,
                                   }));
}

// Start and End are typed into the date edits; Text is the whole message the window must show for
// them.
struct RejectedPeriod {
    const char *Start, *End, *Text;
};

class ScanReportRejects : public ReportTest,
                          public ::testing::WithParamInterface<RejectedPeriod> {};

// A valid query runs first, so there is a result that the refused one could have destroyed.
TEST_P(ScanReportRejects, APeriodWithItsMessageAndKeepsThePreviousResult) {
    const RejectedPeriod c = GetParam();
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    Query(w);
    const std::vector<TReportRow> before = Rows(w, "SCAN_MAN");
    ASSERT_EQ(before.size(), 4u);
    // Clears the log of the opening and the first query; otherwise the check that nothing is sent
    // would see them.
    TakeStatements();

    w->dtpStartDate->SetText(c.Start);
    w->dtpEndDate->SetText(c.End);
    Query(w);
    EXPECT_TRUE(TakeStatements().empty()) << "nothing is sent";
    // Must stop the test on failure, because the next lines index the first box.
    ASSERT_EQ(host->App->Boxes.size(), 1u);
    EXPECT_EQ(host->App->Boxes[0].Text, c.Text);
    EXPECT_EQ(host->App->Boxes[0].Caption, "日期时间错误");
    EXPECT_EQ(host->App->Boxes[0].Flags, MB_OK | MB_ICONWARNING);
    // The refusal comes before the dataset is touched, so the old rows stay on screen.
    EXPECT_EQ(Rows(w, "SCAN_MAN"), before);
    EXPECT_EQ(host->Scr->Cursor(), crDefault);
}

// From 1 January to 1 February is exactly 31 days, so one extra second is too long. In the second
// case the end lies one second before the start.
INSTANTIATE_TEST_SUITE_P(
    Periods, ScanReportRejects,
    ::testing::Values(RejectedPeriod{"2024-01-01 00:00:00", "2024-02-01 00:00:01",
                                     "详细：结束日期不能超过开始日期\"31\"天！"},
                      RejectedPeriod{"2024-02-02 00:00:00", "2024-02-01 23:59:59",
                                     "详细：结束日期不能比开始日期还早！"}));

// The upper limit is inclusive: 30 January to 1 March 2024 is 2 + 29 = 31 days. The dates are
// typed without leading zeros, and the statement must carry them in the padded form.
TEST_F(ScanReportTest, ThirtyOneDaysAreAccepted) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    w->dtpStartDate->SetText("2024-1-30 00:00:00");
    w->dtpEndDate->SetText("2024-3-1 00:00:00");
    TakeStatements();
    Query(w);
    EXPECT_TRUE(host->App->Boxes.empty());
    EXPECT_EQ(TakeReportStatement(), BuildScanEmpSql({.StartDate = "2024-01-30 00:00:00",
                                                      .EndDate = "2024-03-01 00:00:00",
                                                      .Site = "甲站"}))
        << "the texts as the edits show them";
}

TEST_F(ScanReportTest, AScannerThatIsNoEmployeeIsClearedBeforeTheQueryReadsIt) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    TypeInto(w->DBLookupComboboxEh1, "无名氏");
    TakeStatements();
    Query(w);
    EXPECT_EQ(w->DBLookupComboboxEh1->Text(), "");
    EXPECT_EQ(
        TakeReportStatement(),
        BuildScanEmpSql({.StartDate = kFebruaryStart, .EndDate = kFebruaryEnd, .Site = "甲站"}));

    // A code typed there becomes the employee's name.
    TypeInto(w->DBLookupComboboxEh1, "0002");
    Query(w);
    EXPECT_EQ(w->DBLookupComboboxEh1->Text(), "李四");
    EXPECT_EQ(Rows(w, "SCAN_MAN"), Sorted({kG01Li}));
}

TEST_F(ScanReportTest, ShowsTheBusyCursorWhileTheStatementRuns) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    // Opening the window already ran queries that left entries, so the list is emptied to hold the
    // report's query alone.
    cursorsSeen.clear();
    Query(w);
    // Comparing the whole list also proves that the click sent exactly one query.
    EXPECT_EQ(cursorsSeen, std::vector<int>{host::kBusyCursor});
    EXPECT_EQ(host->Scr->Cursor(), crDefault);
}

// Runs on the default SQLite back end, whose wording of the error is checked below.
TEST_F(ScanReportTest, AFailingStatementIsShownAndLeavesTheGridEmpty) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    Query(w);
    ASSERT_TRUE(w->cdsData->Active());
    // Sent straight to the database, behind the module's back, so the next click meets a missing
    // table.
    database->Execute("drop table TAB_SCAN_SEND");
    Query(w);
    ASSERT_EQ(host->App->Errors.size(), 1u);
    EXPECT_NE(host->App->Errors[0].find("no such table: tab_scan_send"), std::string::npos)
        << gbk::toUtf8(host->App->Errors[0]);
    // Unlike a refused period, a failed statement does not keep the earlier rows: the dataset is
    // closed. The cursor must be back to normal on this path too.
    EXPECT_FALSE(w->cdsData->Active());
    EXPECT_EQ(host->Scr->Cursor(), crDefault);
}

// ExpectColumns reads Field, Title and Width by these names; Visible is checked by the function
// passed to it.
struct ColumnDesign {
    const char* Field;
    const char* Title;
    int Width;
    bool Visible;
};

TEST_F(ScanReportTest, HasTheDesignedGridAndQueryPanel) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pnl1->Height(), 121);
    EXPECT_EQ(w->grp1->Caption(), "操作日期（31天以内）");
    EXPECT_EQ(w->Label3->Caption(), "网    点");
    EXPECT_EQ(w->lbl3->Caption(), "扫描组");
    EXPECT_EQ(w->lbl4->Caption(), "扫描员");
    EXPECT_TRUE(w->DBLookupComboboxEh1->Visible());
    EXPECT_TRUE(w->cdsData->ReadOnly);

    // The order matters, since columns are compared by position. The scan and piece counts share
    // one title, and the piece column is the hidden one of the two.
    const ColumnDesign design[] = {
        {"", "", 64, false},
        {"group_code", "组编号", 80, true},
        {"group_name", "组名称", 80, true},
        {"SCAN_MAN", "扫描员", 80, true},
        {"send_count", "发件|件数", 80, true},
        {"Send_piece", "发件|件数", 70, false},
        {"send_money", "发件|单价", 70, true},
        {"send_Total", "发件|总金额", 70, true},
    };
    TDBGridColumnsEh* columns = w->dtvw1->DataViewGrid->Columns();
    ExpectColumns(columns, design, [](const TColumnEh* column, const ColumnDesign& d, int i) {
        EXPECT_EQ(column->Visible(), d.Visible) << i;
    });
    // A failed assertion inside ExpectColumns leaves only that function, so the count is asserted
    // again here to stop the test before columns are looked up.
    ASSERT_EQ(columns->Count(), static_cast<int>(std::size(design)));
    const TColumnEh* count = columns->FindColumnByFieldName("send_count");
    // Each summed column has two footer rows, a caption above and the sum below.
    ASSERT_EQ(count->Footers()->Count(), 2);
    EXPECT_EQ(count->Footers()->Items(0)->ValueType(), fvtStaticText);
    EXPECT_EQ(count->Footers()->Items(0)->Alignment(), taCenter);
    EXPECT_EQ(count->Footers()->Items(1)->ValueType(), fvtSum);
    EXPECT_EQ(count->Footers()->Items(1)->Alignment(), taCenter);
    const TColumnEh* pieces = columns->FindColumnByFieldName("Send_piece");
    ASSERT_EQ(pieces->Footers()->Count(), 2);
    EXPECT_EQ(pieces->Footers()->Items(0)->Value(), "发件总件数");
    EXPECT_EQ(pieces->Footers()->Items(1)->ValueType(), fvtSum);
}

} // namespace

// A window's close clears the instance variable only while it still holds that window: the
// release of an old window that comes after a new one was opened must not orphan the new one.
TEST_F(ScanReportTest, AClosingWindowLeavesANewerWindowInTheInstanceVariable) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kScanReport);
    ASSERT_NE(w, nullptr);
    // The address of the variable in which the module keeps this window's instance, so the test
    // can change it as a second opening would.
    Tfrm_Basic** instance = w->InstanceRef();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(*instance, w);
    // Any address other than the window's own will do. It must not stay in the variable after the
    // check, because this local goes away with the test.
    int newer = 0; // stands for the newer window; never dereferenced
    *instance = reinterpret_cast<Tfrm_Basic*>(&newer);
    // Turns null when the window is destroyed, which lets the test watch for the release without
    // touching a dangling pointer.
    QPointer<TForm> guard(w);
    w->Close();
    EXPECT_EQ(*instance, reinterpret_cast<Tfrm_Basic*>(&newer));
    *instance = nullptr;
    // The window is released after Close has returned, so events are processed until it is gone,
    // for at least 2 seconds (200 waits of 10 ms) before giving up.
    for (int i = 0; i < 200 && !guard.isNull(); ++i) {
        QTest::qWait(10);
    }
    EXPECT_TRUE(guard.isNull()) << "the closed window is released";
}

// A group text that names no group of the list (a typo, another site's group) has no members in
// either report: no statement goes out and the grid is empty, where the whole site's groups and
// their totals stood under the typed name before.
TEST_F(ScanReportTest, AGroupTextThatNamesNoGroupGivesAnEmptyResultInBothReports) {
    LoadAs("甲站");
    for (const TGroupReport* kind : {&kScanGroupReport, &kPlatformGroupReport}) {
        const char* report = kind->ExecName;
        Tfrm_GroupScanRPT* w = Open(report);
        ASSERT_NE(w, nullptr) << report;
        Query(w);
        EXPECT_TRUE(w->cdsData->Active()) << report;
        TakeStatements();
        w->cbbGroup->SetText("夜班组");
        Query(w);
        EXPECT_TRUE(TakeStatements().empty()) << report;
        EXPECT_FALSE(w->cdsData->Active()) << report;
        EXPECT_TRUE(host->App->Errors.empty()) << report;
        EXPECT_TRUE(host->App->Boxes.empty()) << report;
        w->Free();
    }
}
