/*
 * Tests the module's shared routines one by one: splitting and joining text, component paths, date
 * ranges, site lists, lookup combos, tree checks and a simulated Ctrl+S. Pure text routines run on
 * plain tables of cases, while the others use the application, host window and datasets of
 * FrameworkTest. Results mostly come back through an output argument, which several tests fill
 * beforehand to show that it is replaced. Message boxes are read from app->Boxes, and side effects
 * such as cursor, focus and update counts are checked along with the results.
 */
#include "FrameworkTest.h"

#include "framework/frame_DataView.h"
#include "framework/pas_FuncCommon.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/WinApi.h"
#include "platform/ui/grid/DBGridEh.h"

#include <utility>
#include <vector>

namespace {

std::vector<std::string> items(const TStringList& list) {
    return list.Items();
}

// ---- SplitString ---------------------------------------------------------------------------

struct SplitCase {
    const char* text;
    const char* delimiter;
    std::vector<std::string> expected;
};

class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

// The list starts with an entry that must be gone afterwards, so SplitString replaces the content
// rather than appending to it.
TEST_P(SplitStringTest, TakesOnlyThePiecesADelimiterEnds) {
    const SplitCase& c = GetParam();
    TStringList list({"left over"});
    SplitString(list, c.text, c.delimiter);
    EXPECT_EQ(items(list), c.expected);
}

// Text behind the last delimiter is dropped: "a;;b" gives "a" and "", but no "b", and "abc" gives
// nothing. A delimiter may be longer than one character, and an empty one yields no pieces instead
// of looping.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStringTest,
    ::testing::Values(SplitCase{"a;b;", ";", {"a", "b"}}, SplitCase{"a;;b", ";", {"a", ""}},
                      SplitCase{"", ";", {}}, SplitCase{"abc", ";", {}}, SplitCase{";", ";", {""}},
                      SplitCase{"广州;深圳;", ";", {"广州", "深圳"}},
                      SplitCase{"a, b, c", ", ", {"a", "b"}}, SplitCase{"a;b;", "", {}}));

// ---- JoinFieldValues -----------------------------------------------------------------------

TClientDataSet* namesDataSet(TComponent* owner, const std::vector<std::string>& names) {
    // Owned by the component passed in, so callers do not delete it. With no names the dataset is
    // still open, only without rows.
    auto* ds = new TClientDataSet(owner);
    TDataPacket packet{{TextField("GROUP_NAME")}, {}};
    for (const std::string& n : names) {
        packet.Rows.push_back({n});
    }
    ds->SetPacket(std::move(packet));
    return ds;
}

class JoinFieldValuesTest : public FrameworkTest {};

TEST_F(JoinFieldValuesTest, JoinsEveryRecordAndPutsTheCursorBack) {
    struct Case {
        std::vector<std::string> names;
        const char* separator;
        const char* expected;
    };
    for (const Case& c : {Case{{"A", "B", "C"}, ";", "A;B;C"}, Case{{"扫描一组"}, "\r", "扫描一组"},
                          Case{{}, ";", ""}, Case{{"A", "B"}, "\r", "A\rB"}}) {
        TClientDataSet* ds = namesDataSet(main, c.names);
        if (!c.names.empty()) {
            // Starts on the last record: a join that began at the cursor would give "C" instead of
            // "A;B;C", and one that did not restore it would change RecNo. An empty dataset has no
            // record to move to.
            ds->Last();
        }
        const int recNo = ds->RecNo();
        std::string result = "stale";
        // The lower-case name finds GROUP_NAME, so field lookup ignores case.
        JoinFieldValues(ds, "group_name", c.separator, result);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(ds->RecNo(), recNo);
        // Controls disabled for the scan must be enabled again, or bound controls would stop
        // following the dataset.
        EXPECT_FALSE(ds->ControlsDisabled());
    }
}

TEST_F(JoinFieldValuesTest, AnUnknownFieldRaisesAndLeavesTheDataSetUsable) {
    TClientDataSet* ds = namesDataSet(main, {"A", "B", "C"});
    // The middle of three records, so a cursor left at either end after the exception would be
    // noticed.
    ds->SetRecNo(2);
    std::string result;
    EXPECT_THROW(JoinFieldValues(ds, "NO_SUCH_FIELD", ";", result), Exception);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());
}

// ---- GetComponentPath ----------------------------------------------------------------------

class ComponentPathTest : public FrameworkTest {};

// The path runs from the outermost named owner down to the component, with a dot after each name,
// the last one included.
TEST_F(ComponentPathTest, NamesTheOwnersUpToTheFirstUnnamedOne) {
    auto* form = new TForm(app.get());
    form->SetName("frm_GroupMgrEx");
    auto* view = new TDataView(form);
    view->SetName("dtvw1");
    std::string path = "stale";
    GetComponentPath(view->DataViewGrid, path);
    EXPECT_EQ(path, "frm_GroupMgrEx.dtvw1.DataViewGrid.");

    // The form still has its name, but the walk upwards stops at the unnamed view and never
    // reaches it. Only the grid's own name is left.
    view->SetName("");
    GetComponentPath(view->DataViewGrid, path);
    EXPECT_EQ(path, "DataViewGrid.");

    GetComponentPath(nullptr, path);
    EXPECT_EQ(path, "");
}

// ---- CheckDateRange ------------------------------------------------------------------------

struct DateCase {
    const char* start;
    const char* end;
    // The longest span allowed, in days; a span of exactly this length passes.
    int maxDays;
    // Also the value CheckDateRange returns: true means the range is refused, not that it is
    // valid.
    bool rejected;
    const char* text; // the box, when rejected
    const char* caption;
};

class CheckDateRangeTest : public FrameworkTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(CheckDateRangeTest, RejectsWithItsMessage) {
    const DateCase& c = GetParam();
    EXPECT_EQ(CheckDateRange(c.start, c.end, c.maxDays, true), c.rejected);
    if (c.rejected) {
        ASSERT_EQ(app->Boxes.size(), 1u);
        EXPECT_EQ(app->Boxes[0].Text, c.text);
        EXPECT_EQ(app->Boxes[0].Caption, c.caption);
        EXPECT_EQ(app->Boxes[0].Flags, MB_OK | MB_ICONWARNING);
    } else {
        EXPECT_TRUE(app->Boxes.empty());
    }
}

// The last argument only switches the message box; the verdict must not depend on it.
TEST_P(CheckDateRangeTest, GivesTheSameResultSilently) {
    const DateCase& c = GetParam();
    EXPECT_EQ(CheckDateRange(c.start, c.end, c.maxDays, false), c.rejected);
    EXPECT_TRUE(app->Boxes.empty());
}

const char* const kTooLong = "详细：结束日期不能超过开始日期\"31\"天！";
const char* const kReversed = "详细：结束日期不能比开始日期还早！";
const char* const kUnreadable = "详细：您所输入的日期时间错误！";

// The span is measured to the second, not by calendar day. From 2024-01-31 23:59:59, 31 days lead
// over the leap February to 2024-03-02 23:59:59, which passes, and one second later is refused.
// Equal times pass, and texts without a time are accepted. An unreadable or empty date has a
// caption of its own, unlike a range that is reversed or too long.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckDateRangeTest,
    ::testing::Values(
        DateCase{"2024-01-01 00:00:00", "2024-02-01 00:00:00", 31, false, "", ""},
        DateCase{"2024-01-01 00:00:00", "2024-02-01 00:00:01", 31, true, kTooLong, "日期时间错误"},
        DateCase{"2024-01-01 00:00:00", "2024-02-01 00:01:00", 31, true, kTooLong, "日期时间错误"},
        DateCase{"2024-01-31 23:59:59", "2024-03-02 23:59:59", 31, false, "", ""},
        DateCase{"2024-01-31 23:59:59", "2024-03-03 00:00:00", 31, true, kTooLong, "日期时间错误"},
        DateCase{"2024-01-01 00:00:01", "2024-01-01 00:00:00", 31, true, kReversed, "日期时间错误"},
        DateCase{"2024-01-01 08:00:00", "2024-01-01 08:00:00", 31, false, "", ""},
        DateCase{"2024-13-01 00:00:00", "2024-02-01 00:00:00", 31, true, kUnreadable,
                 "日期时间格式"},
        DateCase{"2024-01-01 00:00:00", "", 31, true, kUnreadable, "日期时间格式"},
        DateCase{"2024-02-01", "2024-01-01", 31, true, kReversed, "日期时间错误"},
        DateCase{"2024-01-01", "2024-01-02", 0, true, "详细：结束日期不能超过开始日期\"0\"天！",
                 "日期时间错误"},
        DateCase{"2000-01-01", "2024-01-01", 100000, false, "", ""}));

// ---- GetSameSite ---------------------------------------------------------------------------

class GetSameSiteTest : public FrameworkTest {
protected:
    // Three kinds of row: a stored group, a null group, and a group text that goes on after its
    // closing parenthesis. Tests call this themselves, because one of them needs a host without
    // AllSite.
    void PublishAllSite() {
        TDataPacket packet{{TextField("site_name"), TextField("same_site", 400)}, {}};
        packet.Rows = {
            {std::string("广州天河"), std::string("('广州天河','广州越秀','广州海珠')")},
            {std::string("O'Hare站"), TValue()},
            {std::string("深圳南山"), std::string("('深圳南山'); delete from tab_site --")},
        };
        main->AddDataSet("AllSite", std::move(packet));
    }
};

TEST_F(GetSameSiteTest, ExpandsASiteIntoItsGroupOrQuotesItAlone) {
    PublishAllSite();
    struct Case {
        const char* site;
        const char* expected;
    };
    // A site without a stored group, whether null or not found, becomes a list of itself with each
    // quote doubled: O'Hare站 gives ('O''Hare站'). The match is exact, so a trailing blank or quote
    // makes it another site, which is then quoted alone.
    for (const Case& c :
         {Case{"广州天河", "('广州天河','广州越秀','广州海珠')"}, Case{"O'Hare站", "('O''Hare站')"},
          Case{"不存在", "('不存在')"}, Case{"广州天河'", "('广州天河''')"},
          Case{"广州天河 ", "('广州天河 ')"}}) {
        std::string result;
        GetSameSite(c.site, result);
        EXPECT_EQ(result, c.expected) << c.site;
    }
}

TEST_F(GetSameSiteTest, RefusesAStoredListThatIsMoreThanQuotedNames) {
    PublishAllSite();
    std::string result;
    // Caught by hand instead of with EXPECT_THROW because the message has to name the site whose
    // row is wrong.
    try {
        GetSameSite("深圳南山", result);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("深圳南山"), std::string::npos) << e.Message;
    }
}

TEST_F(GetSameSiteTest, AHostWithoutTheDataSetRaisesTheBridgeError) {
    // PublishAllSite is not called here, so the host has no dataset of that name.
    std::string result;
    EXPECT_THROW(GetSameSite("广州天河", result), Exception);
}

// ---- ValidateLookupCombo -------------------------------------------------------------------

class ValidateLookupComboTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(app.get());
        form->SetName("frmCombo");
        form->SetFormStyle(fsMDIChild);
        employees = new TClientDataSet(form);
        employees->SetPacket({{TextField("EMPLOYEE_CODE"), TextField("EMPLOYEE_NAME")},
                              {{std::string("1001"), std::string("张三")},
                               {std::string("1002"), std::string("李四")},
                               {std::string("1003"), std::string("Smith")}}});
        list = new TDataSource(form);
        list->SetDataSet(employees);
        combo = new TDBLookupComboboxEh(form);
        combo->SetParent(form);
        combo->SetListSource(list);
        // Key and list field are both the name, so the combo holds a name as its value; the code
        // is reachable through IndexField alone.
        combo->KeyField = "EMPLOYEE_NAME";
        combo->ListField = "EMPLOYEE_NAME";
        combo->IndexField = "EMPLOYEE_CODE";
        other = new TEdit(form);
        other->SetParent(form);
        other->SetTop(40);
        // Comes last, when the controls exist: the tests move the focus, which needs an active
        // window.
        ShowAndActivate(form);
    }

    TForm* form = nullptr;
    TClientDataSet* employees = nullptr;
    TDataSource* list = nullptr;
    TDBLookupComboboxEh* combo = nullptr;
    TEdit* other = nullptr;
};

TEST_F(ValidateLookupComboTest, TurnsACodeIntoItsNameAndClearsAnythingElse) {
    struct Case {
        const char* typed;
        const char* expected;
        // Text that had to be cleared brings the focus back to the combo; accepted or empty text
        // leaves it where it was.
        bool keepsFocus;
    };
    for (const Case& c : {Case{"1002", "李四", false}, Case{"张三", "张三", false},
                          Case{"Smith", "Smith", false}, Case{"smith", "", true},
                          Case{"10", "", true}, Case{"王五", "", true}, Case{"", "", false}}) {
        // Moves the focus away first, so a combo focused afterwards was focused by the validation.
        other->SetFocus();
        combo->SetText(c.typed);
        ValidateLookupCombo(combo);
        EXPECT_EQ(combo->Text(), c.expected) << c.typed;
        EXPECT_EQ(combo->Focused(), c.keepsFocus) << c.typed;
    }
}

TEST_F(ValidateLookupComboTest, WithoutAListEveryTextIsCleared) {
    // 1001 is a valid code in the fixture's list, so only the missing list can be the reason for
    // clearing it.
    combo->SetListSource(nullptr);
    combo->SetText("1001");
    ValidateLookupCombo(combo);
    EXPECT_EQ(combo->Text(), "");
}

TEST_F(ValidateLookupComboTest, ABoundComboChecksOnlyWhileItsRowIsEdited) {
    auto* rows = new TClientDataSet(form);
    // This driver is not among the employees, so validating him would clear the text.
    rows->SetPacket({{TextField("DRIVER")}, {{std::string("旧司机")}}});
    auto* source = new TDataSource(form);
    source->SetDataSet(rows);
    combo->SetDataSource(source);
    combo->SetDataField("DRIVER");

    ValidateLookupCombo(combo); // browsing: the row's own value stays, matched or not
    EXPECT_EQ(combo->Text(), "旧司机");

    // From here the dataset is in edit state and the same combo is validated like an unbound one.
    rows->Edit();
    combo->SetText("1001");
    ValidateLookupCombo(combo);
    EXPECT_EQ(combo->Text(), "张三");
    combo->SetText("nobody");
    ValidateLookupCombo(combo);
    EXPECT_EQ(combo->Text(), "");
}

// ---- CheckTreeNodesInList ------------------------------------------------------------------

class CheckTreeNodesTest : public FrameworkTest {};

TEST_F(CheckTreeNodesTest, ChecksTheListedSitesButNoProvince) {
    auto* tree = new TfcTreeView(main);
    TfcTreeNodes* nodes = tree->Items();
    TfcTreeNode* province = nodes->AddChild(nullptr, "广州");
    // StringData tells provinces from sites. This province bears the same text as a listed site,
    // so a match by text alone would check it too.
    province->StringData = "省份";
    TfcTreeNode* site = nodes->AddChild(province, "广州");
    site->StringData = "站点";
    TfcTreeNode* upper = nodes->AddChild(province, "ABC");
    upper->StringData = "站点";
    TfcTreeNode* unlisted = nodes->AddChild(province, "深圳");
    unlisted->StringData = "站点";
    TfcTreeNode* premarked = nodes->AddChild(province, "东莞");
    premarked->StringData = "站点";
    premarked->SetChecked(true);

    TStringList list({"广州", "abc"});
    // The list's own setting decides the comparison: "abc" matches the node ABC now, but not in
    // the second run below.
    list.CaseSensitive = false; // as the group window's list
    CheckTreeNodesInList(list, tree);
    EXPECT_FALSE(province->Checked());
    EXPECT_TRUE(site->Checked());
    EXPECT_TRUE(upper->Checked());
    EXPECT_FALSE(unlisted->Checked());
    EXPECT_TRUE(premarked->Checked()); // never cleared
    // Every BeginUpdate needs its EndUpdate, or the tree would stay frozen.
    EXPECT_EQ(nodes->UpdateCount(), 0);

    // Unchecked by hand, since the routine only sets checks and would leave the one from the first
    // run.
    upper->SetChecked(false);
    list.CaseSensitive = true;
    CheckTreeNodesInList(list, tree);
    EXPECT_FALSE(upper->Checked());
}

// ---- SendCtrlS -----------------------------------------------------------------------------

class SendCtrlSTest : public FrameworkTest {};

TEST_F(SendCtrlSTest, TheFocusedControlReceivesCtrlS) {
    auto* form = new TForm(app.get());
    form->SetFormStyle(fsMDIChild);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    std::vector<std::pair<unsigned short, bool>> downs;
    edit->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState shift) {
        // Records each key with the Ctrl state that came with it, in order of arrival.
        downs.emplace_back(key, shift.Contains(ssCtrl));
    };
    ShowAndActivate(form);
    edit->SetFocus();

    SendCtrlS();
    ASSERT_FALSE(downs.empty());
    // Only the last key-down is compared, as Ctrl itself may arrive as a key before S.
    EXPECT_EQ(downs.back(), std::make_pair(static_cast<unsigned short>('S'), true));

    // Ctrl is up again: a later key comes without it.
    downs.clear();
    // If SendCtrlS left Ctrl pressed, this key would be recorded with true.
    keybd_event('A', 0, 0, 0);
    keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(downs.back(), std::make_pair(static_cast<unsigned short>('A'), false));
}

} // namespace
