
/*
 * Tests a tree control with check boxes through its node objects and through mouse clicks on the
 * Qt view beneath it. The fixture builds a small two-level tree and can install a toggle handler
 * that logs each report and passes a node's mark to its children; the order of that log is what
 * the mark tests compare. The others cover nested updates, copying a tree, expanding and
 * collapsing, and node order, indexes and selection.
 */
#include "platform/ui/TreeView.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
// Two provinces P1 (sites A, B) and P2 (site C), every node with a check box.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_ = std::make_unique<TfcTreeView>();
        TfcTreeNodes* items = tree_->Items();
        p1_ = Node(items->Add(nullptr, "P1"), "省份");
        a_ = Node(items->AddChild(p1_, "A"), "站点");
        b_ = Node(items->AddChild(p1_, "B"), "站点");
        // Add puts the new node beside the one given, so P2 becomes a second top node after P1,
        // while AddChild puts it below.
        p2_ = Node(items->Add(p1_, "P2"), "省份");
        c_ = Node(items->AddChild(p2_, "C"), "站点");
        tree_->Widget()->resize(300, 300);
        tree_->Widget()->show();
        QApplication::processEvents();
    }

    // Sets the kind and the check box and returns the same node, so it can wrap the call that
    // creates it.
    static TfcTreeNode* Node(TfcTreeNode* n, const char* kind) {
        n->StringData = kind;
        n->SetCheckboxType(tvctCheckbox);
        return n;
    }

    // The cascade of the pickers: a node's mark goes to its children, which report it again.
    void InstallCascade() {
        // SetChecked on a child calls this handler again before it returns, so the log runs parent
        // first, then each child with all below it: "P1+", "A+", "B+". A Tag other than zero logs
        // the change but stops it from spreading.
        tree_->OnToggleCheckbox = [this](TfcTreeView* tree, TfcTreeNode* node) {
            reported_.push_back(node->Text() + (node->Checked() ? "+" : "-"));
            if (tree->Tag != 0) {
                return;
            }
            // The nested calls open updates of their own inside this one, so every BeginUpdate
            // needs its EndUpdate. The early return above comes before the pair for that reason.
            tree->Items()->BeginUpdate();
            if (!node->Expanded()) {
                node->Expand(true);
            }
            for (int i = 0; i < node->Count(); ++i) {
                node->Item(i)->SetChecked(node->Checked());
            }
            tree->Items()->EndUpdate();
        };
    }

    // Clicks the box itself, since its place depends on the style in use: the style is asked for
    // it with an option that says the item has a box and a text. The node is scrolled to first,
    // because a node out of sight has no usable rectangle.
    void ClickCheckBox(TfcTreeNode* node) {
        QTreeView* view = tree_->View();
        const QModelIndex index = tree_->IndexOf(node);
        view->scrollTo(index);
        QStyleOptionViewItem opt;
        opt.initFrom(view);
        opt.rect = view->visualRect(index);
        opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        opt.text = index.data().toString();
        const QRect box =
            view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    }

    // Item and Count run over the whole tree in display order, children included, not just over
    // the top nodes.
    std::vector<std::string> Texts(const TfcTreeNodes* items) const {
        std::vector<std::string> out;
        for (int i = 0; i < items->Count(); ++i) {
            out.push_back(items->Item(i)->Text());
        }
        return out;
    }

    std::unique_ptr<TfcTreeView> tree_;
    // Plain pointers to nodes that live in tree_, so one must not be used after its node has been
    // deleted.
    TfcTreeNode *p1_, *a_, *b_, *p2_, *c_;
    std::vector<std::string> reported_;
};

using V = std::vector<std::string>;

TEST_F(TreeTest, EveryMarkChangeIsReportedAndCascadesDown) {
    InstallCascade();
    p1_->SetChecked(true); // by code
    EXPECT_EQ(reported_, (V{"P1+", "A+", "B+"}));
    EXPECT_TRUE(a_->Checked() && b_->Checked());
    EXPECT_TRUE(p1_->Expanded());
    EXPECT_FALSE(p2_->Checked());

    // The same mark again is no change and is not reported.
    reported_.clear();
    p1_->SetChecked(true);
    EXPECT_TRUE(reported_.empty());

    // The user unticks A: the parent keeps its mark.
    ClickCheckBox(a_);
    EXPECT_EQ(reported_, (V{"A-"}));
    EXPECT_TRUE(p1_->Checked());

    ClickCheckBox(p2_);
    // The log was not cleared after A, so the new entries follow "A-".
    EXPECT_EQ(reported_, (V{"A-", "P2+", "C+"}));

    // A bulk change with the guard set reports without cascading.
    reported_.clear();
    tree_->Tag = 1;
    p2_->SetChecked(false);
    tree_->Tag = 0;
    EXPECT_EQ(reported_, (V{"P2-"}));
    // C was ticked by the cascade before and keeps its mark, because the guard held the change at
    // P2.
    EXPECT_TRUE(c_->Checked());
}

TEST_F(TreeTest, MarksOfNodesWithoutCheckBoxesAndRadioGroups) {
    InstallCascade();
    p1_->SetCheckboxType(tvctNone);
    EXPECT_FALSE(tree_->IndexOf(p1_).data(Qt::CheckStateRole).isValid()); // no box shows
    p1_->SetChecked(true);                                                // code may still mark it
    EXPECT_EQ(reported_, (V{"P1+", "A+", "B+"}));

    reported_.clear();
    a_->SetCheckboxType(tvctRadioGroup);
    b_->SetCheckboxType(tvctRadioGroup);
    // The cascade above left both marked. They are cleared here, and the log after them, so the
    // clicks start with no button on.
    a_->SetChecked(false);
    b_->SetChecked(false);
    reported_.clear();
    ClickCheckBox(a_);
    ClickCheckBox(b_); // turns A off
    // Clicking B reports A going off before B going on, so a handler does not see both marked in
    // between.
    EXPECT_EQ(reported_, (V{"A+", "A-", "B+"}));
    ClickCheckBox(b_); // a radio button is not turned off by itself
    EXPECT_TRUE(b_->Checked());
}

TEST_F(TreeTest, UpdatesHoldPaintingButNotReports) {
    InstallCascade();
    TfcTreeNodes* items = tree_->Items();
    items->BeginUpdate();
    items->BeginUpdate();
    // Updates nest: painting stays off until the second EndUpdate matches the first BeginUpdate.
    EXPECT_FALSE(tree_->View()->updatesEnabled());
    TfcTreeNode* d = items->AddChild(p2_, "D");
    d->SetCheckboxType(tvctCheckbox);
    // The cascade opens and closes an update of its own within these two, which must not turn
    // painting on early.
    p2_->SetChecked(true);
    EXPECT_EQ(reported_, (V{"P2+", "C+", "D+"}));
    items->EndUpdate();
    EXPECT_FALSE(tree_->View()->updatesEnabled());
    items->EndUpdate();
    EXPECT_TRUE(tree_->View()->updatesEnabled());
    EXPECT_EQ(tree_->View()->model()->rowCount(tree_->IndexOf(p2_)), 2);
    EXPECT_EQ(Texts(items), (V{"P1", "A", "B", "P2", "C", "D"}));
}

// Assign must replace what the target held, copy each node's data and structure, and leave source
// and copy independent.
TEST_F(TreeTest, AssignCopiesTextsKindsAndCheckBoxTypes) {
    c_->SetCheckboxType(tvctNone);
    // No cascade is installed in this test, so B alone is marked and the copy has both states to
    // carry over.
    b_->SetChecked(true);
    TfcTreeView copy;
    // This node must be gone after Assign, as the list of texts below shows.
    copy.Items()->AddChild(nullptr, "old");
    std::vector<std::string> reported;
    copy.OnToggleCheckbox = [&](TfcTreeView*, TfcTreeNode* n) { reported.push_back(n->Text()); };

    copy.Items()->BeginUpdate();
    copy.Items()->Assign(tree_->Items());
    copy.Items()->EndUpdate();

    // An ASSERT, because the loop below pairs the nodes of the two trees by index and needs lists
    // that match.
    ASSERT_EQ(Texts(copy.Items()), (V{"P1", "A", "B", "P2", "C"}));
    for (int i = 0; i < copy.Items()->Count(); ++i) {
        const TfcTreeNode* from = tree_->Items()->Item(i);
        const TfcTreeNode* to = copy.Items()->Item(i);
        EXPECT_NE(from, to);
        EXPECT_EQ(to->StringData, from->StringData);
        EXPECT_EQ(to->CheckboxType(), from->CheckboxType());
        EXPECT_EQ(to->Checked(), from->Checked());
        EXPECT_EQ(to->Level(), from->Level());
        EXPECT_EQ(to->TreeView(), &copy);
    }
    EXPECT_EQ(copy.Items()->Item(3)->StringData, "省份");
    EXPECT_EQ(copy.Items()->Item(4)->Parent(), copy.Items()->Item(3));
    EXPECT_TRUE(reported.empty()); // a copy is no change of marks

    // The copy lives on its own.
    copy.Items()->Item(1)->SetText("A2");
    EXPECT_EQ(a_->Text(), "A");
}

TEST_F(TreeTest, ExpandAndCollapseWithAndWithoutTheNodesBelow) {
    // Makes the tree four levels deep, so that A and A1 have children and can be expanded
    // themselves.
    TfcTreeNode* sub = tree_->Items()->AddChild(a_, "A1");
    tree_->Items()->AddChild(sub, "A1a");

    p1_->Expand(false);
    EXPECT_TRUE(p1_->Expanded());
    EXPECT_FALSE(a_->Expanded());
    // With true the call goes all the way down, with false it opens this node alone.
    p1_->Expand(true);
    EXPECT_TRUE(a_->Expanded() && sub->Expanded());
    EXPECT_FALSE(b_->Expanded()); // a leaf stays as it is

    p1_->Collapse(false);
    EXPECT_FALSE(p1_->Expanded());
    EXPECT_TRUE(a_->Expanded()); // the nodes below keep their state
    p1_->Collapse(true);
    // Collapsing with true also resets the nodes below, so they are closed when the parent is next
    // opened.
    EXPECT_FALSE(a_->Expanded() || sub->Expanded());

    tree_->FullExpand();
    EXPECT_TRUE(p1_->Expanded() && p2_->Expanded() && sub->Expanded());
    tree_->FullCollapse();
    EXPECT_FALSE(p1_->Expanded() || p2_->Expanded() || sub->Expanded());
}

TEST_F(TreeTest, NodesInTreeOrderAndTheSelection) {
    TfcTreeNodes* items = tree_->Items();
    EXPECT_EQ(Texts(items), (V{"P1", "A", "B", "P2", "C"}));
    EXPECT_EQ(items->GetFirstNode(), p1_);
    // GetNext follows the tree order: after the last child of P1 comes P2, and after the last node
    // of all comes null.
    EXPECT_EQ(b_->GetNext(), p2_);
    EXPECT_EQ(c_->GetNext(), nullptr);
    // AbsoluteIndex counts from 0 over the whole tree, while Index counts only among the nodes of
    // the same parent.
    EXPECT_EQ(c_->AbsoluteIndex(), 4);
    EXPECT_EQ(p2_->Index(), 1);

    b_->SetSelected(true);
    EXPECT_EQ(tree_->Selected(), b_);
    EXPECT_TRUE(b_->Selected());

    a_->Delete();
    EXPECT_EQ(Texts(items), (V{"P1", "B", "P2", "C"}));
    // The nodes after the deleted one move up, and the pointers held to them stay valid.
    EXPECT_EQ(b_->Index(), 0);
    EXPECT_EQ(p1_->Item(0), b_);
    // Index 4 was C before the delete. Now it equals the count and must throw.
    EXPECT_THROW(items->Item(4), Exception);
    EXPECT_THROW(p1_->Item(1), Exception);

    items->Clear();
    EXPECT_EQ(items->Count(), 0);
    EXPECT_EQ(items->GetFirstNode(), nullptr);
    // B was still selected, so clearing the tree must drop the selection as well and not leave a
    // pointer to a deleted node.
    EXPECT_EQ(tree_->Selected(), nullptr);
}
} // namespace
