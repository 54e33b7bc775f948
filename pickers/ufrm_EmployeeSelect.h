#pragma once
// Tfrm_EmployeeSelect: the modal dialog in which the user ticks employees in a two-level tree,
// the login site and its direct subordinate sites with their employees ("甲(1001)"). The group
// window creates it on first use and keeps it, with its check marks, until the window closes.
// After OK, SelectedEmployeeCodes and SelectedEmployeeNames hold the ticked employees' codes and
// names in the same order, each item followed by ";", each at most 4000 bytes.
#include "platform/ui/Forms.h"

#include <string>

class TPanel;
class TfcTreeView;
class TfcTreeNode;
class TBevel;
class TButton;
class TSpeedButton;
class TClientDataSetEx;
class TStringList;

class Tfrm_EmployeeSelect : public TForm {
    Q_OBJECT
public:
    explicit Tfrm_EmployeeSelect(TComponent* owner = nullptr);

    TPanel* Panel1;
    TfcTreeView* fcTreeView1;
    TBevel* Bevel1;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;
    TButton* Button4;
    TSpeedButton* SpeedButton1;
    TClientDataSetEx* cdsdata; // the employee query

    // The employee query: every column of the employees whose site is the login site (the host
    // value "Site") or one directly below it.
    static std::string BuildEmployeeSql();
    // Queries the employees of the login site and its direct subordinates and rebuilds the tree.
    // A failing query raises; the tree is then empty.
    void LoadEmployeeTree();
    // Employee nodes are the children of the site nodes (a site's name never counts as a code).
    // Ticks the employee node of each code of List (an employee node matches a code when the text
    // between its last "(" and last ")" equals it). Codes without a node are skipped.
    void CheckEmployees(const TStringList& List, TfcTreeView* Tree);
    // The first employee node, in tree order, whose code is Text; nullptr when there is none.
    TfcTreeNode* FindNodeContaining(TfcTreeView* Tree, const std::string& Text);

    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    void fcTreeView1ToggleCheckbox(TfcTreeView* TreeView, TfcTreeNode* Node);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
};

// The one dialog instance, created on first use by the caller and released by it.
extern Tfrm_EmployeeSelect* frm_EmployeeSelect;
// The results of the last accepted dialog.
extern std::string SelectedEmployeeCodes;
extern std::string SelectedEmployeeNames;
