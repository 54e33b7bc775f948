/*
 * Checks how the standard controls behave on a shown form: focus order and key handling first,
 * then clicks, combo boxes, memos, edit limits and button glyphs. The focus tests share
 * FocusFixture, whose handlers append each enter and exit to one log, so a test compares the exact
 * order of events and not just where the focus ends. The other tests build their controls on a
 * child form of their own. Several drive the Qt widget beneath a control and then read the result
 * through the control, or the other way round.
 */
#include "UiTestSupport.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A child form with a criteria panel: edits a, b, c on the panel (c before b in tab order), a
// memo outside it, a button that is no tab stop and a hidden edit.
class FocusFixture : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        form = NewChild("child");
        // Enter moves to the next control when no modifier is held, as the windows' key preview
        // does; the key itself goes on to the control.
        form->OnKeyDown = [this](TObject*, unsigned short& key, TShiftState shift) {
            if (key == VK_RETURN && shift.Empty()) {
                SendMessage(form, WM_NEXTDLGCTL, 0, 0);
            }
        };
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, 400, 100);
        a = Edit(panel, "a");
        b = Edit(panel, "b");
        c = Edit(panel, "c");
        // Creation order gave a, b, c the positions 0, 1, 2; moving c to 1 pushes b to 2. The
        // order then differs from that of creation, so a test can tell which one is followed.
        c->SetTabOrder(1);
        memo = new TMemo(form);
        memo->SetName("memo");
        memo->SetParent(form);
        memo->SetBounds(0, 110, 200, 50);
        Track(memo);
        button = new TButton(form);
        button->SetParent(form);
        button->SetTabStop(false);
        hidden = Edit(form, "hidden");
        hidden->SetVisible(false);
        ShowAndActivate(form);
        a->SetFocus();
        // Showing the form and focusing a have already run handlers; each test starts from an
        // empty log with a focused.
        log.clear();
    }

    TEdit* Edit(TWinControl* parent, const char* name) {
        auto* e = new TEdit(form);
        e->SetName(name);
        e->SetParent(parent);
        Track(e);
        return e;
    }

    // Replaces both handlers of the control. The name is read when the event fires, so a control
    // may be named after it is tracked.
    void Track(TControl* c) {
        c->OnEnter = [this](TObject* s) {
            log.push_back("enter " + static_cast<TControl*>(s)->Name());
        };
        c->OnExit = [this](TObject* s) {
            log.push_back("exit " + static_cast<TControl*>(s)->Name());
        };
    }

    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The key goes to whichever widget has the focus now, so repeated presses travel along
        // with it. Some widget must have the focus.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
    }

    // The controls are created with the form as their owner; the fixture only points at them and
    // deletes none.
    TForm* form = nullptr;
    TEdit *a = nullptr, *b = nullptr, *c = nullptr, *hidden = nullptr;
    TMemo* memo = nullptr;
    TButton* button = nullptr;
    Log log;
};

} // namespace

TEST_F(FocusFixture, EnterMovesToTheNextControlInTabOrderWithExitsFirst) {
    EXPECT_EQ(form->ActiveControl(), a);
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
    // a, then c (tab order 1), then b, then the memo; the button (no tab stop) and the hidden
    // edit are passed over, and the order wraps around.
    EXPECT_EQ(log, (Log{"exit a", "enter c", "exit c", "enter b", "exit b", "enter memo"}));
    EXPECT_TRUE(memo->Focused());
    log.clear();
    Press(Qt::Key_Return);
    EXPECT_EQ(log, (Log{"exit memo", "enter a"}));
    EXPECT_EQ(screen->ActiveControl(), a);
}

TEST_F(FocusFixture, EnterWithAModifierDoesNothingSpecial) {
    // With a modifier held the shift state is not empty, so the form's handler sends no
    // WM_NEXTDLGCTL and the log stays empty.
    Press(Qt::Key_Return, Qt::ShiftModifier);
    Press(Qt::Key_Return, Qt::ControlModifier);
    Press(Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(a->Focused());
    EXPECT_TRUE(log.empty());
}

TEST_F(FocusFixture, TabAndShiftTabFollowTheSameOrder) {
    Press(Qt::Key_Tab);
    EXPECT_TRUE(c->Focused());
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(a->Focused());
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(memo->Focused()); // wraps to the last tab stop
    EXPECT_EQ(log, (Log{"exit a", "enter c", "exit c", "enter a", "exit a", "enter memo"}));
}

TEST_F(FocusFixture, AnExitHandlerCanKeepTheFocus) {
    // As a lookup combo does when its text matches no row.
    a->OnExit = [this](TObject*) {
        log.push_back("exit a");
        // Takes the focus back while the move to c is still under way. This handler replaces the
        // tracked one, so it writes the log entry itself.
        a->SetFocus();
    };
    c->SetFocus();
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(form->ActiveControl(), a);
    // Neither "enter c" nor a second "enter a" may appear: the refused move counts as no move at
    // all.
    EXPECT_EQ(log, Log{"exit a"});
}

TEST_F(FocusFixture, FocusingAPanelRunsTheExitOfTheControlBeforeIt) {
    auto* frame = new TFrame(form);
    frame->SetParent(form);
    Track(frame);
    frame->SetName("frame");
    frame->SetFocus();
    // A container that takes the focus itself counts like any other control, so pending exit work
    // of the edit is not skipped.
    EXPECT_EQ(log, (Log{"exit a", "enter frame"}));
}

TEST_F(FocusFixture, FocusNeedsAVisibleEnabledControl) {
    EXPECT_THROW(hidden->SetFocus(), Exception);
    b->SetEnabled(false);
    EXPECT_FALSE(b->CanFocus());
    EXPECT_THROW(b->SetFocus(), Exception);
    EXPECT_TRUE(a->Focused());
}

TEST_F(FocusFixture, KeyPreviewSeesKeysFirstAndAConsumedKeyStops) {
    // Replaces the fixture's handler, so Enter no longer moves the focus here. A sender other than
    // the form would show up as a "?" in the log.
    form->OnKeyDown = [this](TObject* s, unsigned short& key, TShiftState shift) {
        log.push_back("form " + std::to_string(key) + (s == form ? "" : "?"));
        if (key == 'X' && shift.Contains(ssCtrl)) {
            // Setting the key to 0 consumes it: the edit's handler is not called and the edit does
            // not act on Ctrl+X.
            key = 0;
        }
    };
    a->OnKeyDown = [this](TObject*, unsigned short& key, TShiftState) {
        log.push_back("edit " + std::to_string(key));
    };
    Press(Qt::Key_Q);
    Press(Qt::Key_X, Qt::ControlModifier);
    // Ctrl itself goes down first, as on a keyboard.
    EXPECT_EQ(log, (Log{"form 81", "edit 81", "form 17", "edit 17", "form 88"}));
    EXPECT_EQ(a->Text(), "q");

    form->KeyPreview = false;
    log.clear();
    Press(Qt::Key_Q);
    EXPECT_EQ(log, Log{"edit 81"});
}

TEST_F(UiTest, ButtonsCheckBoxesAndRadioButtonsReportClicks) {
    TForm* form = NewChild("child");
    Log log;
    auto* check = new TCheckBox(form);
    check->SetParent(form);
    check->OnClick = [&](TObject*) { log.push_back(check->Checked() ? "checked" : "unchecked"); };
    auto* r1 = new TRadioButton(form);
    r1->SetParent(form);
    r1->SetBounds(0, 30, 100, 20);
    auto* r2 = new TRadioButton(form);
    r2->SetParent(form);
    r2->SetBounds(0, 60, 100, 20);
    r2->OnClick = [&](TObject*) { log.push_back("r2"); };
    auto* hiddenButton = new TButton(form);
    hiddenButton->SetParent(form);
    hiddenButton->SetVisible(false);
    hiddenButton->OnClick = [&](TObject*) { log.push_back("query"); };
    ShowAndActivate(form);

    check->SetChecked(true); // the program's change fires OnClick too
    QTest::mouseClick(check->Widget(), Qt::LeftButton, {}, QPoint(6, 8));
    r1->SetChecked(true);
    // Checking r2 unchecks r1, as both sit on the same parent. r1 has no handler, so the log holds
    // only "r2" for the pair.
    r2->SetChecked(true);
    hiddenButton->Click(); // a hidden button is still clicked by its host
    EXPECT_EQ(log, (Log{"checked", "unchecked", "r2", "query"}));
    EXPECT_FALSE(r1->Checked());
}

TEST_F(UiTest, ComboBoxItemsIndexAndFreeText) {
    TForm* form = NewChild("child");
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    // A lone \r is enough to separate items, giving indexes 0 to 2.
    combo->Items()->SetText("all\rgroup A\rgroup B");
    ASSERT_EQ(combo->Items()->Count(), 3);
    combo->SetItemIndex(0);
    EXPECT_EQ(combo->Text(), "all");
    // Free text that equals no item leaves no index; "group B" below equals the third item and so
    // selects index 2.
    combo->SetText("typed");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "typed");
    combo->SetText("group B");
    EXPECT_EQ(combo->ItemIndex(), 2);
    combo->Items()->Clear();
    EXPECT_EQ(combo->Text(), "group B"); // clearing the items keeps the text
    EXPECT_THROW(combo->Items()->Strings(0), Exception);

    combo->SetStyle(csDropDownList);
    combo->Items()->Add("x");
    combo->Items()->Add("y");
    combo->SetText("y");
    EXPECT_EQ(combo->ItemIndex(), 1);
    // In this style too, a text without a matching item clears the index and raises no error.
    combo->SetText("z");
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(UiTest, MemoLinesAndTextUseCrLf) {
    TForm* form = NewChild("child");
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetText("a;b;\r\nc;\r\n");
    EXPECT_EQ(memo->Text(), "a;b;\r\nc;\r\n");
    // The break after "c;" ends the second line and does not begin a third, empty one.
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Lines()->Strings(1), "c;");
    memo->Lines()->Add("d;");
    EXPECT_EQ(memo->Text(), "a;b;\r\nc;\r\nd;\r\n");
    memo->SetText("x\ny");
    EXPECT_EQ(memo->Text(), "x\ny"); // the program's bytes come back as they were set
    // Going past the control to the widget stands for typing. The text is then rebuilt from the
    // widget, with each line break as \r\n, and no longer comes from the bytes last set.
    memo->TextEdit()->setPlainText("typed\nlines");
    EXPECT_EQ(memo->Text(), "typed\r\nlines");
    memo->Lines()->Clear();
    EXPECT_EQ(memo->Text(), "");
}

TEST_F(UiTest, EditLimitCountsBytesOfTypedText) {
    TForm* form = NewChild("child");
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetMaxLength(3);
    ShowAndActivate(form);
    edit->SetFocus();
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    QTest::keyClicks(edit->LineEdit(), "abcd");
    EXPECT_EQ(edit->Text(), "abc");
    // The fourth key is refused and changes nothing, so OnChange runs three times for four keys.
    // Each of these letters is one byte.
    EXPECT_EQ(changes, 3);
    edit->SelectAll();
    EXPECT_EQ(edit->SelLength(), 3);
}

TEST_F(UiTest, SpeedButtonShowsImageListGlyphs) {
    TForm* form = NewChild("child");
    TImageList images(form);
    EXPECT_EQ(images.AddChevron(true, clBlue), 0);
    EXPECT_EQ(images.AddChevron(false, 0x0080FF), 1);
    EXPECT_EQ(images.Image(0).size(), QSize(16, 16));
    // The two chevrons differ: one points down in blue, the other up in orange.
    EXPECT_NE(images.Image(0).toImage(), images.Image(1).toImage());
    EXPECT_THROW(images.Image(2), Exception);

    auto* button = new TSpeedButton(form);
    button->SetParent(form);
    button->SetFlat(true);
    button->SetShowHint(true);
    button->SetHint("fold");
    auto* tool = static_cast<QToolButton*>(button->Widget());
    EXPECT_TRUE(tool->icon().isNull());
    button->Glyph()->Assign(nullptr);
    // Fills the button's own glyph in place; the icon of the Qt button follows without a further
    // call.
    images.GetBitmap(1, button->Glyph());
    EXPECT_FALSE(tool->icon().isNull());
    EXPECT_EQ(button->Glyph()->Pixmap().toImage(), images.Image(1).toImage());
    EXPECT_EQ(tool->toolTip(), "fold");
    EXPECT_TRUE(tool->autoRaise());
    EXPECT_FALSE(button->CanFocus());
}
