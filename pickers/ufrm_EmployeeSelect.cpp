#include "pickers/ufrm_EmployeeSelect.h"

#include "pickers/pas_PickerTree.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/text/Gbk.h"
#include "platform/text/SqlQuote.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"
#include "shell/pas_Func.h"
#include "shell/udm_BasicData.h"

Tfrm_EmployeeSelect* frm_EmployeeSelect = nullptr;
std::string SelectedEmployeeCodes;
std::string SelectedEmployeeNames;

namespace {
constexpr const char* kCaption = "员工选择";

TButton* makeButton(Tfrm_EmployeeSelect* form, const char* name, const char* caption, int left) {
    auto* button = new TButton(form);
    button->SetName(name);
    button->SetParent(form);
    button->SetCaption(caption);
    button->SetBounds(left, 399, 75, 25);
    button->SetTabStop(false);
    return button;
}

// An employee node's text is the name followed by the code in parentheses, and a name may hold
// parentheses itself: the code is what the last "(" and the last ")" enclose, the name all before
// that "(". False for a text without such a part.
bool splitEmployeeText(const std::string& text, std::string& name, std::string& code) {
    const std::size_t open = text.rfind('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    name = text.substr(0, open);
    code = text.substr(open + 1, close - open - 1);
    return true;
}

// Employees hang below their site; a site's name may hold parentheses too, so the level decides.
bool isEmployeeNode(const TfcTreeNode* node) {
    return node->Parent() != nullptr;
}

std::string loginSiteLiteral() {
    std::string site;
    GetGlobalValue("Site", site);
    return QuotedSql(site);
}
} // namespace

Tfrm_EmployeeSelect::Tfrm_EmployeeSelect(TComponent* owner) : TForm(owner) {
    SetName("frm_EmployeeSelect");
    SetCaption(kCaption);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetClientSize(372, 433);
    Position = poDesktopCenter;
    KeyPreview = true;
    SetColor(clBtnFace);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnKeyDown = [this](TObject* Sender, unsigned short& Key, TShiftState Shift) {
        FormKeyDown(Sender, Key, Shift);
    };

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(386);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetBorderWidth(10);

    fcTreeView1 = new TfcTreeView(this);
    fcTreeView1->SetName("fcTreeView1");
    fcTreeView1->SetParent(Panel1);
    fcTreeView1->SetAlign(alClient);
    fcTreeView1->SetTabStop(true);
    fcTreeView1->SetOptions(TfcTreeViewOptions{tvoHideSelection, tvoShowButtons, tvoShowLines,
                                               tvoShowRoot, tvoToolTips});
    fcTreeView1->SetIndent(19);
    fcTreeView1->Font()->SetName("MS Sans Serif");
    fcTreeView1->Font()->SetHeight(-11);
    fcTreeView1->OnToggleCheckbox = [this](TfcTreeView* TreeView, TfcTreeNode* Node) {
        fcTreeView1ToggleCheckbox(TreeView, Node);
    };

    Bevel1 = new TBevel(this);
    Bevel1->SetName("Bevel1");
    Bevel1->SetParent(this);
    Bevel1->SetShape(bsTopLine);
    Bevel1->SetBounds(9, 388, 354, 2);

    Button1 = makeButton(this, "Button1", "选 择(&S)", 207);
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2 = makeButton(this, "Button2", "清 空(&C)", 288);
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3 = makeButton(this, "Button3", "反 选(&I)", 127);
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
    Button4 = makeButton(this, "Button4", "全 选(&A)", 47);
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };

    SpeedButton1 = new TSpeedButton(this);
    SpeedButton1->SetName("SpeedButton1");
    SpeedButton1->SetParent(this);
    SpeedButton1->SetFlat(true);
    SpeedButton1->SetCaption("展开");
    SpeedButton1->SetBounds(9, 399, 30, 25);
    SpeedButton1->OnClick = [this](TObject* Sender) { SpeedButton1Click(Sender); };

    cdsdata = new TClientDataSetEx(this);
    cdsdata->SetName("cdsdata");
}

std::string Tfrm_EmployeeSelect::BuildEmployeeSql() {
    // The login site and the sites directly below it.
    std::string sql = "Select /*+index (t,TAB_EMPLOYEE_P)*/ * from TAB_EMPLOYEE t where "
                      "t.OWNER_SITE=";
    sql += loginSiteLiteral();
    sql += " or exists (select /*+index (a, TAB_SITE_I) */ 1 from tab_Site a where "
           "a.SUPERIOR_SITE=";
    sql += loginSiteLiteral();
    sql += " and a.SITE_NAME=t.OWNER_SITE)";
    return sql;
}

void Tfrm_EmployeeSelect::LoadEmployeeTree() {
    TfcTreeNodes* nodes = fcTreeView1->Items();
    TTreeUpdate update(nodes);
    nodes->Clear();
    try {
        cdsdata->Close();
        cdsdata->CommandText = BuildEmployeeSql();
        cdsdata->Open();
        // Rows come in the server's order: a site whose employees are not in one run gets a node
        // for each run.
        std::string lastSite;
        TfcTreeNode* parent = nullptr;
        for (cdsdata->First(); !cdsdata->Eof(); cdsdata->Next()) {
            const std::string site = cdsdata->FieldByName("OWNER_SITE")->AsString();
            if (!parent || site != lastSite) {
                lastSite = site;
                parent = nodes->AddChild(nullptr, site);
            }
            TfcTreeNode* employee = nodes->AddChild(
                parent, cdsdata->FieldByName("EMPLOYEE_NAME")->AsString() + "(" +
                            cdsdata->FieldByName("EMPLOYEE_CODE")->AsString() + ")");
            employee->SetCheckboxType(tvctCheckbox);
        }
    } catch (...) {
        nodes->Clear(); // no half-built tree
        throw;
    }
}

void Tfrm_EmployeeSelect::CheckEmployees(const TStringList& List, TfcTreeView* Tree) {
    TTreeUpdate update(Tree->Items());
    for (const std::string& code : List) {
        if (TfcTreeNode* node = FindNodeContaining(Tree, code)) {
            node->SetChecked(true);
        }
    }
}

TfcTreeNode* Tfrm_EmployeeSelect::FindNodeContaining(TfcTreeView* Tree, const std::string& Text) {
    if (Text.empty()) {
        return nullptr;
    }
    TfcTreeNodes* nodes = Tree->Items();
    std::string name;
    std::string code;
    for (int i = 0; i < nodes->Count(); ++i) {
        TfcTreeNode* node = nodes->Item(i);
        if (isEmployeeNode(node) && splitEmployeeText(node->Text(), name, code) && code == Text) {
            return node;
        }
    }
    return nullptr;
}

void Tfrm_EmployeeSelect::FormCreate(TObject* Sender) {
    (void)Sender;
    cdsdata->BindConnection(dm_BasicData ? dm_BasicData->HostConnection() : 0);
    SelectedEmployeeCodes.clear();
}

void Tfrm_EmployeeSelect::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender, (void)Action;
    // A refused selection never outlives the dialog, neither list of it.
    if (gbk::byteLength(SelectedEmployeeCodes) > kMaxListBytes ||
        gbk::byteLength(SelectedEmployeeNames) > kMaxListBytes) {
        SelectedEmployeeCodes.clear();
        SelectedEmployeeNames.clear();
    }
}

void Tfrm_EmployeeSelect::FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
    (void)Sender, (void)Shift;
    if (Key == VK_ESCAPE) {
        Close();
    }
}

void Tfrm_EmployeeSelect::fcTreeView1ToggleCheckbox(TfcTreeView* TreeView, TfcTreeNode* Node) {
    if (BulkGuardSet(TreeView)) {
        return;
    }
    CascadeCheck(Node);
}

void Tfrm_EmployeeSelect::Button1Click(TObject* Sender) {
    (void)Sender;
    SelectedEmployeeCodes.clear();
    SelectedEmployeeNames.clear();
    TfcTreeNodes* nodes = fcTreeView1->Items();
    std::string name;
    std::string code;
    for (int i = 0; i < nodes->Count(); ++i) {
        const TfcTreeNode* node = nodes->Item(i);
        if (node->Checked() && isEmployeeNode(node) &&
            splitEmployeeText(node->Text(), name, code)) {
            SelectedEmployeeNames += name + ";";
            SelectedEmployeeCodes += code + ";";
        }
    }
    if (gbk::byteLength(SelectedEmployeeCodes) > kMaxListBytes ||
        gbk::byteLength(SelectedEmployeeNames) > kMaxListBytes) {
        Application->MessageBox(kListTooLongText, kCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    SetModalResult(mrOk);
}

void Tfrm_EmployeeSelect::Button2Click(TObject* Sender) {
    (void)Sender;
    Close();
}

void Tfrm_EmployeeSelect::Button3Click(TObject* Sender) {
    (void)Sender;
    InvertAllNodes(fcTreeView1);
}

void Tfrm_EmployeeSelect::Button4Click(TObject* Sender) {
    (void)Sender;
    TickAllNodes(fcTreeView1);
}

void Tfrm_EmployeeSelect::SpeedButton1Click(TObject* Sender) {
    (void)Sender;
    ExpandOrCollapseAll(fcTreeView1, SpeedButton1);
}
