// The follow-car group report's window: its design and period, the criteria it hands the
// statement builder for each input, when it sends nothing, and the rows and footers it shows on
// the small network of FollowCarData.
#include "FollowCarData.h"
#include "ReportFixture.h"

#include "contracts/Host.h"
#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridModel.h"
#include "reports/Ufrm_FollowCarEmpRPT.h"
#include "shell/WindowDispatch.h"

#include <regex>

namespace {

// The name the window is opened by. The window itself is then called frmFollowCarEmpRPT, without
// the digits, as the first test checks.
const char* const kWindow = "frmFollowCarEmpRPT000";

// Gives each test the small network in the database and the helpers to open the window, run its
// query and read back what was sent and shown.
class FollowCarReportTest : public ReportTest {
protected:
    // The base set-up must come first, since the rows are written through the database member that
    // it leaves ready.
    void SetUp() override {
        ReportTest::SetUp();
        followcar::FillRows(*database);
    }

    // The tests call LoadAs or LoadOnServerDate before this, because the login site and the server
    // date shape the window as it opens. Most then assert that the result is not null.
    TfrmFollowCarEmpRPT* OpenReport() {
        return OpenWindow<TfrmFollowCarEmpRPT>(kFixtureConnection, kWindow);
    }

    // Clicks the hidden query button, as the host does.
    static void Query(TfrmFollowCarEmpRPT* w) { w->btnQuery->Click(); }

    // The report statements sent since the last call.
    std::vector<std::string> TakeReportStatements() {
        // Takes the whole list of sent statements and keeps those that name the arrival table, so
        // other statements sent since the last call are dropped as well. The search is
        // case-sensitive and relies on the table name standing in lower case in the report
        // statement.
        std::vector<std::string> found;
        for (const std::string& sql : TakeStatements()) {
            if (sql.find("tab_scan_come") != std::string::npos) {
                found.push_back(sql);
            }
        }
        return found;
    }

    // Copies the data set back into a packet so that RowsOf can read it like a raw result. It
    // moves the data set to its end.
    static std::vector<followcar::TRow> Shown(TfrmFollowCarEmpRPT* w) {
        TClientDataSet* data = w->cdsData;
        // A closed data set counts as no rows, so a query that sent nothing fails the comparison
        // and not the reading.
        if (!data->Active()) {
            return {};
        }
        TDataPacket packet;
        // The fields must be described before the rows are read, since RowsOf finds names and
        // types by the same positions as the values.
        for (int f = 0; f < data->FieldCount(); ++f) {
            packet.Fields.push_back({data->Fields(f)->FieldName(), data->Fields(f)->DataType(),
                                     data->Fields(f)->Size()});
        }
        for (data->First(); !data->Eof(); data->Next()) {
            // This is the packet's row of plain values. The comparable row is written
            // followcar::TRow throughout, to keep the two apart.
            TRow& row = packet.Rows.emplace_back();
            for (int f = 0; f < data->FieldCount(); ++f) {
                row.push_back(data->Fields(f)->Value());
            }
        }
        return followcar::RowsOf(packet);
    }

    // The members of the groups in the order the group list came.
    static std::vector<std::string> MembersInListOrder(TfrmFollowCarEmpRPT* w) {
        // The group select has no order by, so the order of the groups is taken from the window's
        // own data set. The members are fixed here: 0007 is left out of F03, and 0002 comes twice.
        // A code other than F01 and F02 counts as F03, so a new group in FillRows needs a branch
        // here.
        std::vector<std::string> codes;
        for (w->cdsGroup->First(); !w->cdsGroup->Eof(); w->cdsGroup->Next()) {
            const std::string code = w->cdsGroup->FieldByName("GROUP_CODE")->AsString();
            const std::vector<std::string> members =
                code == "F01"   ? std::vector<std::string>{"0001", "0002"}
                : code == "F02" ? std::vector<std::string>{"0002", "100", "0005"}
                                : std::vector<std::string>{"0003", "10"};
            codes.insert(codes.end(), members.begin(), members.end());
        }
        return codes;
    }
};

// Copies the entries so that a whole list, its order included, compares in one step.
std::vector<std::string> Items(TComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->Items()->Count(); ++i) {
        items.push_back(combo->Items()->Strings(i));
    }
    return items;
}

// The windowed children of parent in tab order, without their own children.
std::vector<TControl*> TabStops(TWinControl* parent) {
    std::vector<TControl*> controls = parent->TabOrderList();
    // The list also holds controls that lie deeper, such as the date boxes inside grp1 when pnl1
    // is asked. Keeping the direct children lets each container's order be checked by itself.
    std::erase_if(controls, [parent](TControl* c) { return c->Parent() != parent; });
    return controls;
}

TEST_F(FollowCarReportTest, OpensWithTheLoginSitesGroupsAndTheDesignedPanel) {
    LoadAs("甲站");
    TfrmFollowCarEmpRPT* w = OpenReport();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Name(), "frmFollowCarEmpRPT");
    EXPECT_EQ(w->Caption(), "跟车组扫描统计");
    EXPECT_EQ(w->LoginSite, "甲站");
    // The group list is the last statement sent on opening, hence back(). It asks for PERSONNEL
    // too, so the member codes are in the window before any query runs.
    EXPECT_EQ(TakeStatements().back(), "Select GROUP_CODE, GROUP_NAME, PERSONNEL from "
                                       "TAB_Employee_Group t  where t.OWNER_SITE='甲站' and "
                                       "t.GROUP_TYPE='跟车组'");
    // Built from the data set in the order it came, so the test holds for any order of groups. An
    // entry reads as name and code, for example 跟车一组(F01), and the window later finds the group by
    // that code.
    std::vector<std::string> expected{"全部"};
    for (w->cdsGroup->First(); !w->cdsGroup->Eof(); w->cdsGroup->Next()) {
        expected.push_back(w->cdsGroup->FieldByName("GROUP_NAME")->AsString() + "(" +
                           w->cdsGroup->FieldByName("GROUP_CODE")->AsString() + ")");
    }
    EXPECT_EQ(Items(w->cbbGroup), expected);
    // Four entries are 全部 and the three groups F01, F02 and F03. The size is checked apart because
    // the expected list comes from the window's own data and would follow it if a wrong group got
    // in.
    EXPECT_EQ(expected.size(), 4u) << "乙站's group and the scan group are not listed";
    EXPECT_EQ(w->cbbGroup->Text(), "全部");

    EXPECT_EQ(w->pnl1->Height(), 121);
    EXPECT_EQ(w->grp1->Caption(), "统计日期（31天以内）");
    EXPECT_TRUE(w->rb1->Checked());
    EXPECT_FALSE(w->rb2->Checked());
    EXPECT_EQ(w->rb2->Caption(), "按月统计");
    EXPECT_EQ(w->Label3->Caption(), "网    点");
    EXPECT_EQ(w->cbbScan_site->Text(), "");
    EXPECT_FALSE(w->chk3->Checked());
    EXPECT_EQ(w->lbl3->Caption(), "跟车组");
    EXPECT_EQ(w->lbl7->Caption(), "司机");
    EXPECT_EQ(w->lbl4->Caption(), "跟车员");
    EXPECT_FALSE(w->btnQuery->Visible());
    EXPECT_TRUE(w->cdsData->ReadOnly);
    EXPECT_EQ(w->cds1->RecordCount(), 4) << "the login site's employees";
    EXPECT_EQ(w->cdsEMP->RecordCount(), 4);
    // The numbers of the two boxes do not follow their places: DBLookupComboboxEh2 is the driver
    // and comes first in the tab order, DBLookupComboboxEh1 is the follow-car employee.
    EXPECT_EQ(w->DBLookupComboboxEh2->ListSource(), w->dsEMP);
    EXPECT_EQ(w->DBLookupComboboxEh1->ListSource(), w->ds1);
    EXPECT_EQ(
        TabStops(w->pnl1),
        (std::vector<TControl*>{w->grp1, w->WorkPanel1, w->cbbGroup, w->DBLookupComboboxEh2,
                                w->DBLookupComboboxEh1, w->btnQuery, w->cbbScan_site, w->chk3}));
    EXPECT_EQ(TabStops(w->grp1),
              (std::vector<TControl*>{w->dtpStartDate, w->dtpEndDate, w->rb1, w->rb2}));
    EXPECT_EQ(w->ActiveDataView(), w->dtvw1);
    EXPECT_EQ(w->MainDataSet(), w->cdsData);
    EXPECT_EQ(w->QueryButton(), w->btnQuery);

    struct Column {
        const char *Field, *Title;
        int Width;
        const char* Footer; // nullptr: no sum
    };
    // The order is the grid's, with sends before arrivals. In a title the part before "|" is the
    // heading shared by neighbouring columns. Prices have no footer, as a sum of prices would mean
    // nothing.
    const Column design[] = {
        {"group_code", "组编号", 80, "记录数"},
        {"group_name", "组名称", 80, nullptr},
        {"driver", "司机", 80, nullptr},
        {"employee_name", "跟车员", 80, nullptr},
        {"stat_date", "统计日期", 80, nullptr},
        {"Send_piece", "发件确认|件数", 70, "发件总件数"},
        {"send_weight", "发件确认|重量", 70, "发件总重量"},
        {"send_money", "发件确认|单价", 70, nullptr},
        {"send_Total", "发件确认|总金额", 70, "发件总金额"},
        {"come_piece", "到件|件数", 70, "到件总件数"},
        {"come_weight", "到件|重量", 70, "到件总重量"},
        {"come_money", "到件|单价", 70, nullptr},
        {"come_Total", "到件|总金额", 70, "到件总金额"},
    };
    ExpectColumns(w->dtvw1->DataViewGrid->Columns(), design,
                  [](const TColumnEh* column, const Column& d, int i) {
                      // A column with a sum has two footer rows: the caption in row 0 and the
                      // figure in row 1. The other columns have none.
                      EXPECT_EQ(column->Footers()->Count(), d.Footer ? 2 : 0) << i;
                      if (d.Footer) {
                          EXPECT_EQ(column->Footers()->Items(0)->Value(), d.Footer) << i;
                      }
                  });
}

class FollowCarReportPeriod : public FollowCarReportTest,
                              public ::testing::WithParamInterface<TPeriodCase> {};

// The server date must be set before the window opens, because the period is already filled in
// when it appears.
TEST_P(FollowCarReportPeriod, IsThePreviousMonthWithUnpaddedNumbers) {
    LoadOnServerDate(GetParam());
    ExpectPresetPeriod(OpenReport(), GetParam());
}

// 31 March has no such day in February, so the period must end on the month's own last day, the
// 29th in the leap year 2024. 15 January must go back over the turn of the year to December 2023.
INSTANTIATE_TEST_SUITE_P(
    ServerDates, FollowCarReportPeriod,
    ::testing::Values(TPeriodCase{2024, 3, 31, "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
                      TPeriodCase{2024, 1, 15, "2023-12-01 00:00:00", "2023-12-31 23:59:59"}));

// What the query panel holds and what the window must then hand the builder; a case without
// criteria sends no statement and leaves the grid empty.
struct InputCase {
    const char* Name;
    const char* Group;    // nullptr: as preset ("全部")
    const char* Employee; // the follow-car employee
    const char* Driver;
    const char* Site;
    // SameSites ticks chk3; ByMonth picks rb2 instead of rb1.
    bool SameSites, ByMonth;
    // Fills in what the inputs change; nullptr when nothing is sent.
    void (*Expect)(TFollowCarCriteria&);
};

// Lets GoogleTest name the failing case by its text instead of printing the bytes of the
// structure.
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.Name;
}

class FollowCarReportInputs : public FollowCarReportTest,
                              public ::testing::WithParamInterface<InputCase> {};

// The expected criteria go through the same BuildFollowCarSql as the window's, so equal statements
// show that the window read its inputs rightly. They do not show that the statement itself is
// right; the tests that compare rows do that.
TEST_P(FollowCarReportInputs, GiveTheBuilderTheirCriteria) {
    const InputCase& c = GetParam();
    LoadAs("甲站");
    TfrmFollowCarEmpRPT* w = OpenReport();
    ASSERT_NE(w, nullptr);
    // Each input is written out, the unused ones as empty text, so a case does not depend on what
    // the window presets.
    w->cbbGroup->SetText(c.Group ? c.Group : "全部");
    w->DBLookupComboboxEh1->SetText(c.Employee ? c.Employee : "");
    w->DBLookupComboboxEh2->SetText(c.Driver ? c.Driver : "");
    w->cbbScan_site->SetText(c.Site ? c.Site : "");
    w->chk3->SetChecked(c.SameSites);
    (c.ByMonth ? w->rb2 : w->rb1)->SetChecked(true);
    // Drops what was sent while the window opened.
    TakeStatements();
    Query(w);
    // The streamed part runs when the check fails, and then the list has an entry, so front() is
    // not called on an empty one.
    EXPECT_TRUE(host->App->Errors.empty()) << gbk::toUtf8(host->App->Errors.front());
    EXPECT_TRUE(host->App->Boxes.empty());
    const std::vector<std::string> sent = TakeReportStatements();
    // Without criteria, both must hold: no report statement went out, and the data set was not
    // opened.
    if (!c.Expect) {
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(w->cdsData->Active());
        return;
    }
    TFollowCarCriteria expected;
    expected.StartText = "2024-02-01 00:00:00";
    expected.EndText = "2024-02-29 23:59:59";
    expected.LoginSite = "甲站";
    // Starts from the members of all groups; the case then replaces what its inputs change. This
    // moves the cursor of cdsGroup, which is harmless here because the query has already run.
    expected.MemberCodes = MembersInListOrder(w);
    c.Expect(expected);
    ASSERT_EQ(sent.size(), 1u);
    // Both sides are turned into UTF-8 so that a difference can be read in the message.
    EXPECT_EQ(gbk::toUtf8(sent[0]), gbk::toUtf8(BuildFollowCarSql(expected)));
    EXPECT_TRUE(w->cdsData->Active());
}

// A case with an empty function expects the default criteria, while nullptr expects no statement
// at all. The last four are of the second kind: their group text has no code, has one that no
// group bears, or has parentheses in the name ahead of those around the code.
INSTANTIATE_TEST_SUITE_P(
    Panel, FollowCarReportInputs,
    ::testing::Values(
        InputCase{"every group by day", nullptr, nullptr, nullptr, nullptr, false, false,
                  [](TFollowCarCriteria&) {}},
        InputCase{"every group by month", nullptr, nullptr, nullptr, nullptr, false, true,
                  [](TFollowCarCriteria& c) { c.Mode = TFollowCarPeriodMode::ByMonth; }},
        InputCase{"one group", "跟车二组(F02)", nullptr, nullptr, nullptr, false, false,
                  [](TFollowCarCriteria& c) {
                      // The code comes from the parentheses after the name, and the members shrink
                      // to that group's list. 0005 stays in it although he is no employee.
                      c.GroupCode = "F02";
                      c.MemberCodes = {"0002", "100", "0005"};
                  }},
        InputCase{"a list without a final separator loses its last code", "跟车三组(F03)", nullptr,
                  nullptr, nullptr, false, false,
                  [](TFollowCarCriteria& c) {
                      c.GroupCode = "F03";
                      c.MemberCodes = {"0003", "10"};
                  }},
        InputCase{"one group and its member", "跟车一组(F01)", "李四", nullptr, nullptr, false,
                  false,
                  [](TFollowCarCriteria& c) {
                      // A chosen employee narrows the member list to his own code, and the
                      // criteria name him a second time in EmployeeCode.
                      c.GroupCode = "F01";
                      c.MemberCodes = {"0002"};
                      c.EmployeeCode = "0002";
                  }},
        InputCase{"an employee of every group", nullptr, "张三", nullptr, nullptr, false, false,
                  [](TFollowCarCriteria& c) {
                      c.MemberCodes = {"0001"};
                      c.EmployeeCode = "0001";
                  }},
        InputCase{"a driver", nullptr, nullptr, "司机甲", nullptr, false, false,
                  [](TFollowCarCriteria& c) { c.Driver = "司机甲"; }},
        InputCase{"similar sites and a site", nullptr, nullptr, nullptr, "乙站", true, false,
                  [](TFollowCarCriteria& c) {
                      // The ticked box gives a list of site names, already quoted and in
                      // parentheses. The site chosen in the box goes along beside it and does not
                      // replace it.
                      c.SameSites = "('甲站','甲二站')";
                      c.SiteText = "乙站";
                  }},
        InputCase{"quotes in the texts", nullptr, nullptr, "司'机", "奥'站", false, false,
                  [](TFollowCarCriteria& c) {
                      // The criteria carry the texts as typed, with the quote not doubled.
                      c.Driver = "司'机";
                      c.SiteText = "奥'站";
                  }},
        InputCase{"a typed group name", "夜班组", nullptr, nullptr, nullptr, false, false, nullptr},
        InputCase{"a group name without its code", "跟车一组", nullptr, nullptr, nullptr, false,
                  false, nullptr},
        InputCase{"a code that no group has", "跟车一组(F99)", "张三", nullptr, nullptr, false,
                  false, nullptr},
        InputCase{"a name holding parentheses", "跟车(二)组(F02)", nullptr, nullptr, nullptr, false,
                  false, nullptr}));

TEST_F(FollowCarReportTest, ShowsEachMembersDaysAndMonthsWithFooterSums) {
    LoadAs("甲站");
    TfrmFollowCarEmpRPT* w = OpenReport();
    ASSERT_NE(w, nullptr);
    // Forgets the cursors set while the window opened, so that the next check sees those of the
    // query alone.
    cursorsSeen.clear();
    Query(w);
    // The query sets the busy cursor once; the line below checks that the default one is back
    // afterwards.
    EXPECT_EQ(cursorsSeen, std::vector<int>{host::kBusyCursor});
    EXPECT_EQ(host->Scr->Cursor(), crDefault);
    EXPECT_EQ(Shown(w), followcar::ExpectedByDay());

    TDBGridEh* grid = w->dtvw1->DataViewGrid;
    // Takes a field name and a footer row, 0 for the caption and 1 for the figure, and finds the
    // column by its field so that moving a column does not break the checks.
    auto footer = [&](const char* field, int row) {
        return grid->FooterText(grid->Columns()->FindColumnByFieldName(field)->Index(), row);
    };
    // 李四 is counted under both his groups.
    EXPECT_EQ(footer("group_code", 1), "9");
    EXPECT_EQ(footer("come_piece", 0), "到件总件数");
    // The pieces are 2 + 2 + 1 + 1 + 1 + 1 + 1 = 9, by chance the same as the number of rows
    // above.
    EXPECT_EQ(footer("come_piece", 1), "9");
    EXPECT_EQ(footer("come_weight", 1), "35");
    // The amounts are 5.25 + 1 + 2 + 2.5 + 7 = 17.75. The rows of F02 add weight but no money, as
    // that group has no prices.
    EXPECT_EQ(footer("come_Total", 1), "17.75");
    EXPECT_EQ(footer("Send_piece", 1), "6");
    EXPECT_EQ(footer("send_weight", 1), "23.5");
    // 1.2 + 0.3 + 1.6 = 3.1, which must show its second decimal; the weight above, 6 + 1.5 + 8 + 8
    // = 23.5, must not.
    EXPECT_EQ(footer("send_Total", 1), "3.10") << "money with two decimals";
    // Cells too: money with two decimals, pieces whole, weights as stored.
    auto cell = [&](const char* field) {
        return grid->Model()
            ->CellText(0, grid->Columns()->FindColumnByFieldName(field)->Index())
            .toStdString();
    };
    // The form of the text is checked and not its value, so the test does not depend on which row
    // stands first.
    EXPECT_TRUE(std::regex_match(cell("come_money"), std::regex(R"(\d+\.\d\d)")))
        << cell("come_money");
    EXPECT_TRUE(std::regex_match(cell("come_Total"), std::regex(R"(\d+\.\d\d)")))
        << cell("come_Total");
    EXPECT_TRUE(std::regex_match(cell("come_piece"), std::regex(R"(\d+)"))) << cell("come_piece");

    // The second query runs in the same window, so its six rows must replace the nine daily ones
    // and not join them.
    w->rb2->SetChecked(true);
    Query(w);
    EXPECT_EQ(Shown(w), followcar::ExpectedByMonth());
    EXPECT_EQ(footer("group_code", 1), "6");
    EXPECT_EQ(footer("come_Total", 1), "17.75") << "the same amounts, by month";
}

TEST_F(FollowCarReportTest, SendsNothingWithoutMembers) {
    // A site without follow-car groups, its name with a quote.
    LoadAs("奥'站");
    TfrmFollowCarEmpRPT* w = OpenReport();
    ASSERT_NE(w, nullptr);
    // The quote in the site name must be doubled in the group select; left single, it would end
    // the text after 奥.
    EXPECT_NE(TakeStatements().back().find("t.OWNER_SITE='奥''站'"), std::string::npos);
    EXPECT_EQ(Items(w->cbbGroup), std::vector<std::string>{"全部"});
    // With no groups there are no member codes to ask for, so the click ends without a statement.
    Query(w);
    EXPECT_TRUE(TakeReportStatements().empty());
    EXPECT_FALSE(w->cdsData->Active());
    EXPECT_TRUE(host->App->Boxes.empty()) << "and says nothing";
}

TEST_F(FollowCarReportTest, GroupsWithoutMemberCodesSendNothing) {
    // Must run before the window opens, because the member lists are read together with the groups
    // at that moment.
    database->Execute("update TAB_EMPLOYEE_GROUP set PERSONNEL=null where GROUP_TYPE='跟车组'");
    LoadAs("甲站");
    TfrmFollowCarEmpRPT* w = OpenReport();
    ASSERT_NE(w, nullptr);
    TakeStatements();
    // Queries once for 全部 and once for a single group. Nothing is taken in between, so the check
    // below covers both clicks.
    Query(w);
    w->cbbGroup->SetText("跟车一组(F01)");
    Query(w);
    EXPECT_TRUE(TakeReportStatements().empty());
    EXPECT_FALSE(w->cdsData->Active());
}

TEST_F(FollowCarReportTest, ARejectedPeriodShowsItsMessageAndEmptiesTheGrid) {
    LoadAs("甲站");
    TfrmFollowCarEmpRPT* w = OpenReport();
    ASSERT_NE(w, nullptr);
    // A first good query fills the grid; otherwise the closed data set at the end would prove
    // nothing.
    Query(w);
    ASSERT_TRUE(w->cdsData->Active());
    TakeStatements();
    // From 1 January 00:00:00, 31 days reach to 1 February 00:00:00. The end lies one second
    // later, the smallest step over the limit.
    w->dtpStartDate->SetText("2024-1-01 00:00:00");
    w->dtpEndDate->SetText("2024-2-01 00:00:01");
    Query(w);
    // Looks at all statements and not just the report's: a rejected period must send nothing
    // whatever.
    EXPECT_TRUE(TakeStatements().empty());
    // Asserts the count first, since the next line reads the first box.
    ASSERT_EQ(host->App->Boxes.size(), 1u);
    EXPECT_EQ(host->App->Boxes[0].Text, "详细：结束日期不能超过开始日期\"31\"天！");
    EXPECT_FALSE(w->cdsData->Active());
    EXPECT_EQ(host->Scr->Cursor(), crDefault);
}

// The texts of both boxes are put right during the click and before the criteria are built from
// them, so a code may be typed for a name and an unknown name drops out.
TEST_F(FollowCarReportTest, AnEmployeeTextIsValidatedBeforeItIsRead) {
    LoadAs("甲站");
    TfrmFollowCarEmpRPT* w = OpenReport();
    ASSERT_NE(w, nullptr);
    // A typed code becomes the name; his rows under both his groups.
    TypeInto(w->DBLookupComboboxEh1, "0002");
    Query(w);
    EXPECT_EQ(w->DBLookupComboboxEh1->Text(), "李四");
    std::vector<followcar::TRow> expected = followcar::ExpectedByDay();
    // Leaves four of the nine daily rows: the 5th and the 6th of February under F01 and again
    // under F02.
    std::erase_if(expected, [](const followcar::TRow& r) { return r.Employee != "李四"; });
    EXPECT_EQ(Shown(w), expected);

    // A driver who is no employee is cleared, and the query runs without him.
    TypeInto(w->DBLookupComboboxEh2, "无名氏");
    TakeStatements();
    Query(w);
    EXPECT_EQ(w->DBLookupComboboxEh2->Text(), "");
    // Exactly one statement shows that the unknown driver did not stop the query.
    ASSERT_EQ(TakeReportStatements().size(), 1u);
    // The employee box still holds 李四, so with the driver cleared the rows are the same as before.
    EXPECT_EQ(Shown(w), expected);
}

TEST_F(FollowCarReportTest, AFailingStatementIsShownAndLeavesTheGridEmpty) {
    LoadAs("甲站");
    TfrmFollowCarEmpRPT* w = OpenReport();
    ASSERT_NE(w, nullptr);
    // The table goes after the window has opened, so the failure falls in the report statement,
    // which reads the send scans from it.
    database->Execute("drop table TAB_SCAN_OTHER");
    Query(w);
    // The failure must reach the application's error list and not leave the click as an exception,
    // which would end the test here.
    ASSERT_EQ(host->App->Errors.size(), 1u);
    EXPECT_NE(host->App->Errors[0].find("tab_scan_other"), std::string::npos)
        << gbk::toUtf8(host->App->Errors[0]);
    // After the failure the data set is closed and the cursor restored, so the window is not left
    // looking busy.
    EXPECT_FALSE(w->cdsData->Active());
    EXPECT_EQ(host->Scr->Cursor(), crDefault);
}

} // namespace
