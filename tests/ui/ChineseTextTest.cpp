// Compiled with GBK string literals, as the module's sources are: "…" is code page 936 bytes,
// u8"…" the same text in UTF-8 for comparing with what Qt shows.
#include "UiTestSupport.h"

#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

namespace {
QString utf8(const char8_t* s) {
    return QString::fromUtf8(reinterpret_cast<const char*>(s));
}
} // namespace

TEST_F(UiTest, ChineseTextsAreShownAndReadBackUnchanged) {
    ASSERT_EQ(std::string("组").size(), 2u); // the literals really are GBK
    TForm* form = NewChild("child");
    form->SetCaption("员工班组维护");
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption("组编号");
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetText("详细：此窗体不存在！");
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetText("甲;乙;\r\n");
    auto* combo = new TDBComboBoxEh(form);
    combo->SetParent(form);
    combo->Items()->SetText("全部\r午班\r晚班");
    combo->SetItemIndex(2);
    auto* box = new TGroupBox(form);
    box->SetParent(form);
    box->SetCaption("统计日期（31天以内）");
    ShowAndActivate(form);

    EXPECT_EQ(form->SubWindow()->windowTitle(), utf8(u8"员工班组维护"));
    EXPECT_EQ(static_cast<QLabel*>(label->Widget())->text(), utf8(u8"组编号"));
    EXPECT_EQ(edit->LineEdit()->text(), utf8(u8"详细：此窗体不存在！"));
    EXPECT_EQ(static_cast<QGroupBox*>(box->Widget())->title(), utf8(u8"统计日期（31天以内）"));

    EXPECT_EQ(form->Caption(), "员工班组维护");
    EXPECT_EQ(label->Caption(), "组编号");
    EXPECT_EQ(edit->Text(), "详细：此窗体不存在！");
    EXPECT_EQ(memo->Text(), "甲;乙;\r\n");
    EXPECT_EQ(memo->Lines()->Strings(0), "甲;乙;");
    EXPECT_EQ(combo->Text(), "晚班");
    EXPECT_EQ(combo->Value(), "晚班");
}

TEST_F(UiTest, TypedChineseArrivesAsGbkAndACutCharacterSurvives) {
    TForm* form = NewChild("child");
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    ShowAndActivate(form);
    edit->SetFocus();
    // Chinese arrives through the input method, as a committed string.
    QInputMethodEvent input;
    input.setCommitString(utf8(u8"扫描组"));
    QApplication::sendEvent(edit->LineEdit(), &input);
    EXPECT_EQ(edit->Text(), "扫描组");

    // A text cut inside a character shows a replacement character but reads back as set.
    const std::string cut = gbk::cutBytes("跟车组", 3);
    edit->SetText(cut);
    EXPECT_EQ(edit->LineEdit()->text().left(1), utf8(u8"跟"));
    EXPECT_EQ(edit->Text(), cut);
    // Once the user changes it, the text is what the widget shows.
    QTest::keyClick(edit->LineEdit(), Qt::Key_End);
    QTest::keyClick(edit->LineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "跟");
}
