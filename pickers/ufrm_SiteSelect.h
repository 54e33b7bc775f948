#pragma once
// Tfrm_SiteSelect: the modal dialog in which the user ticks sites in a copy of the host's site
// tree. The group window creates it for each use, pre-selects the stored list, shows it modally
// and reads SelectedSiteNames after OK: the ticked site nodes' texts, each followed by ";", at
// most 4000 bytes of code-page-936 text.
#include "platform/ui/Forms.h"

#include <string>

class TPanel;
class TfcTreeView;
class TfcTreeNode;
class TBevel;
class TButton;
class TSpeedButton;
class TCheckBox;
class TLabel;
class TEdit;

class Tfrm_SiteSelect : public TForm {
    Q_OBJECT
public:
    explicit Tfrm_SiteSelect(TComponent* owner = nullptr);

    TPanel* Panel1;
    TfcTreeView* fcTreeView1;
    TBevel* Bevel1;
    TButton* Button1;           // 选 择(&S): accept
    TButton* Button2;           // 清 空(&C): close without a result
    TButton* Button3;           // 反 选(&I): invert every tick
    TButton* Button4;           // 全 选(&A): tick every node
    TSpeedButton* SpeedButton1; // 展开 / 收缩 the whole tree
    TCheckBox* CheckBox1;       // 包括下属网点: switches the cascade
    TLabel* Label1;
    TEdit* Edit1; // locate a site by name on Enter

    // The tree becomes a copy of the host tree of that name, without check marks.
    void LoadSiteTree(const std::string& TreeName);

    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    void fcTreeView1ToggleCheckbox(TfcTreeView* TreeView, TfcTreeNode* Node);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void Edit1KeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
};

// The one dialog instance, created and released by the caller; nullptr between uses.
extern Tfrm_SiteSelect* frm_SiteSelect;
// The result of the last accepted dialog; emptied when a dialog is created.
extern std::string SelectedSiteNames;
