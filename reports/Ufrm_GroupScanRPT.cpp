#include "reports/Ufrm_GroupScanRPT.h"

#include "contracts/Host.h"
#include "datamodules/pas_Func.h"
#include "datamodules/udm_GlobalData.h"
#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "framework/pas_FuncCommon.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"

namespace {

const char* const kCentralSite = "广东中心";
const char* const kAllGroups = "全部";

TLabel* newLabel(TComponent* owner, TWinControl* parent, const char* name,
                 const std::string& caption, int left, int top) {
    auto* label = new TLabel(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(left, top, label->Width(), label->Height());
    return label;
}

TDBDateTimeEditEh* newDateTimeEdit(TComponent* owner, TWinControl* parent, const char* name,
                                   int left, int top) {
    auto* edit = new TDBDateTimeEditEh(owner);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetKind(dtkDateTimeEh);
    edit->SetBounds(left, top, 170, 21);
    return edit;
}

TDBLookupComboboxEh* newLookup(TComponent* owner, TWinControl* parent, const char* name, int left,
                               int top) {
    auto* combo = new TDBLookupComboboxEh(owner);
    combo->SetName(name);
    combo->SetParent(parent);
    combo->SetStyle(csDropDownEh);
    combo->DropDownBox.AutoFitColWidths = false;
    combo->SetBounds(left, top, 145, 21);
    return combo;
}

TClientDataSetEx* newRemoteDataSet(TComponent* owner, const char* name) {
    auto* dataSet = new TClientDataSetEx(owner);
    dataSet->SetName(name);
    return dataSet;
}

// Close, set the command text, open: how every dataset of the window is loaded.
void openQuery(TClientDataSetEx* dataSet, const std::string& sql) {
    dataSet->Close();
    dataSet->CommandText = sql;
    dataSet->Open();
}

// The host's busy cursor for as long as the query runs, the default one afterwards, however the
// query ends.
class TBusyCursor {
public:
    TBusyCursor() {
        if (Screen) {
            Screen->SetCursor(host::kBusyCursor);
        }
    }
    ~TBusyCursor() {
        if (Screen) {
            Screen->SetCursor(crDefault);
        }
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

Tfrm_GroupScanRPT::Tfrm_GroupScanRPT(TComponent* owner, const std::string& groupType)
    : Tfrm_BasicBoot(owner), groupType_(groupType) {
    pnl1 = new TPanel(this);
    pnl1->SetName("pnl1");
    pnl1->SetParent(this);
    pnl1->SetAlign(alTop);
    pnl1->SetHeight(121);

    WorkPanel1 = new TWorkPanel(this);
    WorkPanel1->SetName("WorkPanel1");
    WorkPanel1->SetParent(pnl1);
    WorkPanel1->SetLeft(1);
    WorkPanel1->SetTop(1);

    grp1 = new TGroupBox(this);
    grp1->SetName("grp1");
    grp1->SetParent(pnl1);
    grp1->SetCaption("操作日期（31天以内）");
    grp1->SetBounds(8, 14, 232, 92);
    lbl1 = newLabel(this, grp1, "lbl1", "开始", 12, 30);
    dtpStartDate = newDateTimeEdit(this, grp1, "dtpStartDate", 48, 26);
    lbl2 = newLabel(this, grp1, "lbl2", "结束", 12, 64);
    dtpEndDate = newDateTimeEdit(this, grp1, "dtpEndDate", 48, 60);

    Label3 = newLabel(this, pnl1, "Label3", "网    点", 256, 22);
    cbbScan_site = newLookup(this, pnl1, "cbbScan_site", 312, 18);
    cbbScan_site->KeyField = "SITE_NAME";
    cbbScan_site->ListField = "SITE_NAME";
    cbbScan_site->IndexField = "site_code";
    cbbScan_site->DropDownBox.Columns = {{"SITE_CODE", "站点编号", 80},
                                         {"SITE_NAME", "站点名称", 120}};

    chk3 = new TCheckBox(this);
    chk3->SetName("chk3");
    chk3->SetParent(pnl1);
    chk3->SetCaption("相似网点勾选");
    chk3->SetBounds(468, 20, 110, 17);
    chk3->SetChecked(false);

    lbl3 = newLabel(this, pnl1, "lbl3", groupType, 256, 52);
    cbbGroup = new TDBComboBoxEh(this);
    cbbGroup->SetName("cbbGroup");
    cbbGroup->SetParent(pnl1);
    cbbGroup->SetStyle(csDropDown);
    cbbGroup->SetBounds(312, 48, 145, 21);

    lbl4 = newLabel(this, pnl1, "lbl4", "扫描员", 256, 82);
    DBLookupComboboxEh1 = newLookup(this, pnl1, "DBLookupComboboxEh1", 312, 78);
    DBLookupComboboxEh1->KeyField = "EMPLOYEE_Name";
    DBLookupComboboxEh1->ListField = "EMPLOYEE_Name";
    DBLookupComboboxEh1->IndexField = "EMPLOYEE_CODE";
    DBLookupComboboxEh1->DropDownBox.Columns = {{"EMPLOYEE_CODE", "员工编号", 100},
                                                {"EMPLOYEE_NAME", "员工姓名", 100}};
    DBLookupComboboxEh1->OnExit = [this](TObject* Sender) { DBLookupComboboxEh1Exit(Sender); };

    btnQuery = new TButton(this);
    btnQuery->SetName("btnQuery");
    btnQuery->SetParent(pnl1);
    btnQuery->SetCaption("查询");
    btnQuery->SetBounds(612, 48, 75, 25);
    btnQuery->SetVisible(false);
    // The host clicks the button from its own command: an error of the query is shown by the
    // application's error display, as any handler's error, and the host goes on.
    btnQuery->OnClick = [this](TObject* Sender) { RunGuarded([&] { btnQueryClick(Sender); }); };

    cdsData = newRemoteDataSet(this, "cdsData");
    cdsData->ReadOnly = true;
    cdsGroup = newRemoteDataSet(this, "cdsGroup");

    dtvw1 = new TDataView(this);
    dtvw1->SetName("dtvw1");
    dtvw1->SetParent(this);
    dtvw1->SetAlign(alClient);
    dtvw1->DS->SetDataSet(cdsData);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

TColumnEh* Tfrm_GroupScanRPT::AddColumn(const std::string& fieldName, const std::string& title,
                                        int width) {
    TColumnEh* column = dtvw1->DataViewGrid->Columns()->Add();
    column->SetFieldName(fieldName);
    column->Title()->SetCaption(title);
    column->SetWidth(width);
    return column;
}

TColumnEh* Tfrm_GroupScanRPT::AddSumColumn(const std::string& fieldName, const std::string& title,
                                           int width, const std::string& footerText, bool centred) {
    TColumnEh* column = AddColumn(fieldName, title, width);
    TColumnFooterEh* text = column->Footers()->Add();
    text->SetValueType(fvtStaticText);
    text->SetValue(footerText);
    TColumnFooterEh* sum = column->Footers()->Add();
    sum->SetValueType(fvtSum);
    if (centred) {
        text->SetAlignment(taCenter);
        sum->SetAlignment(taCenter);
    }
    return column;
}

void Tfrm_GroupScanRPT::FormCreate(TObject* Sender) {
    Tfrm_BasicBoot::FormCreate(Sender);
    cbbScan_site->SetListSource(dm_GlobalData->ds_site);
    GetGlobalValue("Site", LoginSite);
    PresetPeriod();
    DBLookupComboboxEh1->SetListSource(dm_GlobalData->ds_employee);
    cbbScan_site->SetText(LoginSite);
    const bool central = LoginSite == kCentralSite;
    cbbScan_site->SetEnabled(central);
    chk3->SetVisible(central);
    LoadGroups();

    std::string names;
    JoinFieldValues(cdsGroup, "GROUP_NAME", "\r", names);
    const std::string items = std::string(kAllGroups) + "\r" + names;
    cbbGroup->Items()->SetText(items);
    cbbGroup->KeyItems()->SetText(items);
    cbbGroup->SetItemIndex(0);
}

// The whole previous calendar month of the server's date, its numbers without leading zeros, as
// "2024-2-01 00:00:00" to "2024-2-29 23:59:59".
void Tfrm_GroupScanRPT::PresetPeriod() {
    const TDateTime month = IncMonth(DateOf(GetServerDateTime()), -1);
    int year = 0;
    int monthNumber = 0;
    int day = 0;
    DecodeDate(month, year, monthNumber, day);
    const std::string prefix = std::to_string(year) + "-" + std::to_string(monthNumber) + "-";
    dtpStartDate->SetText(prefix + "01 00:00:00");
    dtpEndDate->SetText(prefix + std::to_string(DaysInAMonth(year, monthNumber)) + " 23:59:59");
}

void Tfrm_GroupScanRPT::LoadGroups() {
    openQuery(cdsGroup, BuildGroupListSql(LoginSite, groupType_));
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
    if (CheckDateRange(dtpStartDate->Text(), dtpEndDate->Text(), 31, true)) {
        return;
    }
    openQuery(cdsData, BuildQuerySql());
}

TGroupScanCriteria Tfrm_GroupScanRPT::Criteria() const {
    TGroupScanCriteria criteria;
    // The texts are those CheckDateRange accepted; the builder quotes them anyway.
    criteria.StartDate = dtpStartDate->Text();
    criteria.EndDate = dtpEndDate->Text();
    criteria.Site = cbbScan_site->Text();
    if (!criteria.Site.empty() && chk3->Checked()) {
        GetSameSite(criteria.Site, criteria.SameSites);
    }
    const std::string group = cbbGroup->Text();
    if (group != kAllGroups && cdsGroup->Active() && cdsGroup->Locate("GROUP_NAME", {group})) {
        criteria.GroupName = group;
        criteria.GroupShift = cdsGroup->FieldByName("CLASS_TYPE")->AsString();
    }
    criteria.Scanner = DBLookupComboboxEh1->Text();
    return criteria;
}
