#pragma once
// What the site and the employee picker share: the bulk operations on their check trees, the
// downward cascade of a mark, and the byte limit of their result lists.
#include <cstddef>

class TfcTreeView;
class TfcTreeNode;
class TfcTreeNodes;
class TSpeedButton;

// A result list holds at most this many bytes of code-page-936 text.
constexpr std::size_t kMaxListBytes = 4000;
// The warning when a list is longer than that; the dialogs' own caption goes with it.
extern const char* const kListTooLongText;

// Begins an update of the nodes and ends it however the scope is left.
class TTreeUpdate {
public:
    explicit TTreeUpdate(TfcTreeNodes* nodes);
    ~TTreeUpdate();
    TTreeUpdate(const TTreeUpdate&) = delete;
    TTreeUpdate& operator=(const TTreeUpdate&) = delete;

private:
    TfcTreeNodes* nodes_;
};

// Sets the tree's bulk guard (its Tag) to 1 for the scope: mark changes made meanwhile do not
// cascade. Back to 0 however the scope is left.
class TBulkGuard {
public:
    explicit TBulkGuard(TfcTreeView* tree);
    ~TBulkGuard();
    TBulkGuard(const TBulkGuard&) = delete;
    TBulkGuard& operator=(const TBulkGuard&) = delete;

private:
    TfcTreeView* tree_;
};

// True while the bulk guard is up.
bool BulkGuardSet(const TfcTreeView* tree);

// Carries the node's mark down: a collapsed node is expanded with everything below it, and every
// direct child gets the node's mark (whose own report carries it further down).
void CascadeCheck(TfcTreeNode* node);
// Ticks every unticked node in tree order; each change is reported and may cascade.
void TickAllNodes(TfcTreeView* tree);
// Turns every mark over, in tree order, under the bulk guard: nothing cascades, nothing expands.
void InvertAllNodes(TfcTreeView* tree);
// "展开": expands every collapsed node that has children, with everything below it, and the
// caption becomes "收缩"; otherwise collapses them all and the caption becomes "展开".
void ExpandOrCollapseAll(TfcTreeView* tree, TSpeedButton* button);

// Clears every mark without a cascade (a copied tree starts unticked).
void ClearAllMarks(TfcTreeView* tree);
