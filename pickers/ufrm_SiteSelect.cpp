#include "pickers/ufrm_SiteSelect.h"

#include "datamodules/pas_Func.h"
#include "framework/pas_WindowParts.h"
#include "pickers/pas_PickerTree.h"
#include "platform/text/Blanks.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"

Tfrm_SiteSelect* frm_SiteSelect = nullptr;
std::string SelectedSiteNames;

namespace {
constexpr const char* kCaption = "站点选择";
// StringData of the nodes that count as sites. Nodes of another kind may be ticked, but they give
// no name to the result and the search passes over them.
constexpr const char* kSiteKind = "站点";
} // namespace

Tfrm_SiteSelect::Tfrm_SiteSelect(TComponent* owner)
    : Tfrm_Picker(owner, "frm_SiteSelect", kCaption, 361, 392) {
    CheckBox1 = NewControl<TCheckBox>(this, this, "CheckBox1");
    CheckBox1->SetCaption("包括下属网点");
    CheckBox1->SetBounds(9, 366, 97, 17);
    CheckBox1->SetChecked(true);

    Label1 = NewControl<TLabel>(this, this, "Label1");
    Label1->SetCaption("站点定位");
    Label1->SetLeft(155);
    Label1->SetTop(368);

    Edit1 = NewControl<TEdit>(this, this, "Edit1");
    Edit1->SetBounds(208, 365, 144, 21);
    Edit1->SetTabStop(false);
    Edit1->OnKeyDown = [this](TObject* Sender, unsigned short& Key, TShiftState Shift) {
        Edit1KeyDown(Sender, Key, Shift);
    };
}

void Tfrm_SiteSelect::LoadSiteTree(const std::string& TreeName) {
    TfcTreeNodes* source = GetGlobalTreeNodes(TreeName);
    TfcTreeNodes* nodes = fcTreeView1->Items();
    // The update object spans both the copying and the clearing of marks, and ends with the
    // method.
    TTreeUpdate update(nodes);
    nodes->Assign(source);
    // Marks of the host's own tree are not this dialog's selection: only the caller's
    // pre-selection may tick anything.
    ClearAllMarks(fcTreeView1);
}

void Tfrm_SiteSelect::FormCreate(TObject* Sender) {
    (void)Sender;
    SelectedSiteNames.clear();
}

void Tfrm_SiteSelect::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender, (void)Action;
    // The limit counts code-page-936 bytes, where a Chinese character takes two: "甲乙;" counts 5. A
    // list of exactly kMaxListBytes is kept.
    if (gbk::byteLength(SelectedSiteNames) > kMaxListBytes) {
        SelectedSiteNames.clear();
    }
}

void Tfrm_SiteSelect::fcTreeView1ToggleCheckbox(TfcTreeView* TreeView, TfcTreeNode* Node) {
    // A bulk change of the tree sets the guard, so the toggles it causes start no cascade of their
    // own. With the box unticked a toggle stays on its one node.
    if (BulkGuardSet(TreeView) || !CheckBox1->Checked()) {
        return;
    }
    CascadeCheck(Node);
}

void Tfrm_SiteSelect::Button1Click(TObject* Sender) {
    (void)Sender;
    // Emptied first because a refused list is still there when the user unticks some sites and
    // clicks again; the names would otherwise be added to it.
    SelectedSiteNames.clear();
    TfcTreeNodes* nodes = fcTreeView1->Items();
    for (int i = 0; i < nodes->Count(); ++i) {
        const TfcTreeNode* node = nodes->Item(i);
        if (node->Checked() && node->StringData == kSiteKind) {
            SelectedSiteNames += node->Text() + ";";
        }
    }
    if (gbk::byteLength(SelectedSiteNames) > kMaxListBytes) {
        // The too-long text stays until the dialog closes (FormClose empties it).
        Application->MessageBox(kListTooLongText, kCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    SetModalResult(mrOk);
}

void Tfrm_SiteSelect::Edit1KeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
    (void)Sender, (void)Shift;
    TfcTreeNodes* nodes = fcTreeView1->Items();
    if (Key != VK_RETURN || nodes->Count() == 0) {
        return;
    }
    const std::string name(TrimControls(Edit1->Text()));
    if (name.empty()) {
        return;
    }
    // Asked before and after the search. It compares only the text, so a selected node that
    // already bears the name stays selected, even when an earlier site node has the same name.
    auto selectedIsNamed = [&] {
        const TfcTreeNode* selected = fcTreeView1->Selected();
        return selected && selected->Text() == name;
    };
    if (!selectedIsNamed()) {
        for (int i = 0; i < nodes->Count(); ++i) {
            TfcTreeNode* node = nodes->Item(i);
            if (node->StringData == kSiteKind && node->Text() == name) {
                fcTreeView1->SetSelected(node);
                break;
            }
        }
    }
    if (!selectedIsNamed()) {
        // The whole entry is selected, so the next typing replaces the name that was not found.
        Edit1->SelectAll();
        Application->MessageBox("详细：站点\"" + name + "\"不存在树形列表中！", kCaption,
                                MB_OK | MB_ICONWARNING);
        return;
    }
    fcTreeView1->SetFocus();
}
