/*
 * Supplies the panel, the group list and the query run for reports that add their own columns and
 * statement. The constructor only builds and wires the controls; FormCreate later fills them,
 * since the scope depends on the login site. On a click btnQueryClick checks the period, then the
 * group text, and only then calls the derived BuildQuerySql, which can obtain the panel's values
 * through Criteria. NamesNoGroup and Criteria both search cdsGroup, so the group list must be
 * loaded before them.
 */
#include "reports/Ufrm_GroupScanRPT.h"

#include "datamodules/pas_Func.h"
#include "datamodules/udm_GlobalData.h"
#include "framework/ModuleNames.h"
#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "framework/pas_FuncCommon.h"
#include "framework/pas_WindowParts.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"

namespace {} // namespace

// Adds no grid columns: the derived constructor runs after this one and puts its own columns
// first, then calls AddSendColumns.
Tfrm_GroupScanRPT::Tfrm_GroupScanRPT(TComponent* owner, const std::string& groupType)
    : Tfrm_BasicBoot(owner), groupType_(groupType) {
    pnl1 = NewTopPanel(this, this, "pnl1", 121);
    WorkPanel1 = NewWorkPanel(this, pnl1, 1, 1);

    grp1 = NewGroupBox(this, pnl1, "grp1", "操作日期（31天以内）", 8, 14, 232, 92);
    lbl1 = NewLabel(this, grp1, "lbl1", "开始", 12, 30);
    dtpStartDate = NewDateTimeEdit(this, grp1, "dtpStartDate", 48, 26);
    lbl2 = NewLabel(this, grp1, "lbl2", "结束", 12, 64);
    dtpEndDate = NewDateTimeEdit(this, grp1, "dtpEndDate", 48, 60);

    Label3 = NewLabel(this, pnl1, "Label3", "网    点", 256, 22);
    cbbScan_site = NewSiteLookup(this, pnl1, "cbbScan_site", 312, 18);
    chk3 = NewCheckBox(this, pnl1, "chk3", "相似网点勾选", 468, 20, 110);

    lbl3 = NewLabel(this, pnl1, "lbl3", groupType, 256, 52);
    cbbGroup = NewControl<TDBComboBoxEh>(this, pnl1, "cbbGroup");
    cbbGroup->SetStyle(csDropDown);
    cbbGroup->SetBounds(312, 48, 145, 21);

    lbl4 = NewLabel(this, pnl1, "lbl4", "扫描员", 256, 82);
    DBLookupComboboxEh1 =
        NewEmployeeLookup(this, pnl1, "DBLookupComboboxEh1", "EMPLOYEE_Name", 312, 78);
    DBLookupComboboxEh1->OnExit = [this](TObject* Sender) { DBLookupComboboxEh1Exit(Sender); };

    btnQuery = NewQueryButton(this, pnl1, "btnQuery", 612, 48);
    // The host clicks the button from its own command: an error of the query is shown by the
    // application's error display, as any handler's error, and the host goes on.
    btnQuery->OnClick = [this](TObject* Sender) { RunGuarded([&] { btnQueryClick(Sender); }); };

    cdsData = NewRemoteDataSet(this, "cdsData");
    cdsData->ReadOnly = true;
    cdsGroup = NewRemoteDataSet(this, "cdsGroup");

    dtvw1 = NewDataView(this, this, "dtvw1", cdsData);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

void Tfrm_GroupScanRPT::FormCreate(TObject* Sender) {
    Tfrm_BasicBoot::FormCreate(Sender);
    cbbScan_site->SetListSource(dm_GlobalData->ds_site);
    GetGlobalValue("Site", LoginSite);
    PresetPreviousMonth(dtpStartDate, dtpEndDate);
    DBLookupComboboxEh1->SetListSource(dm_GlobalData->ds_employee);
    cbbScan_site->SetText(LoginSite);
    // Only the central site can change the site box or see chk3. For another site the box stays on
    // LoginSite and the user has no way to tick the similar sites.
    const bool central = LoginSite == kCentralSite;
    cbbScan_site->SetEnabled(central);
    chk3->SetVisible(central);
    // Needs LoginSite, and has to come before the names are joined from cdsGroup below.
    LoadGroups();

    std::string names;
    JoinFieldValues(cdsGroup, "GROUP_NAME", "\r", names);
    // The carriage return separates the entries: with groups A and B the text is "全部\rA\rB", which
    // makes three items. Items and KeyItems get the same text, so that an entry's key equals what
    // it shows.
    const std::string items = std::string(kAll) + "\r" + names;
    cbbGroup->Items()->SetText(items);
    cbbGroup->KeyItems()->SetText(items);
    cbbGroup->SetItemIndex(0);
}

void Tfrm_GroupScanRPT::LoadGroups() {
    OpenQuery(cdsGroup, BuildGroupListSql(LoginSite, groupType_));
}

void Tfrm_GroupScanRPT::FormShow(TObject* Sender) {
    (void)Sender;
    SetMainControls(dtvw1, cdsData, btnQuery, 0);
}

void Tfrm_GroupScanRPT::DBLookupComboboxEh1Exit(TObject* Sender) {
    (void)Sender;
    ValidateLookupCombo(DBLookupComboboxEh1);
}

void Tfrm_GroupScanRPT::btnQueryClick(TObject* Sender) {
    (void)Sender;
    TBusyCursor busy;
    // The control that had the focus validates itself on leaving, before anything is read.
    WorkPanel1->SetFocus();
    // Returns before cdsData is touched, unlike the unknown group below, which closes it.
    if (CheckDateRange(dtpStartDate->Text(), dtpEndDate->Text(), 31, true)) {
        return;
    }
    // A typed name that is no group of the list (a typo, another site's group) has no members:
    // an empty result, not every group's scans under the name the box shows.
    if (NamesNoGroup()) {
        cdsData->Close();
        return;
    }
    OpenQuery(cdsData, BuildQuerySql());
}

bool Tfrm_GroupScanRPT::NamesNoGroup() const {
    const std::string group = cbbGroup->Text();
    // A blank box counts as no choice of group, just like "全部".
    if (group.empty() || group == kAll) {
        return false;
    }
    // Active is tested first, so Locate is not called on a closed list; with the list closed, a
    // typed name counts as unknown.
    return !cdsGroup->Active() || !cdsGroup->Locate("GROUP_NAME", {group});
}

TGroupScanCriteria Tfrm_GroupScanRPT::Criteria() const {
    TGroupScanCriteria criteria;
    // The texts are those CheckDateRange accepted; the builder quotes them anyway.
    criteria.StartDate = dtpStartDate->Text();
    criteria.EndDate = dtpEndDate->Text();
    criteria.Site = cbbScan_site->Text();
    // With a blank site there is nothing to widen, so the tick is ignored.
    if (!criteria.Site.empty() && chk3->Checked()) {
        GetSameSite(criteria.Site, criteria.SameSites);
    }
    const std::string group = cbbGroup->Text();
    // Locate also moves cdsGroup to the matching row, and CLASS_TYPE is then read from that row.
    // If it fails, name and shift both keep their initial values.
    if (group != kAll && cdsGroup->Active() && cdsGroup->Locate("GROUP_NAME", {group})) {
        criteria.GroupName = group;
        criteria.GroupShift = cdsGroup->FieldByName("CLASS_TYPE")->AsString();
    }
    criteria.Scanner = DBLookupComboboxEh1->Text();
    // Tells the statement builder whether this back end treats an empty text as null, as Oracle
    // does.
    criteria.OracleNulls = cdsData->EmptyTextIsNull();
    return criteria;
}

void Tfrm_GroupScanRPT::AddSendColumns() {
    dtvw1->AddSumColumn("send_count", "发件|件数", 80, "总件数", true)
        ->SetDisplayFormat(kCountFormat);
    // Shares its title with the count above but stays hidden, so the user sees one "件数" column
    // under "发件".
    TColumnEh* pieces = dtvw1->AddSumColumn("Send_piece", "发件|件数", 70, "发件总件数", false);
    pieces->SetVisible(false);
    pieces->SetDisplayFormat(kCountFormat);
    dtvw1->AddColumn("send_money", "发件|单价", 70)->SetDisplayFormat(kMoneyFormat);
    dtvw1->AddSumColumn("send_Total", "发件|总金额", 70, "发件总金额", false)
        ->SetDisplayFormat(kMoneyFormat);
}
