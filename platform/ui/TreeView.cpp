/*
 * Shows a tree of nodes, each with an optional check box or radio button, in a QTreeView. The
 * nodes own their children, while the Qt model holds no data of its own: its indexes carry raw
 * node pointers, and it reads the nodes when the view asks. Edits to the structure must therefore
 * sit between the model's begin and end calls, and edits to a node must emit dataChanged. A click
 * reaches the model's setData and from there the same SetChecked that the program calls, which
 * ends in OnToggleCheckbox. Absolute positions come from a flat list that is rebuilt on demand
 * after the structure changes.
 */
#include "platform/ui/TreeView.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace {
// Private role by which the style asks the model whether an item is a radio node; data() answers
// it.
constexpr int kRadioRole = Qt::UserRole + 1;

[[noreturn]] void BadIndex(int index) {
    throw Exception(gbk::fromUtf8("树节点序号超出范围（") + std::to_string(index) +
                    gbk::fromUtf8("）。请把这条信息告诉管理员。"));
}

// Draws the check indicator of radio nodes as a radio button.
class TfcTreeStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorItemViewItemCheck) {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (item && item->index.data(kRadioRole).toBool()) {
                QStyleOptionButton radio;
                // Only the common base part is assigned (state, rectangle, palette), so the radio
                // button appears where the check box would be and with its on/off state.
                radio.QStyleOption::operator=(*option);
                QProxyStyle::drawPrimitive(PE_IndicatorRadioButton, &radio, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};
} // namespace

// The nodes as Qt sees them; every change goes through the node collection, which tells it.
class TfcTreeModel : public QAbstractItemModel {
public:
    // The view becomes the QObject parent, so it must exist before the model; ~TfcTreeView deletes
    // the model earlier than that parent would.
    explicit TfcTreeModel(TfcTreeView* tree) : QAbstractItemModel(tree->View()), tree_(tree) {}

    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;

    // A null node gives the invalid index, which Qt takes as the invisible root. The row comes
    // from index_, so index_ must equal the node's position among its siblings whenever Qt may
    // ask.
    QModelIndex IndexOf(const TfcTreeNode* node) const {
        return node ? createIndex(node->index_, 0, const_cast<TfcTreeNode*>(node)) : QModelIndex();
    }
    // The pointer is not checked against the tree: an index must not be used after its node is
    // deleted.
    static TfcTreeNode* NodeOf(const QModelIndex& index) {
        return index.isValid() ? static_cast<TfcTreeNode*>(index.internalPointer()) : nullptr;
    }
    void NodeChanged(const TfcTreeNode* node) {
        const QModelIndex i = IndexOf(node);
        emit dataChanged(i, i);
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (column != 0 || row < 0) {
            return {};
        }
        const TfcTreeNode* p = NodeOf(parent);
        // An invalid parent index stands for the root level, whose nodes are in the collection and
        // not under a node.
        const auto& siblings = p ? p->children_ : tree_->Items()->roots_;
        if (row >= static_cast<int>(siblings.size())) {
            return {};
        }
        return createIndex(row, 0, siblings[static_cast<std::size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override {
        const TfcTreeNode* node = NodeOf(child);
        return node ? IndexOf(node->parent_) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override {
        if (parent.column() > 0) {
            return 0;
        }
        const TfcTreeNode* p = NodeOf(parent);
        return p ? p->Count() : tree_->Items()->TopCount();
    }
    int columnCount(const QModelIndex&) const override { return 1; }

    QVariant data(const QModelIndex& index, int role) const override {
        const TfcTreeNode* node = NodeOf(index);
        if (!node) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            return gbk::toQString(node->Text());
        case Qt::ToolTipRole:
            return tree_->Options().testFlag(tvoToolTips) ? gbk::toQString(node->Text())
                                                          : QVariant();
        case Qt::CheckStateRole:
            if (node->CheckboxType() == tvctNone) {
                // An empty value, unlike Qt::Unchecked, makes the view draw no box at all.
                return {};
            }
            return node->Checked() ? Qt::Checked : Qt::Unchecked;
        case kRadioRole:
            return node->CheckboxType() == tvctRadioGroup;
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        TfcTreeNode* node = NodeOf(index);
        if (!node || role != Qt::CheckStateRole || node->CheckboxType() == tvctNone) {
            return false;
        }
        const bool checked = value.toInt() == Qt::Checked;
        // A radio button is turned off only by turning on another.
        if (node->CheckboxType() == tvctRadioGroup && !checked) {
            return false;
        }
        // No dataChanged is needed here, because SetChecked emits it through NodeChanged, for this
        // node and for any radio sibling it turns off.
        RunGuarded([&] { node->SetChecked(checked); });
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const TfcTreeNode* node = NodeOf(index);
        if (!node) {
            return Qt::NoItemFlags;
        }
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (node->CheckboxType() != tvctNone) {
            // Without this flag the view shows the box but does not pass clicks on to setData.
            f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }

private:
    TfcTreeView* tree_;
};

// --- TfcTreeNode ---

TfcTreeNode::TfcTreeNode(TfcTreeNodes* owner, TfcTreeNode* parent)
    : owner_(owner), parent_(parent) {}

TfcTreeView* TfcTreeNode::TreeView() const {
    return owner_->Owner();
}

void TfcTreeNode::SetText(const std::string& text) {
    if (text_ != text) {
        text_ = text;
        TreeView()->model_->NodeChanged(this);
    }
}

// checked_ is left as it is; only the way the node is shown changes.
void TfcTreeNode::SetCheckboxType(TfcTreeViewCheckboxType type) {
    if (checkboxType_ != type) {
        checkboxType_ = type;
        TreeView()->model_->NodeChanged(this);
    }
}

void TfcTreeNode::SetChecked(bool checked) {
    if (checked_ == checked) {
        return; // no change, no report: this is what ends a cascade
    }
    // Stored before the siblings and the handler run, so a repeated call with the same value from
    // a handler returns at once.
    checked_ = checked;
    TreeView()->model_->NodeChanged(this);
    if (checked && checkboxType_ == tvctRadioGroup) {
        const auto& siblings = owner_->SiblingsOf(parent_);
        for (const auto& s : siblings) {
            if (s.get() != this && s->checkboxType_ == tvctRadioGroup) {
                // The sibling goes through its own SetChecked and so reports too, before this node
                // does. With A checked, checking B reports A (off) and then B (on); siblings
                // already off report nothing. A call with false never enters this loop, so the
                // cascade is one step deep.
                s->SetChecked(false);
            }
        }
    }
    TreeView()->CheckChanged(this);
}

bool TfcTreeNode::Expanded() const {
    // A node without children counts as collapsed, whatever the view remembers for it.
    return HasChildren() && TreeView()->view_->isExpanded(TreeView()->IndexOf(this));
}

void TfcTreeNode::SetExpanded(bool expanded) {
    expanded ? Expand(false) : Collapse(false);
}

void TfcTreeNode::Expand(bool recurse) {
    if (HasChildren()) {
        TreeView()->view_->expand(TreeView()->IndexOf(this));
    }
    // The recursion covers the whole subtree; Expand(false) leaves the state of the descendants
    // alone.
    if (recurse) {
        for (const auto& c : children_) {
            c->Expand(true);
        }
    }
}

void TfcTreeNode::Collapse(bool recurse) {
    if (HasChildren()) {
        TreeView()->view_->collapse(TreeView()->IndexOf(this));
    }
    if (recurse) {
        for (const auto& c : children_) {
            c->Collapse(true);
        }
    }
}

bool TfcTreeNode::Selected() const {
    return TreeView()->Selected() == this;
}

// Deselecting a node that is not the selected one does nothing, so another node's selection is
// kept.
void TfcTreeNode::SetSelected(bool selected) {
    if (selected) {
        TreeView()->SetSelected(this);
    } else if (Selected()) {
        TreeView()->SetSelected(nullptr);
    }
}

TfcTreeNode* TfcTreeNode::Item(int index) const {
    if (index < 0 || index >= Count()) {
        BadIndex(index);
    }
    return children_[static_cast<std::size_t>(index)].get();
}

// Counts the ancestors: a root is at level 0, its child at 1.
int TfcTreeNode::Level() const {
    int level = 0;
    for (const TfcTreeNode* p = parent_; p; p = p->parent_) {
        ++level;
    }
    return level;
}

int TfcTreeNode::AbsoluteIndex() const {
    // absoluteIndex_ is only valid after this call, since inserting or removing nodes leaves old
    // numbers in place.
    owner_->EnsureOrder();
    return absoluteIndex_;
}

TfcTreeNode* TfcTreeNode::GetFirstChild() const {
    return children_.empty() ? nullptr : children_.front().get();
}

TfcTreeNode* TfcTreeNode::GetNextSibling() const {
    const auto& siblings = owner_->SiblingsOf(parent_);
    const auto next = static_cast<std::size_t>(index_ + 1);
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

TfcTreeNode* TfcTreeNode::GetPrevSibling() const {
    return index_ > 0 ? owner_->SiblingsOf(parent_)[static_cast<std::size_t>(index_ - 1)].get()
                      : nullptr;
}

// Walks in display order as if all were expanded: first child, else next sibling, else the next
// sibling of the nearest ancestor that has one. With roots A (children A1, A2) and B the order is
// A, A1, A2, B, then null.
TfcTreeNode* TfcTreeNode::GetNext() const {
    if (TfcTreeNode* child = GetFirstChild()) {
        return child;
    }
    for (const TfcTreeNode* n = this; n; n = n->parent_) {
        if (TfcTreeNode* s = n->GetNextSibling()) {
            return s;
        }
    }
    return nullptr;
}

// Destroys this node and its subtree; neither it nor any pointer into the subtree may be used
// afterwards.
void TfcTreeNode::Delete() {
    owner_->Delete(this);
}

// --- TfcTreeNodes ---

TfcTreeNodes::TfcTreeNodes(TfcTreeView* owner) : owner_(owner) {}

TfcTreeNodes::~TfcTreeNodes() = default;

// A null parent means the root level; callers rely on this to treat roots and children alike.
std::vector<std::unique_ptr<TfcTreeNode>>& TfcTreeNodes::SiblingsOf(TfcTreeNode* parent) {
    return parent ? parent->children_ : roots_;
}

// Appends as the last child of the parent. The returned pointer stays good while siblings come and
// go, because the vector holds unique_ptrs and moving those does not move the node.
TfcTreeNode* TfcTreeNodes::Insert(TfcTreeNode* parent, const std::string& text) {
    auto& siblings = SiblingsOf(parent);
    const int row = static_cast<int>(siblings.size());
    auto node = std::make_unique<TfcTreeNode>(this, parent);
    node->index_ = row;
    node->text_ = text;
    TfcTreeModel* model = owner_->model_;
    model->beginInsertRows(model->IndexOf(parent), row, row);
    siblings.push_back(std::move(node));
    orderValid_ = false;
    model->endInsertRows();
    return siblings.back().get();
}

// The sibling only selects the level: the new node goes to the end of that level, not next to the
// sibling. Null adds a root.
TfcTreeNode* TfcTreeNodes::Add(TfcTreeNode* sibling, const std::string& text) {
    return Insert(sibling ? sibling->parent_ : nullptr, text);
}

TfcTreeNode* TfcTreeNodes::AddChild(TfcTreeNode* parent, const std::string& text) {
    return Insert(parent, text);
}

// Null and nodes of another collection are ignored.
void TfcTreeNodes::Delete(TfcTreeNode* node) {
    if (node && node->owner_ == this) {
        Remove(node);
    }
}

void TfcTreeNodes::Remove(TfcTreeNode* node) {
    auto& siblings = SiblingsOf(node->parent_);
    // Read before the erase, which destroys the node together with all its descendants.
    const int row = node->index_;
    TfcTreeModel* model = owner_->model_;
    model->beginRemoveRows(model->IndexOf(node->parent_), row, row);
    siblings.erase(siblings.begin() + row);
    // Closes the gap in index_ before Qt is told the removal is over and asks for rows again.
    // Removing row 1 of 4 turns the former rows 2 and 3 into 1 and 2.
    for (std::size_t i = static_cast<std::size_t>(row); i < siblings.size(); ++i) {
        siblings[i]->index_ = static_cast<int>(i);
    }
    // order_ still holds pointers to the destroyed nodes; clearing the flag keeps them from being
    // read before the rebuild.
    orderValid_ = false;
    model->endRemoveRows();
}

void TfcTreeNodes::Clear() {
    TfcTreeModel* model = owner_->model_;
    model->beginResetModel();
    roots_.clear();
    orderValid_ = false;
    model->endResetModel();
}

void TfcTreeNodes::Assign(const TfcTreeNodes* source) {
    // Assigning a collection to itself must stop here, as clearing roots_ below would destroy the
    // source.
    if (!source || source == this) {
        return;
    }
    TfcTreeModel* model = owner_->model_;
    model->beginResetModel();
    roots_.clear();
    orderValid_ = false;
    // The copies are made without row signals, since the surrounding model reset makes the view
    // read everything anew.
    CopyChildren(nullptr, source->roots_);
    model->endResetModel();
}

void TfcTreeNodes::CopyChildren(TfcTreeNode* parent,
                                const std::vector<std::unique_ptr<TfcTreeNode>>& from) {
    auto& siblings = SiblingsOf(parent);
    for (const auto& src : from) {
        auto node = std::make_unique<TfcTreeNode>(this, parent);
        node->index_ = static_cast<int>(siblings.size());
        node->text_ = src->text_;
        node->StringData = src->StringData;
        node->StringData2 = src->StringData2;
        node->checkboxType_ = src->checkboxType_;
        // Set directly and not through SetChecked, so copying fires no OnToggleCheckbox and
        // unchecks no siblings.
        node->checked_ = src->checked_;
        siblings.push_back(std::move(node));
        CopyChildren(siblings.back().get(), src->children_);
    }
}

// Calls may nest: only the outermost pair switches painting off and on. The model's signals are
// still sent in between.
void TfcTreeNodes::BeginUpdate() {
    if (updateCount_++ == 0) {
        owner_->view_->setUpdatesEnabled(false);
    }
}

void TfcTreeNodes::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (updateCount_ > 0 && --updateCount_ == 0) {
        owner_->view_->setUpdatesEnabled(true);
    }
}

// Numbers all nodes in GetNext order in one pass, so a run of insertions costs a single rebuild at
// the next query. With roots A (children A1, A2) and B, B gets index 3.
void TfcTreeNodes::EnsureOrder() const {
    if (orderValid_) {
        return;
    }
    order_.clear();
    for (TfcTreeNode* n = GetFirstNode(); n; n = n->GetNext()) {
        n->absoluteIndex_ = static_cast<int>(order_.size());
        order_.push_back(n);
    }
    orderValid_ = true;
}

// Counts the nodes of all levels, not just the roots.
int TfcTreeNodes::Count() const {
    EnsureOrder();
    return static_cast<int>(order_.size());
}

TfcTreeNode* TfcTreeNodes::Item(int index) const {
    EnsureOrder();
    if (index < 0 || index >= static_cast<int>(order_.size())) {
        BadIndex(index);
    }
    return order_[static_cast<std::size_t>(index)];
}

TfcTreeNode* TfcTreeNodes::GetFirstNode() const {
    return roots_.empty() ? nullptr : roots_.front().get();
}

// Here the index counts roots only, while Item counts across all levels: with A (children A1, A2)
// and B, TopItem(1) and Item(3) are both B.
TfcTreeNode* TfcTreeNodes::TopItem(int index) const {
    if (index < 0 || index >= TopCount()) {
        BadIndex(index);
    }
    return roots_[static_cast<std::size_t>(index)].get();
}

// --- TfcTreeView ---

TfcTreeView::TfcTreeView(TComponent* owner)
    : TWinControl(owner, new QTreeView), view_(static_cast<QTreeView*>(Widget())) {
    // Must exist before setModel below, because the view then asks the model for rows and the
    // model reads them from this collection.
    items_ = std::make_unique<TfcTreeNodes>(this);
    model_ = new TfcTreeModel(this);
    // Owned by the control, so it outlives the widget that paints with it.
    auto* style = new TfcTreeStyle;
    style->setParent(this);
    view_->setStyle(style);
    view_->setModel(model_);
    view_->setHeaderHidden(true);
    view_->setUniformRowHeights(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetOptions(TfcTreeViewOptions{tvoShowButtons, tvoShowLines, tvoShowRoot, tvoToolTips});
}

TfcTreeView::~TfcTreeView() {
    // The view lets go of the model first, and the model goes before the nodes its indexes point
    // to; items_ is destroyed only after this body.
    view_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

QModelIndex TfcTreeView::IndexOf(const TfcTreeNode* node) const {
    return model_->IndexOf(node);
}

TfcTreeNode* TfcTreeView::Selected() const {
    // The selected node is the view's current item, and null when there is none.
    return TfcTreeModel::NodeOf(view_->currentIndex());
}

void TfcTreeView::SetSelected(TfcTreeNode* node) {
    if (!node) {
        // clear() also drops the current index, which Selected() reads; clearing only the
        // selection would leave the node reported as selected.
        view_->selectionModel()->clear();
        return;
    }
    const QModelIndex index = IndexOf(node);
    view_->setCurrentIndex(index);
    view_->scrollTo(index);
}

void TfcTreeView::FullExpand() {
    view_->expandAll();
}

void TfcTreeView::FullCollapse() {
    view_->collapseAll();
}

void TfcTreeView::SetOptions(TfcTreeViewOptions options) {
    options_ = options;
    view_->setRootIsDecorated(options.testFlag(tvoShowRoot));
    view_->setExpandsOnDoubleClick(true);
    QPalette pal = view_->palette();
    const QPalette normal = QPalette();
    // Hides the selection by painting it, in the inactive colour group, with the ordinary
    // background and text colours. The node stays selected. The other branch restores the default
    // colours, so the option can be switched back at run time.
    if (options.testFlag(tvoHideSelection)) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Active, QPalette::Base));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::Text));
    } else {
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     normal.color(QPalette::Inactive, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     normal.color(QPalette::Inactive, QPalette::HighlightedText));
    }
    view_->setPalette(pal);
}

int TfcTreeView::Indent() const {
    return view_->indentation();
}

void TfcTreeView::SetIndent(int indent) {
    view_->setIndentation(indent);
}

// Runs for each change made through SetChecked, by the user or the program, after the node's new
// state is stored.
void TfcTreeView::CheckChanged(TfcTreeNode* node) {
    if (OnToggleCheckbox) {
        OnToggleCheckbox(this, node);
    }
}
