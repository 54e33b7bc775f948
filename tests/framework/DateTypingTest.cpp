// Typing into the date-time edits as a user does, and what the period check makes of the text.
#include "FrameworkTest.h"
#include "framework/pas_FuncCommon.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/DateTimeWidget.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

namespace {

// Drives a date-time edit with simulated keys and clicks, and checks the text, value, dataset
// field and messages that result. The first test takes the layout alone and tells complete, blank
// and impossible texts apart. The others share a fixture with two edits: text goes into the first,
// and in three of the tests the focus then moves to the second, so that exit handling runs before
// the checks. Messages are read from the recording application's Boxes and Errors.
const char* const kUnreadable = "详细：您所输入的日期时间错误！";

// Blank time parts count as zero only at the end: "10:__:__" reads as 10:00:00, while a blank hour
// before "30:00", a half-filled part or a time without a date is refused.
TEST(DateTimeLayoutTest, ReadsOnlyCompleteExistingDates) {
    const DateTimeLayout layout("yyyy-mm-dd hh:nn:ss");
    using R = DateTimeLayout::Reading;
    struct Case {
        const char* text;
        R reading;
        const char* shown; // Render of what was read
    };
    for (const Case& c : {
             Case{"2026-02-15 10:20:30", R::Date, "2026-02-15 10:20:30"},
             Case{"2024-02-29 23:59:59", R::Date, "2024-02-29 23:59:59"},
             Case{"2026-02-15 __:__:__", R::Date, "2026-02-15 00:00:00"},
             Case{"2026-02-15 10:__:__", R::Date, "2026-02-15 10:00:00"},
             Case{"____-__-__ __:__:__", R::Empty, ""},
             Case{"2026-02-30 00:00:00", R::NotADate, ""},
             Case{"2026-12-32 00:00:00", R::NotADate, ""},
             Case{"2025-02-29 00:00:00", R::NotADate, ""},
             Case{"2026-13-01 00:00:00", R::NotADate, ""},
             Case{"0000-01-01 00:00:00", R::NotADate, ""},
             Case{"2026-02-15 24:00:00", R::NotADate, ""},
             Case{"2026-02-15 10:60:00", R::NotADate, ""},
             Case{"2026-02-1_ 10:00:00", R::NotADate, ""}, // never day 1
             Case{"2026-02-15 1_:00:00", R::NotADate, ""},
             Case{"2026-02-15 __:30:00", R::NotADate, ""},
             Case{"____-__-__ 10:00:00", R::NotADate, ""},
         }) {
        TDateTime value = 0;
        EXPECT_EQ(layout.Read(c.text, value), c.reading) << c.text;
        if (c.reading == R::Date) {
            EXPECT_EQ(layout.Render(value), c.shown) << c.text;
        }
    }
    // A pattern's literal text and the locale's separator keep their places.
    const DateTimeLayout day("YYYY/MM/DD ");
    // The pattern's slashes come out as hyphens, and its trailing space stays.
    EXPECT_EQ(day.Render(EncodeDate(2024, 2, 5)), "2024-02-05 ");
    // In a Qt input mask, 9 takes a digit, and the character after the semicolon is the one shown
    // for a blank.
    EXPECT_EQ(day.InputMask(), "9999-99-99 ;_");
}

// The second edit is there only to take the focus. The form is created with the application as
// owner and the edits with the form, so the tests delete none of them.
class DateTypingTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(app.get());
        form->SetBounds(0, 0, 400, 200);
        edit = new TDBDateTimeEditEh(form);
        edit->SetParent(form);
        edit->SetKind(dtkDateTime);
        edit->SetBounds(10, 10, 170, 21);
        other = new TDBDateTimeEditEh(form);
        other->SetParent(form);
        other->SetBounds(10, 40, 170, 21);
        ShowAndActivate(form);
    }

    QLineEdit* Line() const { return static_cast<QLineEdit*>(edit->Widget()); }

    // A failed ASSERT returns from this helper only, so the calling test still runs on.
    void Focus() {
        edit->SetFocus();
        ASSERT_TRUE(Line()->hasFocus());
    }

    // Leaves the edit as Tab would, so its exit handling runs.
    void Leave() {
        other->SetFocus();
        Pump();
    }

    TForm* form = nullptr;
    TDBDateTimeEditEh* edit = nullptr;
    TDBDateTimeEditEh* other = nullptr;
};

TEST_F(DateTypingTest, TypingReplacesTheWholeTextOrThePartTypedOver) {
    struct Case {
        const char* name;
        // Offsets count the separators too: in "2024-02-05 10:11:12" the year starts at 0, the
        // month at 5 and the hour at 11.
        int selectFrom; // -1: Ctrl+A
        int selectLength;
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {
             Case{"whole text", -1, 0, "2026-03-15 08:30:00", "2026-03-15 08:30:00"},
             Case{"digits alone", -1, 0, "20260315083000", "2026-03-15 08:30:00"},
             Case{"slashes", -1, 0, "2026/03/15 08:30:00", "2026-03-15 08:30:00"},
             Case{"date alone", -1, 0, "2026-03-15", "2026-03-15 00:00:00"},
             Case{"month", 5, 2, "07", "2024-07-05 10:11:12"},
             Case{"year", 0, 4, "2025", "2025-02-05 10:11:12"},
             Case{"hour", 11, 2, "23", "2024-02-05 23:11:12"},
         }) {
        // The cases share one edit, which the previous round left without focus, so each starts
        // from the same text and focuses it again.
        edit->SetText("2024-02-05 10:11:12");
        Focus();
        if (c.selectFrom < 0) {
            QTest::keyClick(Line(), Qt::Key_A, Qt::ControlModifier);
        } else {
            Line()->setSelection(c.selectFrom, c.selectLength);
        }
        QTest::keyClicks(Line(), c.typed);
        Leave();
        EXPECT_EQ(edit->Text(), c.kept) << c.name;
        // The stored text and what the widget displays must agree.
        EXPECT_EQ(Line()->displayText().toStdString(), c.kept) << c.name;
    }
    EXPECT_TRUE(app->Boxes.empty());
}

TEST_F(DateTypingTest, AClickIntoAnEmptyEditStartsAtTheYear) {
    edit->SetText("");
    // Clicked near the right end, where the seconds stand.
    QTest::mouseClick(Line(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    ASSERT_TRUE(Line()->hasFocus());
    QTest::keyClicks(Line(), "2026-03-15 08:30:00");
    EXPECT_EQ(edit->Text(), "2026-03-15 08:30:00");
}

TEST_F(DateTypingTest, ATextThatIsNoDateIsKeptAndTheCheckRefusesIt) {
    struct Case {
        const char* typed; // after Ctrl+A; "" deletes the text
        const char* kept;
    };
    for (const Case& c : {Case{"2026-02-30 00:00:00", "2026-02-30 00:00:00"},
                          Case{"2026-12-32 00:00:00", "2026-12-32 00:00:00"},
                          Case{"2026-02-1", "2026-02-1_ __:__:__"}, Case{"", ""}}) {
        // Emptied for each case, so that the count of one below covers this case's message alone.
        app->Boxes.clear();
        edit->SetText("2026-02-01 00:00:00");
        Focus();
        QTest::keyClick(Line(), Qt::Key_A, Qt::ControlModifier);
        if (*c.typed) {
            QTest::keyClicks(Line(), c.typed);
        } else {
            QTest::keyClick(Line(), Qt::Key_Delete);
        }
        Leave();
        EXPECT_EQ(edit->Text(), c.kept) << c.typed;
        // The text is kept for the user, but the value is null: a partly typed day such as "1_"
        // never becomes a date.
        EXPECT_TRUE(IsNullValue(edit->Value())) << c.typed;

        // True means refused here, and it comes with exactly one message box.
        EXPECT_TRUE(CheckDateRange(edit->Text(), "2026-03-01 00:00:00", 31, true)) << c.typed;
        ASSERT_EQ(app->Boxes.size(), 1u) << c.typed;
        EXPECT_EQ(app->Boxes[0].Text, kUnreadable);
        EXPECT_EQ(app->Boxes[0].Caption, "日期时间格式");
    }
}

TEST_F(DateTypingTest, TheCalendarPicksTheDayAndKeepsTheTime) {
    edit->SetText("2024-02-05 10:11:12");
    Focus();
    QTest::keyClick(Line(), Qt::Key_F4);
    auto* calendar = Line()->findChild<QCalendarWidget*>();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 2, 5));
    // Emitting the signal stands in for a mouse click on that day.
    emit calendar->clicked(QDate(2024, 3, 9));
    EXPECT_EQ(edit->Text(), "2024-03-09 10:11:12");
}

TEST_F(DateTypingTest, ABoundEditRefusesToLeaveWithANonDate) {
    auto* data = new TClientDataSet(form);
    data->FieldDefsToCreate = {{"OPERA_DATE", TFieldType::ftDateTime, 0}};
    data->CreateDataSet();
    data->Append();
    data->FieldByName("OPERA_DATE")->SetAsDateTime(EncodeDate(2026, 2, 1));
    // Posted before the edit is bound, so the dsEdit state checked later comes from the typing.
    data->Post();
    auto* source = new TDataSource(form);
    source->SetDataSet(data);
    edit->SetDataSource(source);
    edit->SetDataField("OPERA_DATE");
    EXPECT_EQ(edit->Text(), "2026-02-01 00:00:00");

    Focus();
    // Characters 8 and 9 are the day, so typing 30 makes 2026-02-30, which does not exist.
    Line()->setSelection(8, 2);
    QTest::keyClicks(Line(), "30");
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
    Leave();
    ASSERT_EQ(app->Errors.size(), 1u);
    EXPECT_NE(app->Errors[0].find("2026-02-30 00:00:00"), std::string::npos);
    EXPECT_TRUE(Line()->hasFocus()); // back in the edit to mend it
    // The refused text did not reach the field, which still holds the first of February.
    EXPECT_DOUBLE_EQ(data->FieldByName("OPERA_DATE")->AsDateTime(), EncodeDate(2026, 2, 1));

    Line()->setSelection(8, 2);
    QTest::keyClicks(Line(), "28");
    // Position 9 lies inside the day. Since 2026 is no leap year, one step up from 02-28 carries
    // into the next month and gives 2026-03-01, the date expected after the post.
    Line()->setCursorPosition(9);
    QTest::keyClick(Line(), Qt::Key_Up); // the arrow steps the day under the cursor
    Leave();
    data->Post();
    EXPECT_DOUBLE_EQ(data->FieldByName("OPERA_DATE")->AsDateTime(), EncodeDate(2026, 3, 1));
}

} // namespace
