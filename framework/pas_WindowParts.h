#pragma once
// The parts the module's windows build their query panels from: controls placed at their
// design's coordinates, the remote datasets and how they are loaded, the period preset and the
// busy cursor of a query. Each factory names the component and gives it its parent; the owner
// frees it.
#include <string>

class TComponent;
class TWinControl;
class TDataSet;
class TDataSource;
class TPanel;
class TGroupBox;
class TLabel;
class TCheckBox;
class TButton;
class TDBDateTimeEditEh;
class TDBLookupComboboxEh;
class TClientDataSetEx;
class TWorkPanel;
class TDataView;

// A control of the class, named and on its parent: what every factory here begins with.
template <class TControl>
TControl* NewControl(TComponent* owner, TWinControl* parent, const char* name) {
    auto* control = NewComponent<TControl>(owner, name);
    control->SetParent(parent);
    return control;
}

// A panel along the top of its parent.
TPanel* NewTopPanel(TComponent* owner, TWinControl* parent, const char* name, int height);
// The fold button "WorkPanel1" of a criteria panel.
TWorkPanel* NewWorkPanel(TComponent* owner, TWinControl* parent, int left, int top);
// The grid frame filling the rest of the window, on the rows of dataSet.
TDataView* NewDataView(TComponent* owner, TWinControl* parent, const char* name, TDataSet* dataSet);

TGroupBox* NewGroupBox(TComponent* owner, TWinControl* parent, const char* name,
                       const std::string& caption, int left, int top, int width, int height);
// A label of its caption's own size.
TLabel* NewLabel(TComponent* owner, TWinControl* parent, const char* name,
                 const std::string& caption, int left, int top);
// An unticked check box.
TCheckBox* NewCheckBox(TComponent* owner, TWinControl* parent, const char* name,
                       const std::string& caption, int left, int top, int width);
// The hidden "查询" button through which the host starts a window's query.
TButton* NewQueryButton(TComponent* owner, TWinControl* parent, const char* name, int left,
                        int top);

// A date-and-time edit of 170 x 21.
TDBDateTimeEditEh* NewDateTimeEdit(TComponent* owner, TWinControl* parent, const char* name,
                                   int left, int top);
// A lookup combo of 145 x 21 that takes typed text; its list's columns are not fitted.
TDBLookupComboboxEh* NewLookup(TComponent* owner, TWinControl* parent, const char* name, int left,
                               int top);
// The site lookup: the name is key and shown text, the code may be typed.
TDBLookupComboboxEh* NewSiteLookup(TComponent* owner, TWinControl* parent, const char* name,
                                   int left, int top);
// An employee lookup: nameField is key and shown text, the code may be typed.
TDBLookupComboboxEh* NewEmployeeLookup(TComponent* owner, TWinControl* parent, const char* name,
                                       const char* nameField, int left, int top);

TClientDataSetEx* NewRemoteDataSet(TComponent* owner, const char* name);
// A data source on the dataset.
TDataSource* NewDataSource(TComponent* owner, const char* name, TDataSet* dataSet);
// Close, set the command text, open: how every dataset of a window is loaded.
void OpenQuery(TClientDataSetEx* dataSet, const std::string& sql);

// The whole previous calendar month of the server's date, its numbers without leading zeros, as
// "2024-2-01 00:00:00" to "2024-2-29 23:59:59".
void PresetPreviousMonth(TDBDateTimeEditEh* startEdit, TDBDateTimeEditEh* endEdit);

// The host's busy cursor for the scope, the default one afterwards however the scope is left.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    // The screen's cursor, when there is a screen.
    static void Set(int cursor);
};
