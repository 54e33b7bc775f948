#include "framework/pas_WindowParts.h"

#include "contracts/Host.h"
#include "datamodules/pas_Func.h"
#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"

TPanel* NewTopPanel(TComponent* owner, TWinControl* parent, const char* name, int height) {
    auto* panel = NewControl<TPanel>(owner, parent, name);
    panel->SetAlign(alTop);
    panel->SetHeight(height);
    return panel;
}

TWorkPanel* NewWorkPanel(TComponent* owner, TWinControl* parent, int left, int top) {
    auto* panel = NewControl<TWorkPanel>(owner, parent, "WorkPanel1");
    panel->SetLeft(left);
    panel->SetTop(top);
    return panel;
}

TDataView* NewDataView(TComponent* owner, TWinControl* parent, const char* name,
                       TDataSet* dataSet) {
    auto* view = NewControl<TDataView>(owner, parent, name);
    view->SetAlign(alClient);
    view->DS->SetDataSet(dataSet);
    return view;
}

TGroupBox* NewGroupBox(TComponent* owner, TWinControl* parent, const char* name,
                       const std::string& caption, int left, int top, int width, int height) {
    auto* box = NewControl<TGroupBox>(owner, parent, name);
    box->SetCaption(caption);
    box->SetBounds(left, top, width, height);
    return box;
}

TLabel* NewLabel(TComponent* owner, TWinControl* parent, const char* name,
                 const std::string& caption, int left, int top) {
    auto* label = NewControl<TLabel>(owner, parent, name);
    label->SetCaption(caption);
    label->SetBounds(left, top, label->Width(), label->Height());
    return label;
}

TCheckBox* NewCheckBox(TComponent* owner, TWinControl* parent, const char* name,
                       const std::string& caption, int left, int top, int width) {
    auto* box = NewControl<TCheckBox>(owner, parent, name);
    box->SetCaption(caption);
    box->SetBounds(left, top, width, 17);
    box->SetChecked(false);
    return box;
}

TButton* NewQueryButton(TComponent* owner, TWinControl* parent, const char* name, int left,
                        int top) {
    auto* button = NewControl<TButton>(owner, parent, name);
    button->SetCaption("查询");
    button->SetBounds(left, top, 75, 25);
    button->SetVisible(false);
    return button;
}

TDBDateTimeEditEh* NewDateTimeEdit(TComponent* owner, TWinControl* parent, const char* name,
                                   int left, int top) {
    auto* edit = NewControl<TDBDateTimeEditEh>(owner, parent, name);
    edit->SetKind(dtkDateTimeEh);
    edit->SetBounds(left, top, 170, 21);
    return edit;
}

TDBLookupComboboxEh* NewLookup(TComponent* owner, TWinControl* parent, const char* name, int left,
                               int top) {
    auto* combo = NewControl<TDBLookupComboboxEh>(owner, parent, name);
    combo->SetStyle(csDropDownEh);
    combo->DropDownBox.AutoFitColWidths = false;
    combo->SetBounds(left, top, 145, 21);
    return combo;
}

TDBLookupComboboxEh* NewSiteLookup(TComponent* owner, TWinControl* parent, const char* name,
                                   int left, int top) {
    TDBLookupComboboxEh* combo = NewLookup(owner, parent, name, left, top);
    // Key and shown text are the same field, so the value stored is the site's name, not its code.
    // The list source is left for the caller to set.
    combo->KeyField = "SITE_NAME";
    combo->ListField = "SITE_NAME";
    combo->IndexField = "site_code";
    combo->DropDownBox.Columns = {{"SITE_CODE", "站点编号", 80}, {"SITE_NAME", "站点名称", 120}};
    return combo;
}

TDBLookupComboboxEh* NewEmployeeLookup(TComponent* owner, TWinControl* parent, const char* name,
                                       const char* nameField, int left, int top) {
    TDBLookupComboboxEh* combo = NewLookup(owner, parent, name, left, top);
    combo->KeyField = nameField;
    combo->ListField = nameField;
    combo->IndexField = "EMPLOYEE_CODE";
    // The columns stay the same whatever nameField is, so the list's dataset needs EMPLOYEE_CODE
    // and EMPLOYEE_NAME besides nameField.
    combo->DropDownBox.Columns = {{"EMPLOYEE_CODE", "员工编号", 100},
                                  {"EMPLOYEE_NAME", "员工姓名", 100}};
    return combo;
}

TClientDataSetEx* NewRemoteDataSet(TComponent* owner, const char* name) {
    return NewComponent<TClientDataSetEx>(owner, name);
}

TDataSource* NewDataSource(TComponent* owner, const char* name, TDataSet* dataSet) {
    auto* source = NewComponent<TDataSource>(owner, name);
    source->SetDataSet(dataSet);
    return source;
}

void OpenQuery(TClientDataSetEx* dataSet, const std::string& sql) {
    dataSet->Close();
    dataSet->CommandText = sql;
    dataSet->Open();
}

void PresetPreviousMonth(TDBDateTimeEditEh* startEdit, TDBDateTimeEditEh* endEdit) {
    // IncMonth keeps the day within the shorter month: 2024-03-31 becomes 2024-02-29, so year 2024
    // and month 2 give the days 01 to 29. A date in January gives December of the year before.
    const TDateTime month = IncMonth(DateOf(GetServerDateTime()), -1);
    int year = 0;
    int monthNumber = 0;
    int day = 0;
    DecodeDate(month, year, monthNumber, day);
    const std::string prefix = std::to_string(year) + "-" + std::to_string(monthNumber) + "-";
    startEdit->SetText(prefix + "01 00:00:00");
    endEdit->SetText(prefix + std::to_string(DaysInAMonth(year, monthNumber)) + " 23:59:59");
}

TBusyCursor::TBusyCursor() {
    Set(host::kBusyCursor);
}

// The default cursor is set, not the one found at the start, so the end of an inner scope also
// ends the busy cursor of an outer one.
TBusyCursor::~TBusyCursor() {
    Set(crDefault);
}

void TBusyCursor::Set(int cursor) {
    if (Screen) {
        Screen->SetCursor(cursor);
    }
}
