#include "pickers/ufrm_EmployeeSelect.h"

#include "datamodules/pas_Func.h"
#include "datamodules/udm_BasicData.h"
#include "pickers/pas_PickerTree.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/text/Gbk.h"
#include "platform/text/SqlQuote.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"

Tfrm_EmployeeSelect* frm_EmployeeSelect = nullptr;
std::string SelectedEmployeeCodes;
std::string SelectedEmployeeNames;

namespace {
constexpr const char* kCaption = "员工选择";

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

Tfrm_EmployeeSelect::Tfrm_EmployeeSelect(TComponent* owner)
    : Tfrm_Picker(owner, "frm_EmployeeSelect", kCaption, 386, 388) {
    cdsdata = NewComponent<TClientDataSetEx>(this, "cdsdata");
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
    // The connection of the windows that save: a report window opened since the group window
    // has its own, which may be a standby that lags.
    cdsdata->BindConnection(dm_BasicData ? dm_BasicData->DataConnection() : 0);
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
