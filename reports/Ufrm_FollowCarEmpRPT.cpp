/*
 * Gathers what the query panel holds into one statement, sends it and shows the rows in the grid.
 * FormCreate has to run before the first query, because it reads LoginSite, copies the employees
 * and opens cdsGroup. A click then runs btnQueryClick, which calls BuildQuerySql, which calls
 * FillMembers; if either of these stops early the statement stays empty and nothing is sent. The
 * list cdsGroup serves twice, once to fill the group combo and later to look up member codes, so
 * its current row moves with each query.
 */
#include "reports/Ufrm_FollowCarEmpRPT.h"

#include "contracts/Host.h"
#include "datamodules/pas_Func.h"
#include "datamodules/udm_GlobalData.h"
#include "framework/ModuleNames.h"
#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "framework/pas_FuncCommon.h"
#include "framework/pas_WindowParts.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "shell/WindowDispatch.h"

#include <initializer_list>

namespace {

// The initialiser runs for its side effect while the program loads; nothing reads the constant
// itself, hence maybe_unused.
[[maybe_unused]] const bool registered = RegisterWindowClass<TfrmFollowCarEmpRPT>();

// The employee lookups of this window show an ellipsis button.
TDBLookupComboboxEh* newEllipsisLookup(TComponent* owner, TWinControl* parent, const char* name,
                                       const char* nameField, int left, int top) {
    TDBLookupComboboxEh* combo = NewEmployeeLookup(owner, parent, name, nameField, left, top);
    combo->EditButton()->SetStyle(ebsEllipsisEh);
    combo->EditButton()->SetVisible(true);
    return combo;
}

TRadioButton* newRadio(TComponent* owner, TWinControl* parent, const char* name,
                       const std::string& caption, int left, int top) {
    auto* button = NewControl<TRadioButton>(owner, parent, name);
    button->SetCaption(caption);
    button->SetBounds(left, top, 80, 17);
    return button;
}

// The code of a group item "name(code)": the text between the first "(" and the first ")",
// positions counted from 1 and a missing character at 0, so that "name)" gives "name" and a
// ")" before the "(" gives nothing.
std::string GroupCodeOf(const std::string& item) {
    // For "ab(X1)" open is 2 and close is 5, so openPos is 3, closePos is 6 and length is 2;
    // substr(3, 2) then gives "X1". The 1-based position of "(" is also the 0-based index of the
    // character after it.
    const std::size_t open = item.find('(');
    const std::size_t close = item.find(')');
    const long openPos = open == std::string::npos ? 0 : static_cast<long>(open) + 1;
    const long closePos = close == std::string::npos ? 0 : static_cast<long>(close) + 1;
    const long length = closePos - openPos - 1;
    // The lengths are signed so that a missing or early ")" goes below zero: "ab(X" gives 0 - 3 -
    // 1 = -4. "ab()" gives 0. Both end here, before the cast to an unsigned length.
    if (length < 1) {
        return {};
    }
    return item.substr(static_cast<std::size_t>(openPos), static_cast<std::size_t>(length));
}

// Reads the current row of groups, so the caller positions it first. Codes already collected stay,
// and a code that stands in two groups is added twice.
void AppendMembers(TDataSet* groups, std::vector<std::string>& codes) {
    TStringList items;
    SplitString(items, groups->FieldByName("PERSONNEL")->AsString(), ";");
    codes.insert(codes.end(), items.begin(), items.end());
}

} // namespace

TfrmFollowCarEmpRPT::TfrmFollowCarEmpRPT(TComponent* owner) : Tfrm_BasicBoot(owner) {
    SetName("frmFollowCarEmpRPT");
    SetCaption("跟车组扫描统计");
    SetWidth(774);

    pnl1 = NewTopPanel(this, this, "pnl1", 121);
    pnl1->SetBevelInner(bvRaised);
    pnl1->SetBevelOuter(bvLowered);

    grp1 = NewGroupBox(this, pnl1, "grp1", "统计日期（31天以内）", 8, 14, 240, 100);
    rb1 = newRadio(this, grp1, "rb1", "按日统计", 48, 16);
    rb2 = newRadio(this, grp1, "rb2", "按月统计", 136, 16);
    lbl1 = NewLabel(this, grp1, "lbl1", "开始", 12, 44);
    dtpStartDate = NewDateTimeEdit(this, grp1, "dtpStartDate", 48, 40);
    lbl2 = NewLabel(this, grp1, "lbl2", "结束", 12, 72);
    dtpEndDate = NewDateTimeEdit(this, grp1, "dtpEndDate", 48, 68);
    // One of the two must start ticked: btnQueryClick looks at rb1 alone and takes its unticked
    // state as "by month".
    rb1->SetChecked(true);

    WorkPanel1 = NewWorkPanel(this, pnl1, 1, 1);

    lbl3 = NewLabel(this, pnl1, "lbl3", "跟车组", 264, 18);
    cbbGroup = NewControl<TComboBox>(this, pnl1, "cbbGroup");
    // This style lets the user type as well as pick, so FillMembers has to cope with a text that
    // is no item of the list.
    cbbGroup->SetStyle(csDropDown);
    cbbGroup->SetBounds(320, 14, 145, 21);

    lbl7 = NewLabel(this, pnl1, "lbl7", "司机", 480, 18);
    DBLookupComboboxEh2 =
        newEllipsisLookup(this, pnl1, "DBLookupComboboxEh2", "EMPLOYEE_NAME", 528, 14);
    DBLookupComboboxEh2->OnExit = [this](TObject* Sender) { DBLookupComboboxEh2Exit(Sender); };

    lbl4 = NewLabel(this, pnl1, "lbl4", "跟车员", 264, 50);
    DBLookupComboboxEh1 =
        newEllipsisLookup(this, pnl1, "DBLookupComboboxEh1", "EMPLOYEE_Name", 320, 46);
    DBLookupComboboxEh1->OnExit = [this](TObject* Sender) { DBLookupComboboxEh1Exit(Sender); };

    btnQuery = NewQueryButton(this, pnl1, "btnQuery", 660, 78);
    // The host clicks the button from its own command: an error of the query is shown by the
    // application's error display, as any handler's error, and the host goes on.
    btnQuery->OnClick = [this](TObject* Sender) { RunGuarded([&] { btnQueryClick(Sender); }); };

    Label3 = NewLabel(this, pnl1, "Label3", "网    点", 264, 82);
    cbbScan_site = NewSiteLookup(this, pnl1, "cbbScan_site", 320, 78);
    chk3 = NewCheckBox(this, pnl1, "chk3", "相似网点勾选", 480, 80, 110);

    int order = 0;
    for (TWinControl* control :
         std::initializer_list<TWinControl*>{grp1, WorkPanel1, cbbGroup, DBLookupComboboxEh2,
                                             DBLookupComboboxEh1, btnQuery, cbbScan_site, chk3}) {
        control->SetTabOrder(order++);
    }
    // Tab order counts within one parent, so the controls inside grp1 start again at 0. The dates
    // come before the radio buttons here although they were created after them.
    order = 0;
    for (TWinControl* control :
         std::initializer_list<TWinControl*>{dtpStartDate, dtpEndDate, rb1, rb2}) {
        control->SetTabOrder(order++);
    }

    cdsData = NewRemoteDataSet(this, "cdsData");
    cdsData->ReadOnly = true;
    // Two separate data sets feed the two lookups, so the Locate on cds1 in BuildQuerySql does not
    // move the row under the driver lookup.
    cdsEMP = new TClientDataSet(this);
    cdsEMP->SetName("cdsEMP");
    dsEMP = NewDataSource(this, "dsEMP", cdsEMP);
    cds1 = new TClientDataSet(this);
    cds1->SetName("cds1");
    ds1 = NewDataSource(this, "ds1", cds1);
    cdsGroup = NewRemoteDataSet(this, "cdsGroup");
    // The lookups were created before their data sources existed, so their lists are attached only
    // now.
    DBLookupComboboxEh2->SetListSource(dsEMP);
    DBLookupComboboxEh1->SetListSource(ds1);

    dtvw1 = NewDataView(this, this, "dtvw1", cdsData);
    dtvw1->Font()->SetName("宋体");
    dtvw1->Font()->SetSize(9);

    dtvw1->AddColumn("group_code", "组编号", 80);
    dtvw1->AddColumn("group_name", "组名称", 80);
    dtvw1->AddColumn("driver", "司机", 80);
    dtvw1->AddColumn("employee_name", "跟车员", 80);
    // A day comes as a date at midnight, which the grid shows as 2024-02-05; a month as the text
    // 2024-02.
    dtvw1->AddColumn("stat_date", "统计日期", 80);
    dtvw1->AddSumColumn("Send_piece", "发件确认|件数", 70, "发件总件数")
        ->SetDisplayFormat(kCountFormat);
    dtvw1->AddSumColumn("send_weight", "发件确认|重量", 70, "发件总重量")
        ->SetDisplayFormat(kWeightFormat);
    // The unit prices get a plain column without a footer sum, since adding prices up means
    // nothing; the amounts beside them are summed.
    dtvw1->AddColumn("send_money", "发件确认|单价", 70)->SetDisplayFormat(kMoneyFormat);
    dtvw1->AddSumColumn("send_Total", "发件确认|总金额", 70, "发件总金额")
        ->SetDisplayFormat(kMoneyFormat);
    dtvw1->AddSumColumn("come_piece", "到件|件数", 70, "到件总件数")
        ->SetDisplayFormat(kCountFormat);
    dtvw1->AddSumColumn("come_weight", "到件|重量", 70, "到件总重量")
        ->SetDisplayFormat(kWeightFormat);
    dtvw1->AddColumn("come_money", "到件|单价", 70)->SetDisplayFormat(kMoneyFormat);
    dtvw1->AddSumColumn("come_Total", "到件|总金额", 70, "到件总金额")
        ->SetDisplayFormat(kMoneyFormat);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

void TfrmFollowCarEmpRPT::FormCreate(TObject* Sender) {
    Tfrm_BasicBoot::FormCreate(Sender);
    GetGlobalValue("Site", LoginSite);
    cbbScan_site->SetListSource(dm_GlobalData->ds_site);
    PresetPreviousMonth(dtpStartDate, dtpEndDate);
    cdsEMP->SetData(GetGlobalCds(host::kLoginSiteEmployeeOwner)->Data());
    // cds1 takes its rows from cdsEMP, so cdsEMP must be filled first.
    cds1->SetData(cdsEMP->Data());
    LoadGroups();
}

// "全部", then every follow-car group of the site as "name(code)" in the order they came.
void TfrmFollowCarEmpRPT::LoadGroups() {
    cbbGroup->Items()->Clear();
    // "全部" goes in first so that index 0, selected at the end, means no restriction to one group.
    cbbGroup->Items()->Add(kAll);
    std::string site;
    GetGlobalValue("Site", site);
    OpenQuery(cdsGroup, BuildFollowCarGroupListSql(site));
    if (cdsGroup->RecordCount() > 0) {
        for (cdsGroup->First(); !cdsGroup->Eof(); cdsGroup->Next()) {
            // GroupCodeOf takes this text apart again when a query is built, so the two must
            // change together.
            cbbGroup->Items()->Add(cdsGroup->FieldByName("GROUP_NAME")->AsString() + "(" +
                                   cdsGroup->FieldByName("GROUP_CODE")->AsString() + ")");
        }
    }
    cbbGroup->SetItemIndex(0);
}

void TfrmFollowCarEmpRPT::FormShow(TObject* Sender) {
    (void)Sender;
    SetMainControls(dtvw1, cdsData, btnQuery, 0);
}

void TfrmFollowCarEmpRPT::DBLookupComboboxEh1Exit(TObject* Sender) {
    (void)Sender;
    ValidateLookupCombo(DBLookupComboboxEh1);
}

void TfrmFollowCarEmpRPT::DBLookupComboboxEh2Exit(TObject* Sender) {
    (void)Sender;
    ValidateLookupCombo(DBLookupComboboxEh2);
}

void TfrmFollowCarEmpRPT::btnQueryClick(TObject* Sender) {
    (void)Sender;
    TBusyCursor busy;
    // The lookup that had the focus validates itself on leaving, before anything is read.
    WorkPanel1->SetFocus();
    std::string sql;
    // BuildQuerySql runs while the old result is still open; if it throws, that result stays on
    // screen.
    BuildQuerySql(rb1->Checked() ? 1 : 2, sql);
    // Closing comes before the test for an empty statement, so a rejected period also removes the
    // old rows.
    cdsData->Close();
    if (!sql.empty()) {
        cdsData->CommandText = sql;
        cdsData->Open();
    }
}

bool TfrmFollowCarEmpRPT::FillMembers(const std::optional<std::string>& employeeCode,
                                      TFollowCarCriteria& criteria) {
    // A blank text is not "全部": it takes the first branch, yields no group code and ends in false.
    const std::string group = cbbGroup->Text();
    if (group != kAll) {
        criteria.GroupCode = GroupCodeOf(group);
        // A text that names no group of the list reports on nothing, rather than on the members
        // of whichever group the list happens to stand on.
        if (criteria.GroupCode.empty() || !cdsGroup->Active() ||
            !cdsGroup->Locate("GROUP_CODE", {criteria.GroupCode})) {
            return false;
        }
        // A chosen employee takes the place of the group's own member list. The optional tells
        // "none chosen" from "chosen but without a code": an empty code still makes a list of one
        // entry, so a statement is sent.
        if (employeeCode) {
            criteria.MemberCodes = {*employeeCode};
        } else {
            AppendMembers(cdsGroup, criteria.MemberCodes);
        }
        // False here means that the group's PERSONNEL gave no code at all.
        return !criteria.MemberCodes.empty();
    }
    // For "全部" there must be at least one group, even when an employee is chosen.
    if (!cdsGroup->Active() || cdsGroup->RecordCount() == 0) {
        return false;
    }
    if (employeeCode) {
        criteria.MemberCodes = {*employeeCode};
        return true;
    }
    // The walk leaves cdsGroup at its end; later uses reposition it with Locate or First.
    for (cdsGroup->First(); !cdsGroup->Eof(); cdsGroup->Next()) {
        AppendMembers(cdsGroup, criteria.MemberCodes);
    }
    return !criteria.MemberCodes.empty();
}

void TfrmFollowCarEmpRPT::BuildQuerySql(int Mode, std::string& Sql) {
    // Emptied first, so that each early return below tells the caller to send nothing.
    Sql.clear();
    // True means that the period was refused, not that it is valid.
    if (CheckDateRange(dtpStartDate->Text(), dtpEndDate->Text(), 31, true)) {
        return;
    }
    TFollowCarCriteria criteria;
    criteria.StartText = dtpStartDate->Text();
    criteria.EndText = dtpEndDate->Text();
    // A mode other than 2 counts as by day.
    criteria.Mode = Mode == 2 ? TFollowCarPeriodMode::ByMonth : TFollowCarPeriodMode::ByDay;
    GetGlobalValue("Site", criteria.LoginSite);

    const std::string employee = DBLookupComboboxEh1->Text();
    // With no name in the box EmployeeCode stays unset. A name that cds1 does not hold sets it to
    // an empty text instead, which FillMembers treats as a chosen employee.
    if (!employee.empty()) {
        // Two employees of one name: the first one's code.
        criteria.EmployeeCode = cds1->Locate("EMPLOYEE_NAME", {employee})
                                    ? cds1->FieldByName("EMPLOYEE_CODE")->AsString()
                                    : std::string();
    }
    if (!FillMembers(criteria.EmployeeCode, criteria)) {
        return;
    }
    // The driver is passed on by name, whereas the follow-car employee was turned into a code
    // above.
    criteria.Driver = DBLookupComboboxEh2->Text();
    if (chk3->Checked()) {
        std::string sameSites;
        // The similar sites are those of the login site, whatever cbbScan_site shows.
        GetSameSite(LoginSite, sameSites);
        criteria.SameSites = sameSites;
    }
    criteria.SiteText = cbbScan_site->Text();
    Sql = BuildFollowCarSql(criteria);
}
