#include "reports/Ufrm_TotalReceive.h"

#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "framework/pas_FuncCommon.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "reports/TotalReceiveFill.h"
#include "reports/TotalReceiveSql.h"
#include "shell/WindowDispatch.h"

#include <vector>

namespace {

[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_TotalReceive>();

// Control factories and openQuery as the group reports have them.
TLabel* newLabel(TComponent* owner, TWinControl* parent, const char* name,
                 const std::string& caption, int left, int top) {
    auto* label = new TLabel(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(left, top, label->Width(), label->Height());
    return label;
}

TDBDateTimeEditEh* newDateEdit(TComponent* owner, TWinControl* parent, const char* name,
                               const std::string& format, int left, int top) {
    auto* edit = new TDBDateTimeEditEh(owner);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetKind(dtkDateEh);
    edit->SetEditFormat(format);
    edit->SetBounds(left, top, 121, 21);
    return edit;
}

TDBEditEh* newEdit(TComponent* owner, TWinControl* parent, const char* name, int left, int top) {
    auto* edit = new TDBEditEh(owner);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(left, top, 121, 21);
    return edit;
}

TClientDataSetEx* newRemoteDataSet(TComponent* owner, const char* name) {
    auto* dataSet = new TClientDataSetEx(owner);
    dataSet->SetName(name);
    return dataSet;
}

void openQuery(TClientDataSetEx* dataSet, const std::string& sql) {
    dataSet->Close();
    dataSet->CommandText = sql;
    dataSet->Open();
}

// The SUPERIOR_SITE values of a centre list, in the order the database returned them (only the
// first with firstOnly); the list is left on its first row.
std::vector<std::string> Centers(TClientDataSetEx* list, bool firstOnly) {
    std::vector<std::string> centers;
    TField* field = list->FieldByName("SUPERIOR_SITE");
    for (list->First(); !list->Eof(); list->Next()) {
        centers.push_back(field->AsString());
        if (firstOnly) {
            break;
        }
    }
    list->First();
    return centers;
}

TColumnEh* AddColumn(TDBGridEh* grid, const std::string& fieldName, const std::string& title,
                     int width) {
    TColumnEh* column = grid->Columns()->Add();
    column->SetFieldName(fieldName);
    column->Title()->SetCaption(title);
    column->SetWidth(width);
    return column;
}

} // namespace

Tfrm_TotalReceive::Tfrm_TotalReceive(TComponent* owner) : Tfrm_BasicBoot(owner) {
    SetName("frm_TotalReceive");
    SetCaption("全网收派件票量统计");

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(89);

    WorkPanel1 = new TWorkPanel(this);
    WorkPanel1->SetName("WorkPanel1");
    WorkPanel1->SetParent(Panel1);
    WorkPanel1->SetLeft(1);
    WorkPanel1->SetTop(1);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(Panel1);
    GroupBox1->SetCaption("查询日期范围（31天以内）");
    GroupBox1->SetBounds(8, 10, 193, 72);
    Label1 = newLabel(this, GroupBox1, "Label1", "开始", 12, 22);
    DBDateTimeEditEh1 = newDateEdit(this, GroupBox1, "DBDateTimeEditEh1", "YYYY/MM/DD ", 52, 18);
    Label2 = newLabel(this, GroupBox1, "Label2", "结束", 12, 48);
    DBDateTimeEditEh2 = newDateEdit(this, GroupBox1, "DBDateTimeEditEh2", "YYYY/MM/DD", 52, 44);

    Label3 = newLabel(this, Panel1, "Label3", "寄件中心", 216, 32);
    DBEditEh1 = newEdit(this, Panel1, "DBEditEh1", 276, 28);
    Label4 = newLabel(this, Panel1, "Label4", "派件中心", 216, 58);
    DBEditEh2 = newEdit(this, Panel1, "DBEditEh2", 276, 54);

    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(Panel1);
    Button1->SetCaption("查询");
    Button1->SetBounds(416, 40, 75, 25);
    Button1->SetVisible(false);
    // Clicked by the host's own command: an error goes to the application's error display.
    Button1->OnClick = [this](TObject* Sender) { RunGuarded([&] { Button1Click(Sender); }); };

    cs1 = newRemoteDataSet(this, "cs1");
    cs4 = newRemoteDataSet(this, "cs4");
    cs3 = newRemoteDataSet(this, "cs3");
    cs2 = newRemoteDataSet(this, "cs2");

    DataView1 = new TDataView(this);
    DataView1->SetName("DataView1");
    DataView1->SetParent(this);
    DataView1->SetAlign(alClient);
    DataView1->DS->SetDataSet(cs2);

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

void Tfrm_TotalReceive::FormShow(TObject* Sender) {
    (void)Sender;
    SetMainControls(DataView1, cs3, Button1, 0);
    // Date-only edits: they keep today's date.
    DBDateTimeEditEh1->SetValue(Now());
    DBDateTimeEditEh2->SetValue(Now());
}

TTotalReceiveCriteria Tfrm_TotalReceive::BuildCriteria() const {
    return {DBDateTimeEditEh1->Text(), DBDateTimeEditEh2->Text(), DBEditEh1->Text(),
            DBEditEh2->Text()};
}

void Tfrm_TotalReceive::Button1Click(TObject* Sender) {
    (void)Sender;
    const TTotalReceiveCriteria criteria = BuildCriteria();
    if (CheckDateRange(criteria.StartText, criteria.EndText, 31, true)) {
        return;
    }
    TDBGridEh* grid = DataView1->DataViewGrid;
    grid->Columns()->Clear();
    openQuery(cs1, BuildCenterListSql(criteria.SendCenter));
    openQuery(cs4, BuildCenterListSql(criteria.DispatchCenter));
    openQuery(cs3, BuildPairSumSql(criteria));

    grid->Columns()->Clear();
    TColumnEh* name = AddColumn(grid, "CENTER_NAME", "站点中心", 80);
    TColumnFooterEh* total = name->Footers()->Add();
    total->SetValueType(fvtStaticText);
    total->SetValue("总数");
    total->SetAlignment(taCenter);
    TColumnFooterEh* count = name->Footers()->Add();
    count->SetValueType(fvtCount);
    count->SetAlignment(taCenter);

    // With a sending-centre filter only its centre; one that names no centre gives no pair.
    const std::vector<std::string> columnCenters = Centers(cs1, !criteria.SendCenter.empty());
    for (std::size_t i = 0; i < columnCenters.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        AddColumn(grid, WeightFieldName(n), columnCenters[i] + "|" + "重量", 40);
        AddColumn(grid, PieceFieldName(n), columnCenters[i] + "|" + "件数", 40);
    }
    openQuery(cs2, BuildCrossTableSkeletonSql(static_cast<int>(columnCenters.size())));

    // A dispatch-centre filter that names no centre leaves the row list, and so the table, empty.
    if (!columnCenters.empty() && cs2->Active()) {
        FillCrossTable(*cs2, columnCenters, Centers(cs4, false), TPairSums(*cs3));
    }
    cs2->MergeChangeLog();
}
