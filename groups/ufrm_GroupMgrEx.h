#pragma once
// Tfrm_GroupMgrEx: the maintenance window of the employee groups of the login site. The grid
// lists the site's groups, the edits above it show the current one. Adding, editing, deleting and
// saving rows are the host's commands on cdsData; the window supplies the defaults of a new row,
// the switch between browsing and editing, the two pickers of the lists, and the split and the
// checks that run before a row is posted.
//
// A group carries three lists (member names, member codes, responsible sites), each stored over
// three columns of 4000 bytes; CheckNotice cuts a list from its memo into the three column values
// and GetNotice joins them back into the memo.
#include "framework/ufrm_BasicBoot.h"

#include <string>

class TMemo;
class TDataSet;
class TDataSource;
class TField;
class TPanel;
class TWorkPanel;
class TLabel;
class TDBEdit;
class TDBEditEh;
class TDBComboBoxEh;
class TDBNumberEditEh;
class TDBLookupComboboxEh;
class TButton;
class TDataView;
class TClientDataSetEx;
class TWinControl;

class Tfrm_GroupMgrEx : public Tfrm_BasicBoot {
    Q_OBJECT
public:
    explicit Tfrm_GroupMgrEx(TComponent* owner = nullptr);
    // A window freed without being closed (the library going) takes its pickers along: they
    // belong to the application object, which outlives the module's code.
    ~Tfrm_GroupMgrEx() override;

    TPanel* pnl1;
    TWorkPanel* WorkPanel1;
    TLabel* lbl1;
    TDBEdit* edtGroupCode;
    TLabel* lbl2;
    TDBEditEh* edtGroupName;
    TLabel* lbl3;
    TDBComboBoxEh* cboGroupType;
    TLabel* lbl5;
    TDBNumberEditEh* edtSendMoney;
    TLabel* lbl6;
    TDBNumberEditEh* edtArriveMoeny;
    TLabel* lbl7;
    TDBLookupComboboxEh* edtDriver;
    TLabel* lbl11;
    TDBEdit* edtCarNumber;
    TLabel* Label13;
    TDBComboBoxEh* DBComboBoxEh5;
    TLabel* lbl4;
    TMemo* Memo1; // member names
    TLabel* lbl8;
    TMemo* Memo2; // member codes
    TButton* btnEmployee;
    TLabel* lbl9;
    TMemo* Memo3; // responsible sites
    TButton* btnSite;
    TLabel* lbl10;
    TDBEditEh* edtRemark;
    TDataView* dtvw1;
    TClientDataSetEx* cdsData; // the groups of the login site
    TClientDataSetEx* cdsEMP;  // the login site's employees, the driver lookup's list
    TDataSource* dsEMP;

    // The login site's name, read once at creation.
    std::string LoginSite;

    // After the base form's creation work: the login site, its groups and the employee copy.
    void FormCreate(TObject* Sender);
    // Registers the data view and cdsData with the base form (the window has no query button).
    void FormShow(TObject* Sender);
    // The base form's close handling, then the pickers are released, also when the close was
    // refused: they are made again on next use.
    void FormClose(TObject* Sender, TCloseAction& Action);

    // The ten edit controls are writable exactly while the row is being edited.
    void dtvw1DSStateChange(TObject* Sender);
    // While browsing, the memos follow the current row.
    void dtvw1DSDataChange(TObject* Sender, TField* Field);
    // A new row belongs to the login site and starts with empty lists.
    void cdsDataAfterInsert(TDataSet* DataSet);
    // The lists go into their columns, then the row checks run; a failure stops the post
    // silently (Abort), the row staying in its editing state with the focus on the culprit.
    void cdsDataBeforePost(TDataSet* DataSet);
    // The pickers; each does nothing unless the row is being edited.
    void btnEmployeeClick(TObject* Sender);
    void btnSiteClick(TObject* Sender);
    // Enter, with any shift keys, asks the host to save (Ctrl+S).
    void edtRemarkKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);

    // The memo's list with every line ended by CR LF, cut into Part1, Part2 and Part3 of
    // ChunkLength bytes each (a cut may split a character; joining the parts restores it). A list
    // longer than MaxLength bytes is refused with a warning box: false, and the parts stay empty.
    bool CheckNotice(TMemo* Memo, std::string& Part1, std::string& Part2, std::string& Part3,
                     int MaxLength, int ChunkLength);
    // Shows the list of the dataset's current row: the three columns joined. The memo stays
    // empty when the dataset is closed or has no rows.
    void GetNotice(TMemo* Memo, TDataSet* DataSet, const std::string& Field1,
                   const std::string& Field2, const std::string& Field3);
    // The row checks in their order; the first that fails shows its warning, takes the focus to
    // its control and stops the post (Abort). True when every check passes.
    bool CheckGroupInput();

private:
    bool RowEditing() const;
    bool PickersEnabled() const;
    // The whole stored list of the current row (its three columns joined), as GetNotice shows it.
    std::string StoredList(const char* Field1, const char* Field2, const char* Field3) const;
    void StoreList(TMemo* Memo, const char* Field1, const char* Field2, const char* Field3);
    void Warn(const std::string& text, TWinControl* focus);
    // A driver typed by employee code becomes the employee's name. False when the text is neither
    // a name nor a code of the list (an empty text is no driver and passes).
    bool ResolveDriver();
};
