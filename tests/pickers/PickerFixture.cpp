#include "PickerFixture.h"

#include "pickers/ufrm_Picker.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"

#include <QApplication>
#include <QTest>

void PickerTest::SetUp() {
    host = std::make_unique<TTestHost>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->Main->Widget()));
}

void PickerTest::TearDown() {
    host.reset();
    Pump();
}

TModalResult PickerTest::ShowModal(TForm* form, const std::function<void()>& action,
                                   TModalResult fallback) {
    // Must be set before form->ShowModal, which blocks. The lambda refers to action, which
    // outlives that call.
    host->App->AnswerModal(fallback, [&](TForm*) { action(); });
    return form->ShowModal();
}

void PickerTest::Focus(TForm* form, TControl* control) {
    QWidget* window = form->Widget()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    control->SetFocus();
    ASSERT_TRUE(control->Focused());
}

void PickerTest::PressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key);
}

std::vector<PickerTest::TWayOut> PickerTest::WaysOutButAccept() {
    return {
        {"Esc",
         [this](Tfrm_Picker* d) {
             Focus(d, d->fcTreeView1);
             PressKey(Qt::Key_Escape);
         }},
        {"close box", [](Tfrm_Picker* d) { d->Widget()->close(); }},
        {"清 空(&C)", [](Tfrm_Picker* d) { d->Button2->Click(); }},
    };
}

void AddNodes(TfcTreeView* tree, TfcTreeNode* parent, const std::vector<TNodeRow>& rows) {
    for (const TNodeRow& row : rows) {
        TfcTreeNode* node = tree->Items()->AddChild(parent, row.Text);
        node->StringData = row.Kind;
        node->SetCheckboxType(tvctCheckbox);
        AddNodes(tree, node, row.Children);
    }
}

TfcTreeNode* NodeNamed(TfcTreeView* tree, const std::string& text) {
    TfcTreeNodes* nodes = tree->Items();
    for (int i = 0; i < nodes->Count(); ++i) {
        if (nodes->Item(i)->Text() == text) {
            return nodes->Item(i);
        }
    }
    ADD_FAILURE() << "no node " << gbk::toUtf8(text);
    return nullptr;
}

namespace {
std::string textsWhere(TfcTreeView* tree, bool (*wanted)(const TfcTreeNode*)) {
    std::string texts;
    TfcTreeNodes* nodes = tree->Items();
    for (int i = 0; i < nodes->Count(); ++i) {
        if (wanted(nodes->Item(i))) {
            texts += nodes->Item(i)->Text() + ";";
        }
    }
    return texts;
}
} // namespace

std::string TickedTexts(TfcTreeView* tree) {
    return textsWhere(tree, [](const TfcTreeNode* n) { return n->Checked(); });
}

std::string ExpandedTexts(TfcTreeView* tree) {
    return textsWhere(tree, [](const TfcTreeNode* n) { return n->Expanded(); });
}
