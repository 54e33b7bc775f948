#pragma once
// The form both pickers are built on: a fixed dialog of 372 x 433 in the middle of the desktop,
// its tree on a bordered panel at the top, a line, and below it the buttons 全 选, 反 选, 选 择,
// 清 空 and the flat 展开 button. The dialogs keep these parts as their own members and handlers.
#include "platform/ui/Forms.h"

class TPanel;
class TfcTreeView;
class TfcTreeNode;
class TBevel;
class TButton;
class TSpeedButton;

struct TPickerFrame {
    TPanel* Panel;
    TfcTreeView* Tree;
    TBevel* Bevel;
    TButton* Select;      // 选 择(&S): accept
    TButton* Clear;       // 清 空(&C): close without a result
    TButton* Invert;      // 反 选(&I): invert every tick
    TButton* TickAll;     // 全 选(&A): tick every node
    TSpeedButton* Expand; // 展开 / 收缩 the whole tree
};

// Sets up the form and builds its frame, in this order. panelHeight is the tree panel's height,
// bevelTop the line's position; the rest is the same for both dialogs.
TPickerFrame BuildPickerFrame(TForm* form, const char* name, const char* caption, int panelHeight,
                              int bevelTop);

// Builds the frame into the dialog's members (Panel1, fcTreeView1, Bevel1, Button1 to Button4,
// SpeedButton1) and hands the form's, the tree's and the buttons' events to the dialog's handlers
// of the same names.
template <class TPicker>
void BuildPickerForm(TPicker* dialog, const char* name, const char* caption, int panelHeight,
                     int bevelTop) {
    const TPickerFrame frame = BuildPickerFrame(dialog, name, caption, panelHeight, bevelTop);
    dialog->Panel1 = frame.Panel;
    dialog->fcTreeView1 = frame.Tree;
    dialog->Bevel1 = frame.Bevel;
    dialog->Button1 = frame.Select;
    dialog->Button2 = frame.Clear;
    dialog->Button3 = frame.Invert;
    dialog->Button4 = frame.TickAll;
    dialog->SpeedButton1 = frame.Expand;

    dialog->OnClose = [dialog](TObject* Sender, TCloseAction& Action) {
        dialog->FormClose(Sender, Action);
    };
    dialog->OnCreate = [dialog](TObject* Sender) { dialog->FormCreate(Sender); };
    dialog->OnKeyDown = [dialog](TObject* Sender, unsigned short& Key, TShiftState Shift) {
        dialog->FormKeyDown(Sender, Key, Shift);
    };
    dialog->fcTreeView1->OnToggleCheckbox = [dialog](TfcTreeView* TreeView, TfcTreeNode* Node) {
        dialog->fcTreeView1ToggleCheckbox(TreeView, Node);
    };
    dialog->Button1->OnClick = [dialog](TObject* Sender) { dialog->Button1Click(Sender); };
    dialog->Button2->OnClick = [dialog](TObject* Sender) { dialog->Button2Click(Sender); };
    dialog->Button3->OnClick = [dialog](TObject* Sender) { dialog->Button3Click(Sender); };
    dialog->Button4->OnClick = [dialog](TObject* Sender) { dialog->Button4Click(Sender); };
    dialog->SpeedButton1->OnClick = [dialog](TObject* Sender) {
        dialog->SpeedButton1Click(Sender);
    };
}
