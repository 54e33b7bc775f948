#include "pickers/ufrm_Picker.h"

#include "framework/pas_WindowParts.h"
#include "pickers/pas_PickerTree.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"

namespace {

TButton* newButton(TForm* form, const char* name, const char* caption, int left) {
    auto* button = NewControl<TButton>(form, form, name);
    button->SetCaption(caption);
    button->SetBounds(left, 399, 75, 25);
    button->SetTabStop(false);
    return button;
}

} // namespace

Tfrm_Picker::Tfrm_Picker(TComponent* owner, const char* name, const char* caption, int panelHeight,
                         int bevelTop)
    : TForm(owner) {
    SetName(name);
    SetCaption(caption);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetClientSize(372, 433);
    Position = poDesktopCenter;
    KeyPreview = true;
    SetColor(clBtnFace);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    // The handlers the dialogs give are virtual: these run only once the dialog is whole.
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnKeyDown = [this](TObject* Sender, unsigned short& Key, TShiftState Shift) {
        FormKeyDown(Sender, Key, Shift);
    };

    Panel1 = NewControl<TPanel>(this, this, "Panel1");
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(panelHeight);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetBorderWidth(10);

    fcTreeView1 = NewControl<TfcTreeView>(this, Panel1, "fcTreeView1");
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

    Bevel1 = NewControl<TBevel>(this, this, "Bevel1");
    Bevel1->SetShape(bsTopLine);
    Bevel1->SetBounds(9, bevelTop, 354, 2);

    Button1 = newButton(this, "Button1", "选 择(&S)", 207);
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2 = newButton(this, "Button2", "清 空(&C)", 288);
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3 = newButton(this, "Button3", "反 选(&I)", 127);
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
    Button4 = newButton(this, "Button4", "全 选(&A)", 47);
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };

    SpeedButton1 = NewControl<TSpeedButton>(this, this, "SpeedButton1");
    SpeedButton1->SetFlat(true);
    SpeedButton1->SetCaption("展开");
    SpeedButton1->SetBounds(9, 399, 30, 25);
    SpeedButton1->OnClick = [this](TObject* Sender) { SpeedButton1Click(Sender); };
}

void Tfrm_Picker::FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
    (void)Sender, (void)Shift;
    if (Key == VK_ESCAPE) {
        Close();
    }
}

// No tick is changed and no modal result is set here, so the caller does not see mrOk from this
// button.
void Tfrm_Picker::Button2Click(TObject* Sender) {
    (void)Sender;
    Close();
}

void Tfrm_Picker::Button3Click(TObject* Sender) {
    (void)Sender;
    InvertAllNodes(fcTreeView1);
}

void Tfrm_Picker::Button4Click(TObject* Sender) {
    (void)Sender;
    TickAllNodes(fcTreeView1);
}

void Tfrm_Picker::SpeedButton1Click(TObject* Sender) {
    (void)Sender;
    ExpandOrCollapseAll(fcTreeView1, SpeedButton1);
}
