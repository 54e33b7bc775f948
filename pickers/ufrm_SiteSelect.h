#pragma once
// Tfrm_SiteSelect: the modal dialog in which the user ticks sites in a copy of the host's site
// tree. The group window creates it for each use, pre-selects the stored list, shows it modally
// and reads SelectedSiteNames after OK: the ticked site nodes' texts, each followed by ";", at
// most 4000 bytes of code-page-936 text.
#include "pickers/ufrm_Picker.h"

#include <string>

class TCheckBox;
class TLabel;
class TEdit;

class Tfrm_SiteSelect : public Tfrm_Picker {
    Q_OBJECT
public:
    explicit Tfrm_SiteSelect(TComponent* owner = nullptr);

    TCheckBox* CheckBox1; // 包括下属网点: switches the cascade
    TLabel* Label1;
    TEdit* Edit1; // locate a site by name on Enter

    // The tree becomes a copy of the host tree of that name, without check marks.
    void LoadSiteTree(const std::string& TreeName);

    void FormCreate(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    void fcTreeView1ToggleCheckbox(TfcTreeView* TreeView, TfcTreeNode* Node) override;
    void Button1Click(TObject* Sender) override;
    void Edit1KeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
};

// The one dialog instance, created and released by the caller; nullptr between uses.
extern Tfrm_SiteSelect* frm_SiteSelect;
// The result of the last accepted dialog; emptied when a dialog is created.
extern std::string SelectedSiteNames;
