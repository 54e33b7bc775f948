#include "groups/ufrm_GroupMgrEx.h"

#include "contracts/Host.h"
#include "datamodules/pas_Func.h"
#include "framework/ModuleNames.h"
#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "framework/pas_FuncCommon.h"
#include "framework/pas_WindowParts.h"
#include "pickers/ufrm_EmployeeSelect.h"
#include "pickers/ufrm_SiteSelect.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Blanks.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/WinApi.h"
#include "shell/WindowDispatch.h"

#include <cstddef>
#include <utility>

namespace {

// Lets a picker go and forgets it: at once (the window goes), or once the current event is
// handled (from the window's own close).
template <class TPicker> void dropPicker(TPicker*& picker, bool now) {
    if (!picker) {
        return;
    }
    if (now) {
        picker->Free();
    } else {
        picker->Release();
    }
    // The parameter is a reference to the window's own pointer. Clearing it makes the destructor's
    // call after a close do nothing, and lets the next button click create a new picker.
    picker = nullptr;
}

// Exists for its side effect: initialising it registers the window class when the library's
// statics are set up. Nothing reads the value.
[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_GroupMgrEx>();

// Both are byte counts, and 12000 is exactly 3 x 4000, the most that CheckNotice accepts for three
// columns. Raising the maximum alone makes every post throw.
constexpr int kListMaxLength = 12000;
constexpr int kListChunkLength = 4000;
constexpr unsigned short kEnter = 13;

// The three columns in which one list is stored.
struct TListColumns {
    const char* First;
    const char* Second;
    const char* Third;
};
// Writing and reading both use the order First, Second, Third; a different order on one side would
// join the pieces wrongly.
constexpr TListColumns kNameColumns{"EMPLOYEE_NAME", "EMPLOYEE_NAME1", "EMPLOYEE_NAME2"};
constexpr TListColumns kCodeColumns{"PERSONNEL", "PERSONNEL1", "PERSONNEL2"};
constexpr TListColumns kSiteColumns{"SITE_NAMES", "SITE_NAMES1", "SITE_NAMES2"};

// The items of a stored list: ";" ends an item, and so do blanks and line breaks (the stored
// form ends with CR LF); empty items are dropped.
void SplitListItems(const std::string& list, TStringList& items) {
    items.Clear();
    std::string item;
    for (const char c : list) {
        // The cast matters: bytes of Chinese text are 0x80 and above, and as a signed char they
        // would be negative, pass the <= ' ' test and tear the names apart. "A01;;A02" and CR LF
        // give "A01" and "A02".
        if (c == ';' || static_cast<unsigned char>(c) <= ' ') {
            if (!item.empty()) {
                items.Add(item);
            }
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item needs no ";" after it, unlike in SplitString, which would drop it.
    if (!item.empty()) {
        items.Add(item);
    }
}

template <class T>
T* newControl(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
              int width, int height = 21) {
    auto* control = NewControl<T>(owner, parent, name);
    control->SetBounds(left, top, width, height);
    return control;
}

template <class T> void bind(T* control, TDataSource* source, const char* field) {
    control->SetDataSource(source);
    control->SetDataField(field);
}

TMemo* newMemo(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
               int width) {
    // A plain memo without a bind call: its text moves only through GetNotice, StoreList, the
    // pickers and cdsDataAfterInsert.
    auto* memo = newControl<TMemo>(owner, parent, name, left, top, width, 40);
    memo->SetScrollBars(ssVertical);
    return memo;
}

TButton* newPickerButton(TComponent* owner, TWinControl* parent, const char* name, int left,
                         int top) {
    auto* button = newControl<TButton>(owner, parent, name, left, top, 23, 20);
    button->SetCaption("...");
    // Tab passes over the picker buttons, and they are missing from the tab order list in the
    // constructor as well.
    button->SetTabStop(false);
    return button;
}

} // namespace

Tfrm_GroupMgrEx::Tfrm_GroupMgrEx(TComponent* owner) : Tfrm_BasicBoot(owner) {
    SetName("frm_GroupMgrEx");
    SetCaption("员工班组维护");
    SetBounds(Left(), Top(), 711, 516);

    cdsData = NewRemoteDataSet(this, "cdsData");
    cdsData->AfterInsert = [this](TDataSet* DataSet) { cdsDataAfterInsert(DataSet); };
    cdsData->BeforePost = [this](TDataSet* DataSet) { cdsDataBeforePost(DataSet); };
    cdsEMP = NewRemoteDataSet(this, "cdsEMP");
    dsEMP = NewDataSource(this, "dsEMP", cdsEMP);

    pnl1 = NewTopPanel(this, this, "pnl1", 255);
    pnl1->SetBevelInner(bvRaised);
    pnl1->SetBevelOuter(bvLowered);

    WorkPanel1 = NewWorkPanel(this, pnl1, 2, 2);

    dtvw1 = NewDataView(this, this, "dtvw1", cdsData);
    TDataSource* ds = dtvw1->DS;

    // Three columns of controls, each with its label to the left.
    constexpr int kCol1 = 63;
    constexpr int kCol2 = 261;
    constexpr int kCol3 = 449;
    constexpr int kWidth = 121;
    lbl1 = NewLabel(this, pnl1, "lbl1", "组编号", kCol1 - 48, 16);
    edtGroupCode = newControl<TDBEdit>(this, pnl1, "edtGroupCode", kCol1, 12, kWidth);
    bind(edtGroupCode, ds, "GROUP_CODE");
    lbl2 = NewLabel(this, pnl1, "lbl2", "组名称", kCol2 - 48, 16);
    edtGroupName = newControl<TDBEditEh>(this, pnl1, "edtGroupName", kCol2, 12, kWidth);
    bind(edtGroupName, ds, "GROUP_NAME");
    lbl3 = NewLabel(this, pnl1, "lbl3", "组类型", kCol3 - 48, 16);
    cboGroupType = newControl<TDBComboBoxEh>(this, pnl1, "cboGroupType", kCol3, 12, kWidth);
    cboGroupType->Items()->SetText(std::string(kScanGroup) + "\r\n" + kPlatformGroup + "\r\n" +
                                   kFollowCarGroup);
    cboGroupType->KeyItems()->Assign(*cboGroupType->Items());
    bind(cboGroupType, ds, "GROUP_TYPE");

    lbl5 = NewLabel(this, pnl1, "lbl5", "发件单价", kCol1 - 60, 40);
    edtSendMoney = newControl<TDBNumberEditEh>(this, pnl1, "edtSendMoney", kCol1, 36, kWidth);
    edtSendMoney->EditButton()->SetStyle(ebsPlusEh);
    edtSendMoney->EditButton()->SetVisible(true);
    bind(edtSendMoney, ds, "SEND_CONFIRM_MONEY");
    lbl6 = NewLabel(this, pnl1, "lbl6", "到件单价", kCol2 - 60, 40);
    edtArriveMoeny = newControl<TDBNumberEditEh>(this, pnl1, "edtArriveMoeny", kCol2, 36, kWidth);
    edtArriveMoeny->EditButton()->SetStyle(ebsPlusEh);
    edtArriveMoeny->EditButton()->SetVisible(true);
    bind(edtArriveMoeny, ds, "ARRIVE_MONEY");
    lbl7 = NewLabel(this, pnl1, "lbl7", "司机", kCol3 - 36, 40);
    edtDriver = newControl<TDBLookupComboboxEh>(this, pnl1, "edtDriver", kCol3, 36, kWidth);
    edtDriver->SetStyle(csDropDownEh);
    edtDriver->EditButton()->SetStyle(ebsEllipsisEh);
    edtDriver->EditButton()->SetVisible(true);
    edtDriver->KeyField = "EMPLOYEE_NAME";
    edtDriver->ListField = "EMPLOYEE_NAME";
    edtDriver->IndexField = "EMPLOYEE_CODE";
    edtDriver->DropDownBox.Columns = {{"EMPLOYEE_CODE", "员工编号", 100},
                                      {"EMPLOYEE_NAME", "员工名称", 100},
                                      {"OWNER_SITE", "所属网点", 100},
                                      {"DEPT_NAME", "部门", 100}};
    edtDriver->SetListSource(dsEMP);
    bind(edtDriver, ds, "DRIVER");
    edtDriver->OnExit = [this](TObject*) { ResolveDriver(); };

    lbl11 = NewLabel(this, pnl1, "lbl11", "车牌号", kCol1 - 48, 64);
    edtCarNumber = newControl<TDBEdit>(this, pnl1, "edtCarNumber", kCol1, 60, kWidth);
    bind(edtCarNumber, ds, "CAR_NUMBER");
    Label13 = NewLabel(this, pnl1, "Label13", "班次", kCol2 - 36, 64);
    DBComboBoxEh5 = newControl<TDBComboBoxEh>(this, pnl1, "DBComboBoxEh5", kCol2, 60, kWidth);
    DBComboBoxEh5->Items()->SetText("全部\r\n午班\r\n晚班");
    DBComboBoxEh5->KeyItems()->Assign(*DBComboBoxEh5->Items());
    bind(DBComboBoxEh5, ds, "CLASS_TYPE");

    lbl4 = NewLabel(this, pnl1, "lbl4", "组员名称", kCol1 - 60, 88);
    Memo1 = newMemo(this, pnl1, "Memo1", kCol1, 84, 504);
    lbl8 = NewLabel(this, pnl1, "lbl8", "组员编号", kCol1 - 60, 133);
    Memo2 = newMemo(this, pnl1, "Memo2", kCol1, 129, 481);
    btnEmployee = newPickerButton(this, pnl1, "btnEmployee", kCol1 + 481, 129);
    lbl9 = NewLabel(this, pnl1, "lbl9", "负责网点", kCol1 - 60, 178);
    Memo3 = newMemo(this, pnl1, "Memo3", kCol1, 174, 481);
    btnSite = newPickerButton(this, pnl1, "btnSite", kCol1 + 481, 174);
    lbl10 = NewLabel(this, pnl1, "lbl10", "备注", kCol1 - 36, 223);
    edtRemark = newControl<TDBEditEh>(this, pnl1, "edtRemark", kCol1, 219, 509);
    bind(edtRemark, ds, "REMARK");

    // The prices are NUMBER(10,4) columns: the edits refuse what the column cannot hold, which
    // one server would store as given and another round or refuse.
    for (TDBNumberEditEh* price : {edtSendMoney, edtArriveMoeny}) {
        price->Precision = 10;
        price->Scale = 4;
    }
    // Each label names its control, in the messages of a refused input too.
    const std::pair<TLabel*, TWinControl*> named[] = {
        {lbl1, edtGroupCode},   {lbl2, edtGroupName},
        {lbl3, cboGroupType},   {lbl5, edtSendMoney},
        {lbl6, edtArriveMoeny}, {lbl7, edtDriver},
        {lbl11, edtCarNumber},  {Label13, DBComboBoxEh5},
        {lbl4, Memo1},          {lbl8, Memo2},
        {lbl9, Memo3},          {lbl10, edtRemark}};
    for (const auto& [label, control] : named) {
        label->FocusControl = control;
    }

    int order = 0;
    for (TControl* control : std::initializer_list<TControl*>{
             WorkPanel1, edtGroupCode, edtGroupName, cboGroupType, edtSendMoney, edtArriveMoeny,
             edtDriver, edtCarNumber, DBComboBoxEh5, edtRemark, Memo1, Memo2, Memo3}) {
        control->SetTabOrder(order++);
    }

    // The grid shows the first column of each list only.
    struct TGridColumn {
        const char* Field;
        const char* Title;
        int Width; // 0: the grid's default
    };
    const TGridColumn columns[] = {
        {"GROUP_CODE", "组编号", 60},           {"GROUP_NAME", "组名称", 80},
        {"GROUP_TYPE", "组类型", 60},           {"DRIVER", "司机", 0},
        {"CAR_NUMBER", "车牌号", 60},           {"CLASS_TYPE", "班次", 80},
        {"SEND_CONFIRM_MONEY", "发件单价", 60}, {"ARRIVE_MONEY", "到件单价", 55},
        {"PERSONNEL", "组员编号", 200},         {"EMPLOYEE_NAME", "组员名称", 200},
        {"SITE_NAMES", "负责网点", 200},        {"REMARK", "备注", 100},
    };
    for (const TGridColumn& c : columns) {
        dtvw1->AddColumn(c.Field, c.Title, c.Width);
    }

    ds->OnStateChange = [this](TDataSource* Sender) { dtvw1DSStateChange(Sender); };
    ds->OnDataChange = [this](TDataSource* Sender, TField* Field) {
        dtvw1DSDataChange(Sender, Field);
    };
    // Qt calls these: an error ends in the application's error display.
    btnEmployee->OnClick = [this](TObject* Sender) {
        RunGuarded([&] { btnEmployeeClick(Sender); });
    };
    btnSite->OnClick = [this](TObject* Sender) { RunGuarded([&] { btnSiteClick(Sender); }); };
    edtRemark->OnKeyDown = [this](TObject* Sender, unsigned short& Key, TShiftState Shift) {
        RunGuarded([&] { edtRemarkKeyDown(Sender, Key, Shift); });
    };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

Tfrm_GroupMgrEx::~Tfrm_GroupMgrEx() {
    // Freed at once: the pickers belong to the application object and would outlive the module.
    dropPicker(frm_EmployeeSelect, true);
    dropPicker(frm_SiteSelect, true);
}

void Tfrm_GroupMgrEx::FormCreate(TObject* Sender) {
    // Must come first: it binds cdsData to the host's connection, which the query below needs.
    Tfrm_BasicBoot::FormCreate(Sender);
    // LoginSite limits the query here and is later written into each inserted row, so it has to be
    // filled before either.
    GetGlobalValue(host::kSiteValue, LoginSite);
    OpenQuery(cdsData,
              "Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE=" + QuotedSql(LoginSite));
    // The driver lookup is filled with the data of a dataset the host already holds, not by a
    // query of its own.
    cdsEMP->SetData(GetGlobalCds(host::kLoginSiteEmployeeOwner)->Data());
}

void Tfrm_GroupMgrEx::FormShow(TObject* Sender) {
    (void)Sender;
    // Done on show because FormCreate clears these fields. There is no query button: the rows are
    // loaded at creation.
    SetMainControls(dtvw1, cdsData, nullptr, 0);
}

void Tfrm_GroupMgrEx::FormClose(TObject* Sender, TCloseAction& Action) {
    // The pickers go even if the user refused the close and Action is caNone; the next button
    // click then builds a new one.
    Tfrm_Basic::FormClose(Sender, Action);
    dropPicker(frm_EmployeeSelect, false);
    dropPicker(frm_SiteSelect, false);
}

bool Tfrm_GroupMgrEx::RowEditing() const {
    const TDataSetState state = cdsData->State();
    // dsSetKey counts as editing here, so the edits accept search values too. The test in
    // dtvw1DSDataChange leaves that state out.
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert ||
           state == TDataSetState::dsSetKey;
}

bool Tfrm_GroupMgrEx::PickersEnabled() const {
    // The picker buttons stay clickable while browsing, so their handlers ask this first and
    // return without a message.
    return !edtGroupCode->ReadOnly() && RowEditing();
}

void Tfrm_GroupMgrEx::dtvw1DSStateChange(TObject* Sender) {
    dtvw1->DSStateChange(Sender);
    const bool editing = RowEditing();
    // The flag of edtGroupCode stands for the whole group. From browsing to editing it is true
    // while !editing is false, so the controls are switched; from edit to insert both are false
    // and nothing is done. Code that changed this one flag elsewhere would leave the others out of
    // step.
    if (edtGroupCode->ReadOnly() == !editing) {
        return;
    }
    const bool readOnly = !editing;
    edtGroupCode->SetReadOnly(readOnly);
    edtGroupName->SetReadOnly(readOnly);
    cboGroupType->SetReadOnly(readOnly);
    edtSendMoney->SetReadOnly(readOnly);
    edtArriveMoeny->SetReadOnly(readOnly);
    DBComboBoxEh5->SetReadOnly(readOnly);
    Memo1->SetReadOnly(readOnly);
    Memo2->SetReadOnly(readOnly);
    Memo3->SetReadOnly(readOnly);
    edtRemark->SetReadOnly(readOnly);
}

void Tfrm_GroupMgrEx::dtvw1DSDataChange(TObject* Sender, TField* Field) {
    (void)Sender;
    (void)Field;
    const TDataSetState state = cdsData->State();
    // While a row is edited the memos hold text that is not in the fields yet. StoreList's own
    // assignments can also raise this event, and a reload then would replace a memo by
    // half-written columns.
    if (!cdsData->Active() || cdsData->IsEmpty() || state == TDataSetState::dsEdit ||
        state == TDataSetState::dsInsert) {
        return;
    }
    GetNotice(Memo1, cdsData, kNameColumns.First, kNameColumns.Second, kNameColumns.Third);
    GetNotice(Memo2, cdsData, kCodeColumns.First, kCodeColumns.Second, kCodeColumns.Third);
    GetNotice(Memo3, cdsData, kSiteColumns.First, kSiteColumns.Second, kSiteColumns.Third);
}

void Tfrm_GroupMgrEx::cdsDataAfterInsert(TDataSet* DataSet) {
    (void)DataSet;
    // dtvw1DSDataChange does not touch the memos of an inserted row, so without this the lists of
    // the row shown before would be stored with the new one.
    Memo1->SetText("");
    Memo2->SetText("");
    Memo3->SetText("");
    // The window's query selects by this column; a row without it would be missing at the next
    // load.
    cdsData->FieldByName("OWNER_SITE")->SetAsString(LoginSite);
    edtGroupCode->SetFocus();
}

void Tfrm_GroupMgrEx::StoreList(TMemo* Memo, const char* Field1, const char* Field2,
                                const char* Field3) {
    std::string part1;
    std::string part2;
    std::string part3;
    // The length is checked before a field is written, so a refused list leaves its three columns
    // unchanged. Abort raises an exception that stops the post, and the focus shows which memo is
    // too long.
    if (!CheckNotice(Memo, part1, part2, part3, kListMaxLength, kListChunkLength)) {
        Memo->SetFocus();
        Abort();
    }
    cdsData->FieldByName(Field1)->SetAsString(part1);
    cdsData->FieldByName(Field2)->SetAsString(part2);
    cdsData->FieldByName(Field3)->SetAsString(part3);
}

void Tfrm_GroupMgrEx::cdsDataBeforePost(TDataSet* DataSet) {
    (void)DataSet;
    // The lists go into the fields before the checks run. If a check then aborts, the row stays in
    // editing with the columns already assigned, and the next post writes them again.
    StoreList(Memo1, kNameColumns.First, kNameColumns.Second, kNameColumns.Third);
    StoreList(Memo2, kCodeColumns.First, kCodeColumns.Second, kCodeColumns.Third);
    StoreList(Memo3, kSiteColumns.First, kSiteColumns.Second, kSiteColumns.Third);
    CheckGroupInput();
}

void Tfrm_GroupMgrEx::Warn(const std::string& text, TWinControl* focus) {
    Application->MessageBox(text, Caption(), MB_OK | MB_ICONWARNING);
    focus->SetFocus();
    // Abort throws, so Warn does not return to its caller.
    Abort();
}

bool Tfrm_GroupMgrEx::CheckGroupInput() {
    struct TCheck {
        const char* Type; // nullptr: every row
        bool Fails;
        const char* Message;
        TWinControl* Focus;
    };
    const std::string type = cboGroupType->Text();
    // Only the three kinds: a report finds no group of any other type, and "扫描组 " is none.
    const bool knownType = type == kScanGroup || type == kPlatformGroup || type == kFollowCarGroup;
    // A driver already stored stays as it is, even when the employee has left the list.
    TField* driver = cdsData->FieldByName("DRIVER");
    const bool driverTyped =
        cdsData->State() == TDataSetState::dsInsert ||
        edtDriver->Text() != ValueToText(driver->OldValue(), TFieldType::ftString);
    const bool driverKnown = ResolveDriver() || !driverTyped;
    const std::string driverRefusal = "详细：司机“" + edtDriver->Text() +
                                      "”不是本网点的员工：请从下拉列表中选择，或输入员工编号！";
    const TCheck checks[] = {
        {nullptr, TrimControls(edtGroupCode->Text()).empty(), "详细：组编号不能为空！",
         edtGroupCode},
        {nullptr, TrimControls(edtGroupName->Text()).empty(), "详细：组名称不能为空！",
         edtGroupName},
        {nullptr, TrimControls(type).empty(), "详细：组类型不能为空！", cboGroupType},
        {nullptr, !knownType, "详细：组类型只能是扫描组、站台组或跟车组：请从下拉列表中选择！",
         cboGroupType},
        {nullptr, TrimControls(edtSendMoney->Text()).empty(), "详细：发件单价不能为空。",
         edtSendMoney},
        {kFollowCarGroup, TrimControls(edtDriver->Text()).empty(), "详细：司机不能为空", edtDriver},
        {nullptr, !driverKnown, driverRefusal.c_str(), edtDriver},
        {kFollowCarGroup, TrimControls(edtCarNumber->Text()).empty(), "详细：车牌号不能为空",
         edtCarNumber},
        {kFollowCarGroup, TrimControls(edtArriveMoeny->Text()).empty(), "详细：到件单价不能为空。",
         edtArriveMoeny},
        {kPlatformGroup, Memo3->Text().empty(), "详细：负责网点不能为空。", Memo3},
        {kPlatformGroup, DBComboBoxEh5->Text().empty(), "详细：班次不能为空。", DBComboBoxEh5},
        {kScanGroup, DBComboBoxEh5->Text().empty(), "详细：班次不能为空。", DBComboBoxEh5},
    };
    for (const TCheck& check : checks) {
        if ((!check.Type || type == check.Type) && check.Fails) {
            Warn(check.Message, check.Focus);
        }
    }
    return true;
}

bool Tfrm_GroupMgrEx::ResolveDriver() {
    const std::string text = edtDriver->Text();
    if (text.empty() || !IsNullValue(edtDriver->KeyValue())) {
        return true;
    }
    if (!cdsEMP->Active() || !cdsEMP->Locate("EMPLOYEE_CODE", {text})) {
        return false;
    }
    const std::string name = cdsEMP->FieldByName("EMPLOYEE_NAME")->AsString();
    if (RowEditing()) {
        cdsData->FieldByName("DRIVER")->SetAsString(name);
    }
    edtDriver->SetText(name);
    return true;
}

std::string Tfrm_GroupMgrEx::StoredList(const char* Field1, const char* Field2,
                                        const char* Field3) const {
    // Joined with nothing in between, because the cut at byte 4000 can fall inside an item: "A01"
    // ending one column and "23;" starting the next are the one code "A0123".
    return cdsData->FieldByName(Field1)->AsString() + cdsData->FieldByName(Field2)->AsString() +
           cdsData->FieldByName(Field3)->AsString();
}

void Tfrm_GroupMgrEx::btnEmployeeClick(TObject* Sender) {
    (void)Sender;
    if (!PickersEnabled()) {
        return;
    }
    TStringList items;
    try {
        {
            // The inner block ends before ShowModal, so the dialog opens with the default cursor.
            TBusyCursor busy;
            if (!frm_EmployeeSelect) {
                // Owned by the application object, not by this window, so the window has to free
                // the picker itself in FormClose or its destructor.
                frm_EmployeeSelect = Create<Tfrm_EmployeeSelect>(Application);
                try {
                    frm_EmployeeSelect->LoadEmployeeTree();
                } catch (...) {
                    // A half-made picker would stay empty for the rest of the window's life; the
                    // next click tries again.
                    frm_EmployeeSelect->Release();
                    frm_EmployeeSelect = nullptr;
                    throw;
                }
            }
            TfcTreeNodes* nodes = frm_EmployeeSelect->fcTreeView1->Items();
            nodes->BeginUpdate();
            // The picker is reused, so the ticks of the previous row or of a cancelled choice are
            // cleared first. With no stored codes the tree stays without ticks.
            for (int i = 0; i < nodes->Count(); ++i) {
                nodes->Item(i)->SetChecked(false);
            }
            nodes->EndUpdate();
            // The whole stored list, not its first column alone, so that members past byte 4000
            // are ticked too.
            const std::string codes =
                StoredList(kCodeColumns.First, kCodeColumns.Second, kCodeColumns.Third);
            if (!codes.empty()) {
                SplitListItems(codes, items);
                frm_EmployeeSelect->CheckEmployees(items, frm_EmployeeSelect->fcTreeView1);
            }
        }
        if (frm_EmployeeSelect->ShowModal() == mrOk) {
            // Codes and names are replaced together from one selection, so the two lists keep
            // matching. Text typed into the memos before is lost on OK, while any other result
            // leaves both as they were.
            Memo2->SetText(SelectedEmployeeCodes);
            Memo1->SetText(SelectedEmployeeNames);
        }
    } catch (...) {
        // An error takes the same last steps as success, cursor and focus, and is then passed on
        // to RunGuarded in the click handler.
        TBusyCursor::Set(crDefault);
        Memo3->SetFocus();
        throw;
    }
    TBusyCursor::Set(crDefault);
    Memo3->SetFocus();
}

void Tfrm_GroupMgrEx::btnSiteClick(TObject* Sender) {
    (void)Sender;
    if (!PickersEnabled()) {
        return;
    }
    TStringList items;
    // CheckTreeNodesInList matches by the list's own rules, so this makes the site names match
    // regardless of case.
    items.CaseSensitive = false;
    // Shared by the normal and the failing path, so the picker is released either way. Release
    // defers the freeing until the current event is handled.
    auto finish = [this] {
        if (frm_SiteSelect) {
            frm_SiteSelect->Release();
            frm_SiteSelect = nullptr;
        }
        TBusyCursor::Set(crDefault);
        edtRemark->SetFocus();
    };
    try {
        {
            TBusyCursor busy;
            if (!frm_SiteSelect) {
                frm_SiteSelect = Create<Tfrm_SiteSelect>(Application);
            }
            // The tree is loaded at every click into a picker that was just created, so there are
            // no old ticks to clear as in btnEmployeeClick.
            frm_SiteSelect->LoadSiteTree(host::kAllSiteTree);
            const std::string sites =
                StoredList(kSiteColumns.First, kSiteColumns.Second, kSiteColumns.Third);
            if (!sites.empty()) {
                SplitListItems(sites, items);
                CheckTreeNodesInList(items, frm_SiteSelect->fcTreeView1);
            }
        }
        if (frm_SiteSelect->ShowModal() == mrOk) {
            // The chosen names replace the whole memo. They reach the row's columns only when it
            // is posted.
            Memo3->SetText(SelectedSiteNames);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void Tfrm_GroupMgrEx::edtRemarkKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    if (Key == kEnter) {
        // Enter in the remark saves the row. The keystroke goes to whatever has the focus, and the
        // modifier keys held with Enter make no difference.
        SendCtrlS();
    }
}

bool Tfrm_GroupMgrEx::CheckNotice(TMemo* Memo, std::string& Part1, std::string& Part2,
                                  std::string& Part3, int MaxLength, int ChunkLength) {
    // Three parts must hold whatever passes the limit, or the rest would be lost unnoticed.
    if (ChunkLength <= 0 || MaxLength > 3 * ChunkLength) {
        throw Exception("详细：列表的最大长度" + std::to_string(MaxLength) + "超过三段" +
                        std::to_string(ChunkLength) + "字节所能保存的长度！");
    }
    // Cleared before the length check, so a refused text leaves three empty parts and nothing from
    // an earlier call.
    Part1.clear();
    Part2.clear();
    Part3.clear();

    TStringList lines;
    lines.SetText(Memo->Text());
    // Passing through the string list gives uniform line breaks and a closing CR LF, and these
    // count towards the limit: "A01;A02" has 7 bytes in the memo and 9 here.
    const std::string text = lines.Text();
    const std::size_t length = text.size();
    if (length > static_cast<std::size_t>(MaxLength)) {
        Application->MessageBox("详细：消息内容长度为\"" + std::to_string(length) + "\"超过\"" +
                                    std::to_string(MaxLength) + "\"的最大限制！",
                                Caption(), MB_OK | MB_ICONWARNING);
        return false;
    }
    const auto chunk = static_cast<std::size_t>(ChunkLength);
    auto part = [&](std::size_t index) {
        const std::size_t from = index * chunk;
        // 9000 bytes give parts of 4000, 4000 and 1000; 3000 bytes give one part and two empty
        // ones. The test is needed because substr throws when the start lies beyond the end.
        // Columns not needed are thus emptied, so no tail of a longer old list remains.
        return from < length ? text.substr(from, chunk) : std::string();
    };
    Part1 = part(0);
    Part2 = part(1);
    Part3 = part(2);
    return true;
}

void Tfrm_GroupMgrEx::GetNotice(TMemo* Memo, TDataSet* DataSet, const std::string& Field1,
                                const std::string& Field2, const std::string& Field3) {
    // Cleared before the test, so a closed or empty dataset leaves an empty memo and not the text
    // of another row.
    Memo->SetText("");
    if (!DataSet || !DataSet->Active() || DataSet->IsEmpty()) {
        return;
    }
    Memo->SetText(DataSet->FieldByName(Field1)->AsString() +
                  DataSet->FieldByName(Field2)->AsString() +
                  DataSet->FieldByName(Field3)->AsString());
}
