#pragma once
// The pickers run modally under the shell tests' host; the test application answers the modal
// loop with a scripted action that clicks, types and reads the dialog while it is shown.
#include "../shell/TestHost.h"
#include "tests/support/Widgets.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class TfcTreeView;
class TfcTreeNode;
class Tfrm_Picker;

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the form modally; action runs while it is shown. A form that the action leaves open
    // is then closed with fallback. Returns what ShowModal returns.
    TModalResult ShowModal(TForm* form, const std::function<void()>& action,
                           TModalResult fallback = mrCancel);
    // Makes the shown form's window active and puts the focus into control.
    void Focus(TForm* form, TControl* control);
    // A key pressed and released where the focus is, as the user types it.
    static void PressKey(Qt::Key key);

    // A way to leave a shown picker without accepting: Esc, its close box, 清 空(&C).
    struct TWayOut {
        const char* Way;
        std::function<void(Tfrm_Picker*)> Leave;
    };
    std::vector<TWayOut> WaysOutButAccept();

    std::unique_ptr<TTestHost> host;
};

// A node of a test tree: its text, its kind string and its children.
struct TNodeRow {
    std::string Text;
    std::string Kind;
    std::vector<TNodeRow> Children;
};
// Adds the nodes, each with a check box, below parent (the top level when nullptr).
void AddNodes(TfcTreeView* tree, TfcTreeNode* parent, const std::vector<TNodeRow>& rows);
// The node of that text, the first in tree order; fails the test when there is none.
TfcTreeNode* NodeNamed(TfcTreeView* tree, const std::string& text);
// The texts of the ticked nodes in tree order, each followed by ";".
std::string TickedTexts(TfcTreeView* tree);
// The texts of the expanded nodes in tree order, each followed by ";".
std::string ExpandedTexts(TfcTreeView* tree);
