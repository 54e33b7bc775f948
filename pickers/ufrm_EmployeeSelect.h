#pragma once
// Tfrm_EmployeeSelect: the modal dialog in which the user ticks employees in a two-level tree,
// the login site and its direct subordinate sites with their employees ("甲(1001)"). The group
// window creates it on first use and keeps it, with its check marks, until the window closes.
// After OK, SelectedEmployeeCodes and SelectedEmployeeNames hold the ticked employees' codes and
// names in the same order, each item followed by ";", each at most 4000 bytes.
#include "pickers/ufrm_Picker.h"

#include <string>

class TClientDataSetEx;
class TStringList;

class Tfrm_EmployeeSelect : public Tfrm_Picker {
    Q_OBJECT
public:
    explicit Tfrm_EmployeeSelect(TComponent* owner = nullptr);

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

    void FormCreate(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    void fcTreeView1ToggleCheckbox(TfcTreeView* TreeView, TfcTreeNode* Node) override;
    void Button1Click(TObject* Sender) override;
};

// The one dialog instance, created on first use by the caller and released by it.
extern Tfrm_EmployeeSelect* frm_EmployeeSelect;
// The results of the last accepted dialog.
extern std::string SelectedEmployeeCodes;
extern std::string SelectedEmployeeNames;
