// Compiled with GBK string literals: "…" is code page 936 bytes, u"…" UTF-16 as Qt holds it.
// What a user types is held to code page 936 and to the field's size in bytes; a price to its
// column's digits.
#include "UiTestSupport.h"

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TypedText.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

QString u16(const char16_t* s) {
    return QString::fromUtf16(s);
}

// As an input method commits it (and as batch mode types), over the current selection.
void Commit(QWidget* widget, const QString& text) {
    QInputMethodEvent input;
    input.setCommitString(text);
    QApplication::sendEvent(widget, &input);
}

TEST(TypedText, HoldsAChangeToTheCodePageAndTheLimit) {
    struct Case {
        const char16_t* before;
        const char16_t* after;
        int cursor;
        int maxBytes;
        const char16_t* held;
        int heldCursor;
        char32_t refused;
    };
    const Case cases[] = {
        {u"ab", u"abc", 3, 0, u"abc", 3, 0},
        {u"ab", u"ab中文", 4, 5, u"ab中", 3, 0},     // 文 would straddle the limit
        {u"ab中", u"ab中x", 4, 5, u"ab中x", 4, 0},   // exactly at the limit
        {u"ab中x", u"ab中xy", 5, 5, u"ab中x", 4, 0}, // a keystroke at the limit does nothing
        {u"abcd", u"a中中d", 3, 4, u"a中d", 2, 0},   // over a selection: what fits of the paste
        {u"ab中文", u"ab中", 3, 4, u"ab中", 3, 0},   // deleting is always taken
        {u"\uE000;", u"\uE000;x", 3, 0, u"\uE000;x", 3, 0}, // a user-defined character is GBK
        {u"张三", u"张䶮三", 2, 0, u"张三", 1, 0x4DAE},
        {u"a", u"a😀", 3, 10, u"a", 1, 0x1F600},
        {u"a😀", u"a😀x", 4, 0, u"a😀x", 4, 0}, // only what the change added is looked at
        {u"\uFFFDa", u"\uFFFDab", 3, 0, u"\uFFFDab", 3, 0}, // a shown broken byte stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u16(c.after).toStdString());
        const TTypedChange change =
            HoldTypedChange(u16(c.before), u16(c.after), c.cursor, c.maxBytes);
        EXPECT_EQ(change.Text, u16(c.held));
        EXPECT_EQ(change.Cursor, c.heldCursor);
        EXPECT_EQ(change.Refused, c.refused);
    }
}

class TypedFixture : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        form = NewChild("child");
        data = new TClientDataSet(form);
        data->FieldDefsToCreate = {{"GROUP_NAME", TFieldType::ftString, 5},
                                   {"PRICE", TFieldType::ftFloat, 0}};
        data->CreateDataSet();
        data->Append();
        data->FieldByName("GROUP_NAME")->SetAsString("ab");
        data->Post();
        source = new TDataSource(form);
        source->SetDataSet(data);
    }

    template <class T> T* Bound(const char* field, const char* caption) {
        auto* c = new T(form);
        c->SetParent(form);
        c->SetDataSource(source);
        c->SetDataField(field);
        auto* label = new TLabel(form);
        label->SetParent(form);
        label->SetCaption(caption);
        label->FocusControl = c;
        return c;
    }

    TForm* form = nullptr;
    TClientDataSet* data = nullptr;
    TDataSource* source = nullptr;
};

TEST_F(TypedFixture, AnEditTakesAtMostTheFieldsSizeInWholeCharacters) {
    auto* edit = Bound<TDBEditEh>("GROUP_NAME", "组名称");
    ShowAndActivate(form);
    edit->SetFocus();
    QTest::keyClick(edit->LineEdit(), Qt::Key_End);
    Commit(edit->LineEdit(), u16(u"中文"));
    EXPECT_EQ(edit->Text(), "ab中") << "文 would have been cut in two";
    QTest::keyClicks(edit->LineEdit(), "xy");
    EXPECT_EQ(edit->Text(), "ab中x");
    data->Post();
    EXPECT_EQ(data->FieldByName("GROUP_NAME")->AsString(), "ab中x");
    EXPECT_TRUE(app->Errors.empty());

    // What the program puts into the field past its size is refused, naming field and size.
    data->Edit();
    try {
        data->FieldByName("GROUP_NAME")->SetAsString("ab中文");
        ADD_FAILURE() << "a value over the size was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "详细：“GROUP_NAME”最多能保存 5 个字节（一个汉字占 2 个字节），给出的"
                             "内容有 6 个字节：请缩短后再保存。");
    }
    data->Cancel();
}

TEST_F(TypedFixture, ACharacterOutsideTheCodePageIsRefusedNamingItAndTheField) {
    auto* edit = Bound<TDBEditEh>("GROUP_NAME", "组名称");
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetName("Memo1");
    ShowAndActivate(form);

    edit->SetFocus();
    QTest::keyClick(edit->LineEdit(), Qt::Key_End);
    Commit(edit->LineEdit(), u16(u"䶮"));
    EXPECT_EQ(edit->Text(), "ab");
    ASSERT_EQ(app->Errors.size(), 1u);
    EXPECT_EQ(app->Errors[0], "详细：“组名称”不能输入字符 U+4DAE：它不在 GBK 字符集中，数据库无法保"
                              "存它。请改用其他字符，例如同音字或拼音。");
    data->CheckBrowseMode();
    EXPECT_EQ(data->FieldByName("GROUP_NAME")->AsString(), "ab") << "nothing was saved";

    // A memo keeps a user-defined character through an edit, and refuses an emoji whole.
    memo->SetText("\xAA\xA1;\r\n");
    memo->SetFocus();
    QTest::keyClick(memo->TextEdit(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo->TextEdit(), "x");
    EXPECT_EQ(memo->Text(), "\xAA\xA1;\r\nx");
    Commit(memo->TextEdit(), u16(u"y😀"));
    EXPECT_EQ(memo->Text(), "\xAA\xA1;\r\nx");
    ASSERT_EQ(app->Errors.size(), 2u);
    EXPECT_NE(app->Errors[1].find("“Memo1”不能输入字符 U+1F600"), std::string::npos)
        << "without a label the control's name";
    QTest::keyClicks(memo->TextEdit(), "z");
    EXPECT_EQ(memo->Text(), "\xAA\xA1;\r\nxz") << "the memo goes on taking text";
}

TEST_F(TypedFixture, APriceIsHeldToItsColumnsDigits) {
    auto* price = Bound<TDBNumberEditEh>("PRICE", "发件单价");
    price->Precision = 10;
    price->Scale = 4;
    ShowAndActivate(form);
    struct Case {
        const char* typed;
        bool taken;
    };
    const Case cases[] = {
        {"999999.9999", true}, {"-999999.9999", true},
        {"0.0001", true},      {"1.50000", true},
        {"000123", true},      {"1000000", false},
        {"0.00001", false},    {"12345678901234567890", false},
        {"-1000000.5", false},
    };
    double last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        price->SetFocus();
        price->SelectAll();
        Commit(price->LineEdit(), QString::fromLatin1(c.typed));
        ASSERT_EQ(price->Text(), c.typed);
        if (c.taken) {
            data->Post();
            last = std::stod(c.typed);
            EXPECT_EQ(data->FieldByName("PRICE")->AsFloat(), last);
        } else {
            try {
                data->Post();
                ADD_FAILURE() << "taken";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message,
                          std::string("详细：“发件单价”最多 6 位整数、4 位小数（-999999.9999 到 "
                                      "999999.9999），“") +
                              c.typed + "”超出了范围：请改正后再保存。");
            }
            data->Cancel();
            EXPECT_EQ(data->FieldByName("PRICE")->AsFloat(), last) << "nothing stored";
        }
    }
}

} // namespace
