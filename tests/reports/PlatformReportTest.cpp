// The platform group report: where it differs from the scan group report (its panel, its site
// check, its hidden scanner, its grid) and the statement and rows of its own.
#include "ReportFixture.h"

#include "framework/frame_DataView.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "reports/Ufrm_StaEmpRPT.h"

namespace {

// Opens the platform report's window and checks it from three sides: how its panel and grid are
// set up, which statement a query sends, and which rows come back. The statement tests compare
// with BuildStaEmpSql, whose exact text is pinned elsewhere, so they show only that the panel's
// inputs reach the right criteria. The row tests run on each back end and give literal results,
// sorted on both sides because the statement has no order by.
const char* const kPlatformReport = "frm_StaEmpRPT000";

// 甲站's rows of the fixture's month: each platform group's, and its night scans that no group
// takes.
const TReportRow kP01{"P01", "站台午班组", "午班", 0.5, 4, 5, 2.0};
const TReportRow kP02{"P02", "站台午班二组", "午班", 0.25, 3, 3, 0.75};
const TReportRow kP03{"P03", "站台全组", "全部", 2, 1, 1, 2};
const TReportRow kP04{"P04", "站台晚班组", "晚班", 1, 1, 1, 1};
const TReportRow kNightUnpriced{"空", "空", "晚班", 0, 1, 3, 0};

using PlatformReportTest = ReportTest;
// What the statement computes, the same on every back end.
using PlatformReportRows = ReportOnBackend;
INSTANTIATE_TEST_SUITE_P(Backends, PlatformReportRows, AllBackends(), BackendName);

TEST_F(PlatformReportTest, DiffersFromTheScanReportInPanelScannerAndGrid) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kPlatformReport);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "站台组扫描统计");
    EXPECT_EQ(w->pnl1->Height(), 111);
    EXPECT_EQ(w->Label3->Caption(), "扫描网点");
    EXPECT_EQ(w->lbl3->Caption(), "站台组");
    EXPECT_FALSE(w->DBLookupComboboxEh1->Visible());
    EXPECT_FALSE(w->lbl4->Visible());
    ASSERT_EQ(w->DBLookupComboboxEh1->DropDownBox.Columns.size(), 3u);
    EXPECT_EQ(w->DBLookupComboboxEh1->DropDownBox.Columns[2].FieldName, "OWNER_SITE");
    EXPECT_EQ(w->DBLookupComboboxEh1->DropDownBox.Columns[2].Title, "所属网点");
    EXPECT_EQ(w->cbbScan_site->Text(), "甲站");
    // A normal site cannot change the site, which is why the cases below that enter another one
    // log in at 广东中心.
    EXPECT_FALSE(w->cbbScan_site->Enabled());
    // The group list is the last statement sent while the window opens, so it is taken before
    // anything is queried.
    EXPECT_EQ(TakeStatements().back(), BuildGroupListSql("甲站", "站台组"));
    EXPECT_EQ(w->cbbGroup->Items()->Count(), 5) << "全部 and 甲站's four platform groups";

    std::vector<std::string> fields;
    // Field and title are joined in column order, so a moved column fails as well as a renamed
    // one. The part of a title before the bar is the heading shared by neighbouring columns.
    TDBGridColumnsEh* columns = w->dtvw1->DataViewGrid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        fields.push_back(columns->Items(i)->FieldName() + ":" +
                         columns->Items(i)->Title()->Caption());
    }
    EXPECT_EQ(fields,
              (std::vector<std::string>{"group_code:组编号", "group_name:组名称", "CLASSTYPE:班次",
                                        "send_count:发件|件数", "Send_piece:发件|件数",
                                        "send_money:发件|单价", "send_Total:发件|总金额"}));
    // Send_piece has the same title as send_count, 发件|件数; it stays in the column list but is
    // hidden.
    EXPECT_FALSE(columns->FindColumnByFieldName("Send_piece")->Visible());
}

TEST_P(PlatformReportRows, CreditsEachStationToTheGroupsOfItsShiftThatListIt) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kPlatformReport);
    ASSERT_NE(w, nullptr);
    Query(w);
    // 乙站 at midday is on two midday groups (the second has it in its third list column) and
    // counts in full in both; the group of every shift prices only the scan whose shift reads
    // 全部; no night group lists 乙站, so its night scan stays unpriced. The checked scan and the
    // one of March are left out; the scan without a piece count is one piece.
    EXPECT_EQ(Rows(w, "CLASSTYPE"), Sorted({kP01, kP02, kP03, kP04, kNightUnpriced}));
}

TEST_P(PlatformReportRows, AGroupOfEveryShiftKeepsTheScansOfItsStationsInEveryShift) {
    LoadAs("甲站");
    Tfrm_GroupScanRPT* w = Open(kPlatformReport);
    ASSERT_NE(w, nullptr);
    w->cbbGroup->SetText("站台全组");
    Query(w);
    EXPECT_EQ(Rows(w, "CLASSTYPE"), Sorted({kP01, kP02, kP03, kNightUnpriced}));
}

TEST_P(PlatformReportRows, AtTheCentralSiteAnUnknownSiteIsClearedAndEverySiteCounts) {
    LoadAs("广东中心");
    Tfrm_GroupScanRPT* w = Open(kPlatformReport);
    ASSERT_NE(w, nullptr);
    TypeInto(w->cbbScan_site, "火星站");
    Query(w);
    EXPECT_EQ(w->cbbScan_site->Text(), "");
    EXPECT_TRUE(host->App->Boxes.empty());
    EXPECT_EQ(Rows(w, "CLASSTYPE"), Sorted({
                                        kP01,
                                        kP02,
                                        kP03,
                                        kP04,
                                        {"P21", "欧'站台组", "晚班", 1, 1, 1, 1},
                                        {"空", "空", "午班", 0, 1, 1, 0},
                                        kNightUnpriced,
                                    }));

    // A site code typed there becomes the site's name.
    TypeInto(w->cbbScan_site, "002");
    Query(w);
    EXPECT_EQ(w->cbbScan_site->Text(), "乙站");
    EXPECT_EQ(Rows(w, "CLASSTYPE"), Sorted({{"空", "空", "午班", 0, 1, 1, 0}}));
}

} // namespace
