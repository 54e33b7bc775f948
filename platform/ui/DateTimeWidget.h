#pragma once
// The widget of the date-time edit: a line edit with a fixed place for every digit of its pattern,
// typed over as a mask edit is (the whole text selected and typed anew, or one part typed over),
// with a drop-down calendar and the arrow keys stepping the part under the cursor. It keeps what
// was typed even when that is no date; reading the text is the control's business.
#include "platform/rtl/DateTime.h"

#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

class QAction;

// Where the fields of a date-time pattern (FormatDateTime's letters, ASCII) stand in the shown
// text: a year takes four digits, every other field two (milliseconds three), so that each part
// keeps its place while it is typed over. A digit place not typed yet shows kBlank.
class DateTimeLayout {
public:
    static constexpr char kBlank = '_';
    enum class Reading { Empty, Date, NotADate };

    explicit DateTimeLayout(const std::string& pattern = "yyyy-mm-dd hh:nn:ss");

    // The input mask of QLineEdit for the pattern.
    QString InputMask() const;
    std::string Render(TDateTime value) const;
    // Empty when no digit is typed. A date needs its year, month and day complete; time fields
    // left wholly blank at the end count as 0 ("2024-02-05 __:__:__" is that day's midnight), as
    // the locale's conversion reads "2024-02-05". Anything else is no date.
    Reading Read(const std::string& text, TDateTime& value) const;
    bool HasDate() const;
    // The field at a text position (the one just left of it at its end); -1 when none.
    int FieldAt(int position) const;
    // The value with one field moved by delta (a month past the year's end carries into it).
    TDateTime Step(TDateTime value, int field, int delta) const;

private:
    struct Field {
        char kind; // y m d h n s z
        int position;
        int width;
    };
    std::vector<Field> fields_;
    std::string frame_; // the shown text with every digit place blank
};

class DateTimeWidget : public QLineEdit {
public:
    DateTimeWidget();

    void SetLayout(const DateTimeLayout& layout);
    const DateTimeLayout& Layout() const { return layout_; }
    // The text with its blanks, as the user sees it.
    std::string Shown() const { return displayText().toStdString(); }
    void Show(const std::string& text);
    void SetReadOnly(bool readOnly);

    // The user changed the text: typing, an arrow key or the calendar.
    std::function<void()> Edited;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StepAtCursor(int delta);
    void ShowCalendar();
    void UserSet(const std::string& text);
    DateTimeLayout layout_;
    QAction* calendarAction_ = nullptr;
};
