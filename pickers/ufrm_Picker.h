#pragma once
// Tfrm_Picker: the form both pickers are built on, a fixed dialog of 372 x 433 in the middle of
// the desktop. Its tree fills a bordered panel at the top; below a line are the buttons 全 选,
// 反 选, 选 择, 清 空 and the flat 展开 button. Esc and 清 空 close it without a result; the
// dialogs give the creation, the closing, the cascade of a tick and the acceptance.
#include "platform/ui/Forms.h"

class TPanel;
class TfcTreeView;
class TfcTreeNode;
class TBevel;
class TButton;
class TSpeedButton;

class Tfrm_Picker : public TForm {
    Q_OBJECT
public:
    TPanel* Panel1;
    TfcTreeView* fcTreeView1;
    TBevel* Bevel1;
    TButton* Button1;           // 选 择(&S): accept
    TButton* Button2;           // 清 空(&C): close without a result
    TButton* Button3;           // 反 选(&I): invert every tick
    TButton* Button4;           // 全 选(&A): tick every node
    TSpeedButton* SpeedButton1; // 展开 / 收缩 the whole tree

    virtual void FormCreate(TObject* Sender) = 0;
    virtual void FormClose(TObject* Sender, TCloseAction& Action) = 0;
    virtual void fcTreeView1ToggleCheckbox(TfcTreeView* TreeView, TfcTreeNode* Node) = 0;
    virtual void Button1Click(TObject* Sender) = 0;

    void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);

protected:
    // name and caption are the dialog's; panelHeight is the tree panel's height, bevelTop where
    // the line runs.
    Tfrm_Picker(TComponent* owner, const char* name, const char* caption, int panelHeight,
                int bevelTop);
};
