/*
 * Turns a date-time pattern into a text layout of fixed width and drives a masked line edit with
 * it. The layout parses the pattern once into a frame text and a list of digit places; the input
 * mask, rendering, reading and stepping work from these, so a text position means the same in
 * each. The widget keeps no date of its own: the arrow keys and the calendar read the shown text,
 * compute a value and write it back through UserSet, which calls Edited. Show and SetLayout change
 * the text without that call.
 */
#include "platform/ui/DateTimeWidget.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

// ---- DateTimeLayout --------------------------------------------------------------------------

namespace {

// A TDateTime counts days, so one millisecond is 1 / kMsPerDay (24 * 60 * 60 * 1000).
constexpr double kMsPerDay = 86400000.0;

bool isDigitPlace(char kind) {
    return kind == 'y' || kind == 'm' || kind == 'd' || kind == 'h' || kind == 'n' || kind == 's' ||
           kind == 'z';
}

bool isDatePart(char kind) {
    return kind == 'y' || kind == 'm' || kind == 'd';
}

int widthOf(char kind) {
    return kind == 'y' ? 4 : kind == 'z' ? 3 : 2;
}

// Characters that mean something in a Qt input mask and stand for themselves behind a backslash.
bool isMaskCharacter(char c) {
    return QByteArrayView("AaNnXx90Dd#HhBb><!;[]{}\\").contains(c);
}

} // namespace

DateTimeLayout::DateTimeLayout(const std::string& pattern) {
    const TFormatSettings& fs = FormatSettings();
    bool afterHour = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = gbk::toLowerAscii(pattern[i]);
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(pattern[i], i + 1);
            const std::size_t end = close == std::string::npos ? pattern.size() : close;
            // The quotes are dropped and their content is not read as field letters. An unclosed
            // quote takes the rest of the pattern.
            frame_ += pattern.substr(i + 1, end - i - 1);
            i = end == pattern.size() ? end : end + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && gbk::toLowerAscii(pattern[i + run]) == c) {
            ++run;
        }
        char kind = c;
        if (c == 'm' && afterHour) {
            kind = 'n'; // "m" after an hour is minutes, as FormatDateTime reads it
        }
        if (isDigitPlace(kind)) {
            // The width depends on the letter, not on the run: "d" and "dd" both reserve two
            // places. Fields are appended from left to right, so their positions rise, which
            // InputMask relies on.
            fields_.push_back({kind, static_cast<int>(frame_.size()), widthOf(kind)});
            frame_.append(static_cast<std::size_t>(widthOf(kind)), kBlank);
        } else if (c == '/') {
            frame_.append(run, fs.DateSeparator);
        } else if (c == ':') {
            frame_.append(run, fs.TimeSeparator);
        } else {
            frame_.append(run, pattern[i]);
        }
        if (kind == 'h') {
            // Separators and spaces keep the hour in effect, so the "m" of "hh:mm" becomes 'n'.
            // After another field, "m" is a month again.
            afterHour = true;
        } else if (c != '/' && c != ':' && c != ' ') {
            afterHour = false;
        }
        i += run;
    }
}

QString DateTimeLayout::InputMask() const {
    QString mask;
    std::size_t next = 0;
    for (const Field& f : fields_) {
        for (; next < static_cast<std::size_t>(f.position); ++next) {
            if (isMaskCharacter(frame_[next])) {
                mask += QLatin1Char('\\');
            }
            mask += QLatin1Char(frame_[next]);
        }
        // '9' permits a digit without demanding one, so a half-typed text can stay in the edit.
        // The default pattern gives "9999-99-99 99:99:99;_".
        mask += QString(f.width, QLatin1Char('9'));
        next += static_cast<std::size_t>(f.width);
    }
    for (; next < frame_.size(); ++next) {
        if (isMaskCharacter(frame_[next])) {
            mask += QLatin1Char('\\');
        }
        mask += QLatin1Char(frame_[next]);
    }
    return mask + QLatin1Char(';') + QLatin1Char(kBlank);
}

std::string DateTimeLayout::Render(TDateTime value) const {
    int parts[7] = {};
    DecodeDateTime(value, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
    std::string text = frame_;
    for (const Field& f : fields_) {
        // The letters stand in the order in which DecodeDateTime fills parts, so the place found
        // is the index.
        const int index = static_cast<int>(std::string_view("ymdhnsz").find(f.kind));
        std::string digits = std::to_string(parts[index]);
        digits.insert(0, static_cast<std::size_t>(std::max(0, f.width - int(digits.size()))), '0');
        // Each replacement is as long as what it replaces, which keeps the later positions right:
        // month 2 becomes "02", 7 milliseconds "007". A number that is too long keeps its last
        // digits.
        text.replace(static_cast<std::size_t>(f.position), static_cast<std::size_t>(f.width),
                     digits.substr(digits.size() - static_cast<std::size_t>(f.width)));
    }
    return text;
}

// Looks only at the digit places and ignores what stands between them. A text that ends early
// reads as blank from there on. The value is written only when the result is Date.
DateTimeLayout::Reading DateTimeLayout::Read(const std::string& text, TDateTime& value) const {
    // ymdhnsz; a pattern without a date is a time of the day 0
    int parts[7] = {1899, 12, 30, 0, 0, 0, 0};
    bool typed = false;
    bool missing = false; // a time field left blank: every later one must be blank too
    bool broken = false;
    for (const Field& f : fields_) {
        const std::size_t at = static_cast<std::size_t>(f.position);
        const std::string place =
            at < text.size() ? text.substr(at, static_cast<std::size_t>(f.width)) : std::string();
        int digits = 0;
        int number = 0;
        for (const char c : place) {
            if (c >= '0' && c <= '9') {
                ++digits;
                number = number * 10 + (c - '0');
            } else if (c != kBlank && c != ' ') {
                return Reading::NotADate;
            }
        }
        typed = typed || digits > 0;
        // A field counts only when it is full and no time field before it was blank. In "10:__:30"
        // the minutes set missing, so the full seconds end up as broken. A half-filled field or a
        // blank date part ends there too.
        if (digits == f.width && !missing) {
            parts[std::string_view("ymdhnsz").find(f.kind)] = number;
        } else if (digits == 0 && !isDatePart(f.kind)) {
            missing = true;
        } else {
            broken = true;
        }
    }
    if (!typed) {
        return Reading::Empty;
    }
    const int year = parts[0];
    const int month = parts[1];
    const int day = parts[2];
    // The month is checked before DaysInAMonth is called, so that never gets a month such as 13.
    // Milliseconds need no check, as three digits end at 999.
    if (broken || year < 1 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month) || parts[3] > 23 || parts[4] > 59 || parts[5] > 59) {
        return Reading::NotADate;
    }
    value = EncodeDateTime(year, month, day, parts[3], parts[4], parts[5], parts[6]);
    return Reading::Date;
}

bool DateTimeLayout::HasDate() const {
    for (const Field& f : fields_) {
        if (isDatePart(f.kind)) {
            return true;
        }
    }
    return false;
}

int DateTimeLayout::FieldAt(int position) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // The end is inclusive: in the default pattern position 4 still belongs to the year and 5
        // to the month. Where two fields touch, the left one is found first.
        if (position >= fields_[i].position && position <= fields_[i].position + fields_[i].width) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TDateTime DateTimeLayout::Step(TDateTime value, int field, int delta) const {
    // The -1 of FieldAt ends up here and leaves the value as it is.
    if (field < 0 || field >= static_cast<int>(fields_.size())) {
        return value;
    }
    switch (fields_[static_cast<std::size_t>(field)].kind) {
    case 'y':
        return IncMonth(value, 12 * delta);
    case 'm':
        return IncMonth(value, delta);
    case 'd':
        return value + delta;
    case 'h':
        // Time fields move by a fraction of a day, so a step carries into the next larger field:
        // 10:59 plus one minute is 11:00.
        return value + delta / 24.0;
    case 'n':
        return value + delta / 1440.0;
    case 's':
        return value + delta / 86400.0;
    default:
        return value + delta / kMsPerDay;
    }
}

// ---- DateTimeWidget --------------------------------------------------------------------------

namespace {

QIcon calendarIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.drawRect(2, 3, 12, 11);
    p.fillRect(2, 3, 12, 3, QColor(40, 40, 40));
    for (int y : {8, 11}) {
        for (int x : {4, 7, 10}) {
            p.fillRect(x, y, 2, 2, QColor(40, 40, 40));
        }
    }
    // The painter has to finish before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

} // namespace

DateTimeWidget::DateTimeWidget() {
    calendarAction_ = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    QObject::connect(calendarAction_, &QAction::triggered, this, [this] { ShowCalendar(); });
    // Qt sends textEdited for the user's typing but not for setText, so UserSet has to call Edited
    // itself.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString&) {
        if (Edited) {
            Edited();
        }
    });
    SetLayout(layout_);
}

void DateTimeWidget::SetLayout(const DateTimeLayout& layout) {
    layout_ = layout;
    // A new mask rewrites the text, which must not reach listeners as a change.
    const QSignalBlocker quiet(this);
    setInputMask(layout_.InputMask());
}

void DateTimeWidget::Show(const std::string& text) {
    const QSignalBlocker quiet(this);
    setText(QString::fromStdString(text));
}

void DateTimeWidget::SetReadOnly(bool readOnly) {
    setReadOnly(readOnly);
    calendarAction_->setEnabled(!readOnly);
}

void DateTimeWidget::UserSet(const std::string& text) {
    Show(text);
    if (Edited) {
        Edited();
    }
}

void DateTimeWidget::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // A click into an empty edit starts at the year, whatever place it hit.
    TDateTime value = 0;
    if (event->button() == Qt::LeftButton &&
        layout_.Read(Shown(), value) == DateTimeLayout::Reading::Empty) {
        selectAll();
    }
}

void DateTimeWidget::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier;
    if (!isReadOnly() && (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down &&
                                                         event->modifiers() == Qt::AltModifier))) {
        ShowCalendar();
        return;
    }
    // Plain Up and Down end here even in a read-only edit, so neither the line edit nor its parent
    // acts on them.
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        if (!isReadOnly()) {
            StepAtCursor(event->key() == Qt::Key_Up ? 1 : -1);
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateTimeWidget::StepAtCursor(int delta) {
    TDateTime value = 0;
    const DateTimeLayout::Reading reading = layout_.Read(Shown(), value);
    if (reading == DateTimeLayout::Reading::NotADate) {
        return; // nothing to step from: the text stays as typed
    }
    const int cursor = cursorPosition();
    if (reading == DateTimeLayout::Reading::Empty) {
        // The first key press in an empty edit fills in today, or time zero for a pattern without
        // a date; delta is not applied to it.
        value = layout_.HasDate() ? Date() : 0;
    } else {
        try {
            value = layout_.Step(value, layout_.FieldAt(cursor), delta);
        } catch (const EConvertError&) {
            return; // past the first or last day there is
        }
    }
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(value, year, month, day);
    // The year has four places and Render keeps the last four digits, so the year 10000 would show
    // as "0000". Such a step leaves the text alone.
    if (year < 1 || year > 9999) {
        return;
    }
    UserSet(layout_.Render(value));
    // setText puts the cursor at the end. Moving it back lets the next key press step the same
    // field.
    setCursorPosition(cursor);
}

void DateTimeWidget::ShowCalendar() {
    if (isReadOnly()) {
        return;
    }
    TDateTime value = 0;
    const bool hasValue = layout_.Read(Shown(), value) == DateTimeLayout::Reading::Date;
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    // The popup deletes itself when it closes, so no pointer to it is kept and each call makes a
    // new one.
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    if (hasValue) {
        int year = 0;
        int month = 0;
        int day = 0;
        DecodeDate(value, year, month, day);
        calendar->setSelectedDate(QDate(year, month, day));
    }
    // A picked day keeps the time already there.
    QObject::connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](QDate picked) {
        TDateTime current = 0;
        // The text is read again at the click. With "2024-02-05 10:30:00" shown, picking 9 March
        // gives "2024-03-09 10:30:00"; a text that is no date gives midnight.
        const double time = layout_.Read(Shown(), current) == DateTimeLayout::Reading::Date
                                ? current - DateOf(current)
                                : 0.0;
        UserSet(layout_.Render(EncodeDate(picked.year(), picked.month(), picked.day()) + time));
        calendar->close();
    });
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}
