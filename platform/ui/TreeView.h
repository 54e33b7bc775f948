#pragma once
// TfcTreeView: a tree of nodes with check marks. Every node has a text, a kind string
// (StringData), a check-box type and a check mark; every change of a mark, by a click or by code,
// is reported to OnToggleCheckbox, also the changes the handler itself makes, so a handler can
// carry a mark down the tree.
#include "platform/ui/Controls.h"

#include <QFlags>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeView;
class QModelIndex;
class TfcTreeModel;
class TfcTreeNodes;
class TfcTreeView;

enum TfcTreeViewCheckboxType { tvctNone, tvctCheckbox, tvctRadioGroup };

class TfcTreeNode {
public:
    TfcTreeNode(TfcTreeNodes* owner, TfcTreeNode* parent);
    TfcTreeNode(const TfcTreeNode&) = delete;
    TfcTreeNode& operator=(const TfcTreeNode&) = delete;

    TfcTreeNodes* Owner() const { return owner_; }
    TfcTreeView* TreeView() const;

    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    // The kind string ("站点", "省份" in the site tree) and a second free string.
    std::string StringData;
    std::string StringData2;
    void* Data = nullptr;

    TfcTreeViewCheckboxType CheckboxType() const { return checkboxType_; }
    void SetCheckboxType(TfcTreeViewCheckboxType type);
    // A mark is kept also on a node without a check box; it only does not show. Setting a mark
    // that changes it fires OnToggleCheckbox; checking a radio node unchecks its radio siblings,
    // each of which is reported too.
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

    bool Expanded() const;
    void SetExpanded(bool expanded);
    void Expand(bool recurse);
    void Collapse(bool recurse);

    bool Selected() const;
    void SetSelected(bool selected);

    TfcTreeNode* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(children_.size()); }
    bool HasChildren() const { return !children_.empty(); }
    TfcTreeNode* Item(int index) const; // Exception on a bad index
    TfcTreeNode* operator[](int index) const { return Item(index); }
    int Index() const { return index_; } // among its siblings
    int Level() const;                   // 0 for a top-level node
    int AbsoluteIndex() const;           // position in tree order
    TfcTreeNode* GetFirstChild() const;
    TfcTreeNode* GetNextSibling() const;
    TfcTreeNode* GetPrevSibling() const;
    // The next node in tree order: the first child, else the next sibling, else the next sibling
    // of the nearest ancestor that has one; nullptr after the last.
    TfcTreeNode* GetNext() const;

    // Removes the node and everything below it from the tree; the node is freed.
    void Delete();

private:
    friend class TfcTreeNodes;
    friend class TfcTreeModel;
    TfcTreeNodes* owner_;
    TfcTreeNode* parent_;
    int index_ = 0;
    mutable int absoluteIndex_ = 0; // valid while the owner's order is
    std::string text_;
    TfcTreeViewCheckboxType checkboxType_ = tvctNone;
    bool checked_ = false;
    std::vector<std::unique_ptr<TfcTreeNode>> children_;
};

class TfcTreeNodes {
public:
    explicit TfcTreeNodes(TfcTreeView* owner);
    ~TfcTreeNodes();
    TfcTreeNodes(const TfcTreeNodes&) = delete;
    TfcTreeNodes& operator=(const TfcTreeNodes&) = delete;

    TfcTreeView* Owner() const { return owner_; }

    // A new last node on the level of sibling (the top level when sibling is nullptr).
    TfcTreeNode* Add(TfcTreeNode* sibling, const std::string& text);
    // A new last child of parent (a top-level node when parent is nullptr).
    TfcTreeNode* AddChild(TfcTreeNode* parent, const std::string& text);
    void Delete(TfcTreeNode* node);
    void Clear();
    // Replaces all nodes with a copy of source's: the same structure, and per node the text, the
    // strings, the check-box type and the check mark (copied marks are not reported).
    void Assign(const TfcTreeNodes* source);

    // Painting waits until the outermost EndUpdate; marks are reported at once all the same.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // Every node in tree order (a node before its children, siblings in order).
    int Count() const;
    TfcTreeNode* Item(int index) const; // Exception on a bad index
    TfcTreeNode* operator[](int index) const { return Item(index); }
    TfcTreeNode* GetFirstNode() const;
    int TopCount() const { return static_cast<int>(roots_.size()); }
    TfcTreeNode* TopItem(int index) const; // Exception on a bad index

private:
    friend class TfcTreeNode;
    friend class TfcTreeModel;
    friend class TfcTreeView;
    std::vector<std::unique_ptr<TfcTreeNode>>& SiblingsOf(TfcTreeNode* parent);
    TfcTreeNode* Insert(TfcTreeNode* parent, const std::string& text);
    void Remove(TfcTreeNode* node);
    void EnsureOrder() const;
    void CopyChildren(TfcTreeNode* parent, const std::vector<std::unique_ptr<TfcTreeNode>>& from);

    TfcTreeView* owner_;
    std::vector<std::unique_ptr<TfcTreeNode>> roots_;
    int updateCount_ = 0;
    mutable bool orderValid_ = false;
    mutable std::vector<TfcTreeNode*> order_;
};

enum TfcTreeViewOption : unsigned {
    tvoAutoURL = 1u << 0,
    tvoExpandOnDblClk = 1u << 1,
    tvoHideSelection = 1u << 2,
    tvoHotTrack = 1u << 3,
    tvoRowSelect = 1u << 4,
    tvoShowButtons = 1u << 5,
    tvoShowLines = 1u << 6,
    tvoShowRoot = 1u << 7,
    tvoToolTips = 1u << 8,
};
Q_DECLARE_FLAGS(TfcTreeViewOptions, TfcTreeViewOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TfcTreeViewOptions)

using TfcItemNotifyEvent = std::function<void(TfcTreeView* TreeView, TfcTreeNode* Node)>;

class TfcTreeView : public TWinControl {
    Q_OBJECT
public:
    explicit TfcTreeView(TComponent* owner = nullptr);
    ~TfcTreeView() override;

    TfcTreeNodes* Items() { return items_.get(); }
    const TfcTreeNodes* Items() const { return items_.get(); }

    TfcTreeNode* Selected() const;
    void SetSelected(TfcTreeNode* node);

    void FullExpand();
    void FullCollapse();

    TfcTreeViewOptions Options() const { return options_; }
    void SetOptions(TfcTreeViewOptions options);
    int Indent() const;
    void SetIndent(int indent);

    TfcItemNotifyEvent OnToggleCheckbox;

    QTreeView* View() const { return view_; }
    // The model index of a node, for tests that click it.
    QModelIndex IndexOf(const TfcTreeNode* node) const;

private:
    friend class TfcTreeNode;
    friend class TfcTreeNodes;
    friend class TfcTreeModel;
    void CheckChanged(TfcTreeNode* node);

    QTreeView* view_;
    TfcTreeModel* model_;
    std::unique_ptr<TfcTreeNodes> items_;
    TfcTreeViewOptions options_;
};
