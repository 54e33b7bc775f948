/*
 * Works on a check tree through its flat node list, so a single loop reaches nodes of every depth.
 * Each bulk operation holds a TTreeUpdate while it changes nodes; inverting and clearing also
 * raise the guard in the tree's Tag. CascadeCheck does not look at that guard itself, so whoever
 * reacts to a mark change has to ask BulkGuardSet before calling it.
 */
#include "pickers/pas_PickerTree.h"

#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"

const char* const kListTooLongText = "详细：您的选择超过了最大限制(4000个字符)！";

namespace {
constexpr const char* kExpandCaption = "展开";
constexpr const char* kCollapseCaption = "收缩";
} // namespace

TTreeUpdate::TTreeUpdate(TfcTreeNodes* nodes) : nodes_(nodes) {
    nodes_->BeginUpdate();
}

TTreeUpdate::~TTreeUpdate() {
    nodes_->EndUpdate();
}

// The Tag is a flag and not a count: use one guard per tree at a time, and keep the Tag free of
// other uses.
TBulkGuard::TBulkGuard(TfcTreeView* tree) : tree_(tree) {
    tree_->Tag = 1;
}

TBulkGuard::~TBulkGuard() {
    tree_->Tag = 0;
}

bool BulkGuardSet(const TfcTreeView* tree) {
    return tree->Tag != 0;
}

void CascadeCheck(TfcTreeNode* node) {
    TTreeUpdate update(node->Owner());
    if (!node->Expanded()) {
        node->Expand(true);
    }
    const bool checked = node->Checked();
    // A child's own report may reach further down but never changes this node's children list.
    for (int i = 0; i < node->Count(); ++i) {
        node->Item(i)->SetChecked(checked);
    }
}

void TickAllNodes(TfcTreeView* tree) {
    TfcTreeNodes* nodes = tree->Items();
    TTreeUpdate update(nodes);
    for (int i = 0; i < nodes->Count(); ++i) {
        TfcTreeNode* node = nodes->Item(i);
        // A cascade from a parent may already have ticked this node; skipping it avoids a second
        // report.
        if (!node->Checked()) {
            node->SetChecked(true);
        }
    }
}

void InvertAllNodes(TfcTreeView* tree) {
    TfcTreeNodes* nodes = tree->Items();
    TTreeUpdate update(nodes);
    // Without the guard, an unticked parent and child would go wrong: the parent's tick cascades
    // to the child, and the loop then turns the child off again.
    TBulkGuard guard(tree);
    for (int i = 0; i < nodes->Count(); ++i) {
        TfcTreeNode* node = nodes->Item(i);
        node->SetChecked(!node->Checked());
    }
}

void ExpandOrCollapseAll(TfcTreeView* tree, TSpeedButton* button) {
    TfcTreeNodes* nodes = tree->Items();
    // The caption is the only record of the direction, so it must match one of the two constants
    // exactly.
    const bool expand = button->Caption() == kExpandCaption;
    {
        TTreeUpdate update(nodes);
        for (int i = 0; i < nodes->Count(); ++i) {
            TfcTreeNode* node = nodes->Item(i);
            if (!node->HasChildren()) {
                continue;
            }
            if (expand && !node->Expanded()) {
                // Opens the whole subtree, so the descendants met later in the loop are usually
                // skipped.
                node->Expand(true);
            } else if (!expand && node->Expanded()) {
                node->Collapse(true);
            }
        }
    }
    button->SetCaption(expand ? kCollapseCaption : kExpandCaption);
}

void ClearAllMarks(TfcTreeView* tree) {
    TfcTreeNodes* nodes = tree->Items();
    TTreeUpdate update(nodes);
    TBulkGuard guard(tree);
    for (int i = 0; i < nodes->Count(); ++i) {
        nodes->Item(i)->SetChecked(false);
    }
}
