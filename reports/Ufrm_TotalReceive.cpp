/*
 * Shows a cross table with one pair of weight and piece columns per sending centre and one row per
 * dispatch centre. Each click reads the column centres into cs1, the row centres into cs4 and the
 * sums per pair into cs3. It then builds the grid columns, opens cs2 as an empty table with
 * matching fields, and fills that from the other three. The order matters, because the number of
 * column centres fixes the fields of cs2.
 */
#include "reports/Ufrm_TotalReceive.h"

#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "framework/pas_FuncCommon.h"
#include "framework/pas_WindowParts.h"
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

// Evaluated while the program loads, which is when the window class gets registered.
[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_TotalReceive>();

TDBDateTimeEditEh* newDateEdit(TComponent* owner, TWinControl* parent, const char* name,
                               const std::string& format, int left, int top) {
    auto* edit = NewControl<TDBDateTimeEditEh>(owner, parent, name);
    edit->SetKind(dtkDateEh);
    edit->SetEditFormat(format);
    edit->SetBounds(left, top, 121, 21);
    return edit;
}

TDBEditEh* newEdit(TComponent* owner, TWinControl* parent, const char* name, int left, int top) {
    auto* edit = NewControl<TDBEditEh>(owner, parent, name);
    edit->SetBounds(left, top, 121, 21);
    return edit;
}

// The SUPERIOR_SITE values of a centre list, in the order the database returned them (only the
// first with firstOnly); the list is left on its first row.
std::vector<std::string> Centers(TClientDataSetEx* list, bool firstOnly) {
    // An empty list gives an empty vector, on which Button1Click relies to skip the fill.
    std::vector<std::string> centers;
    // The field is fetched once; it follows the current row, so each pass reads a new value.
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

} // namespace

Tfrm_TotalReceive::Tfrm_TotalReceive(TComponent* owner) : Tfrm_BasicBoot(owner) {
    SetName("frm_TotalReceive");
    SetCaption("全网收派件票量统计");

    Panel1 = NewTopPanel(this, this, "Panel1", 89);
    WorkPanel1 = NewWorkPanel(this, Panel1, 1, 1);

    GroupBox1 = NewGroupBox(this, Panel1, "GroupBox1", "查询日期范围（31天以内）", 8, 10, 193, 72);
    Label1 = NewLabel(this, GroupBox1, "Label1", "开始", 12, 22);
    DBDateTimeEditEh1 = newDateEdit(this, GroupBox1, "DBDateTimeEditEh1", "YYYY/MM/DD ", 52, 18);
    Label2 = NewLabel(this, GroupBox1, "Label2", "结束", 12, 48);
    DBDateTimeEditEh2 = newDateEdit(this, GroupBox1, "DBDateTimeEditEh2", "YYYY/MM/DD", 52, 44);

    Label3 = NewLabel(this, Panel1, "Label3", "寄件中心", 216, 32);
    DBEditEh1 = newEdit(this, Panel1, "DBEditEh1", 276, 28);
    Label4 = NewLabel(this, Panel1, "Label4", "派件中心", 216, 58);
    DBEditEh2 = newEdit(this, Panel1, "DBEditEh2", 276, 54);

    Button1 = NewQueryButton(this, Panel1, "Button1", 416, 40);
    // Clicked by the host's own command: an error goes to the application's error display.
    Button1->OnClick = [this](TObject* Sender) { RunGuarded([&] { Button1Click(Sender); }); };

    cs1 = NewRemoteDataSet(this, "cs1");
    cs4 = NewRemoteDataSet(this, "cs4");
    cs3 = NewRemoteDataSet(this, "cs3");
    cs2 = NewRemoteDataSet(this, "cs2");

    DataView1 = NewDataView(this, this, "DataView1", cs2);

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

void Tfrm_TotalReceive::FormShow(TObject* Sender) {
    (void)Sender;
    // The grid is bound to cs2, while the data set registered here is cs3, which holds the plain
    // sums per pair.
    SetMainControls(DataView1, cs3, Button1, 0);
    // Date-only edits: they keep today's date.
    DBDateTimeEditEh1->SetValue(Now());
    DBDateTimeEditEh2->SetValue(Now());
}

TTotalReceiveCriteria Tfrm_TotalReceive::BuildCriteria() const {
    // The order must follow the fields of TTotalReceiveCriteria: start, end, sending centre,
    // dispatch centre. All four are strings, so the compiler would accept a swap.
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
    // The columns depend on the last query's centres, so they go before the new queries run; if
    // one of these fails, no old column is left standing.
    grid->Columns()->Clear();
    OpenQuery(cs1, BuildCenterListSql(criteria.SendCenter));
    OpenQuery(cs4, BuildCenterListSql(criteria.DispatchCenter));
    OpenQuery(cs3, BuildPairSumSql(criteria));

    grid->Columns()->Clear();
    TColumnEh* name = DataView1->AddColumn("CENTER_NAME", "站点中心", 80);
    // The first column carries two footer rows: the fixed word "总数" above and the number of rows
    // below.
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
        // Field numbers start at 1 while the vector starts at 0, so columnCenters[0] belongs to
        // weight1 and piece1.
        const int n = static_cast<int>(i) + 1;
        DataView1->AddColumn(WeightFieldName(n), columnCenters[i] + "|" + "重量", 40)
            ->SetDisplayFormat(kWeightFormat);
        DataView1->AddColumn(PieceFieldName(n), columnCenters[i] + "|" + "件数", 40)
            ->SetDisplayFormat(kCountFormat);
    }
    // Two centres give the fields CENTER_NAME, weight1, piece1, weight2 and piece2, the same names
    // the columns above were bound to. The count must therefore come from the same vector.
    OpenQuery(cs2, BuildCrossTableSkeletonSql(static_cast<int>(columnCenters.size())));

    // A dispatch-centre filter that names no centre leaves the row list, and so the table, empty.
    if (!columnCenters.empty() && cs2->Active()) {
        FillCrossTable(*cs2, columnCenters, Centers(cs4, false), TPairSums(*cs3));
    }
    // Folds the rows just filled in into the base data, so that they no longer count as pending
    // inserts.
    cs2->MergeChangeLog();
}
