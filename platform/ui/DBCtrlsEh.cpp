/*
 * Draws the edit-button icons and implements a number edit, a combo box with stored keys and a
 * date-time edit on top of Qt widgets. User input in each goes through BeginUserChange, which puts
 * a bound dataset into edit or restores the field's value. The text then waits in the widget until
 * exit or post, when StoreField converts it and either writes the field or throws. In the other
 * direction LoadField shows the field again, and does nothing while the control is unbound.
 */
#include "platform/ui/DBCtrlsEh.h"

#include "platform/data/FieldNames.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/ComboWidget.h"
#include "platform/ui/DateTimeWidget.h"
#include "platform/ui/TypedText.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <cmath>

QIcon EditButtonIcon(TEditButtonStyleEh style) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.6));
    switch (style) {
    case ebsPlusEh:
        p.drawLine(4, 8, 12, 8);
        p.drawLine(8, 4, 8, 12);
        break;
    case ebsMinusEh:
        p.drawLine(4, 8, 12, 8);
        break;
    case ebsEllipsisEh:
        p.setBrush(QColor(40, 40, 40));
        for (int x : {4, 8, 12}) {
            p.drawEllipse(QPointF(x, 11), 0.9, 0.9);
        }
        break;
    case ebsUpDownEh:
        p.drawLine(5, 6, 8, 3);
        p.drawLine(8, 3, 11, 6);
        p.drawLine(5, 10, 8, 13);
        p.drawLine(8, 13, 11, 10);
        break;
    // Styles without a drawing of their own, ebsGlyphEh among them, share the drop-down arrow.
    default:
        p.drawLine(4, 6, 8, 10);
        p.drawLine(8, 10, 12, 6);
        break;
    }
    // The painter has to let go of the pixmap before the icon takes it over.
    p.end();
    return QIcon(pm);
}

// ---- TEditButtonEh ---------------------------------------------------------------------------

void TEditButtonEh::SetVisible(bool visible) {
    // The callback runs even when the value is the same, so each call rebuilds the button in the
    // owning edit.
    visible_ = visible;
    if (changed_) {
        changed_();
    }
}

void TEditButtonEh::SetStyle(TEditButtonStyleEh style) {
    style_ = style;
    if (changed_) {
        changed_();
    }
}

// ---- TDBNumberEditEh -------------------------------------------------------------------------

TDBNumberEditEh::TDBNumberEditEh(TComponent* owner)
    : TCustomDBEdit(owner, true), editButton_([this] { ShowButton(); }) {
    // The pattern also accepts unfinished input such as "-" or "12.", since a number is typed one
    // character at a time; Value() sorts out the texts that are no number yet. Qt applies a
    // validator to typing only, not to text set by the program.
    LineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), LineEdit()));
    LineEdit()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Texts holding no digit read as null. So does a number outside the range of double, because
// std::stod throws for it.
TValue TDBNumberEditEh::Value() const {
    const std::string text = Text();
    if (text.empty() || text == "-" || text == "." || text == "-.") {
        return TValue();
    }
    try {
        return TValue(std::stod(text));
    } catch (const std::exception&) {
        return TValue();
    }
}

void TDBNumberEditEh::SetValue(const TValue& value) {
    if (const double* d = std::get_if<double>(&value)) {
        SetText(FloatToDisplayText(*d));
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        SetText(std::to_string(*i));
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        SetText(*s);
    } else {
        SetText("");
    }
}

// Counts digits in the text rather than in the converted double, so binary rounding cannot affect
// the result. With Precision 5 and Scale 2, three whole digits are allowed: "-0123.450" is cut
// down to "123" and "45" and passes, while "1234.5" has four whole digits and is refused with the
// range -999.99 to 999.99.
void TDBNumberEditEh::CheckDigits() const {
    if (Precision <= 0) {
        return;
    }
    // The text as the validator lets it be typed: [-]digits[.digits]. Leading zeros of the whole
    // part and trailing zeros of the fraction are no digits of the value.
    const QString text = LineEdit()->text().trimmed();
    // The views below point into text, which therefore has to outlive them. Without a point the
    // whole text is the integer part and the fraction is empty.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QStringView whole = QStringView(text).left(point < 0 ? text.size() : point);
    QStringView fraction = point < 0 ? QStringView() : QStringView(text).mid(point + 1);
    if (whole.startsWith(QLatin1Char('-'))) {
        whole = whole.mid(1);
    }
    while (!whole.isEmpty() && whole.front() == QLatin1Char('0')) {
        whole = whole.mid(1);
    }
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0')) {
        fraction.chop(1);
    }
    const int wholeDigits = std::max(0, Precision - Scale);
    if (whole.size() <= wholeDigits && fraction.size() <= Scale) {
        return;
    }
    // With Precision 2 and Scale 2 no whole digits remain, so "0" stands before the point and the
    // largest value reads 0.99.
    std::string largest = std::string(static_cast<std::size_t>(wholeDigits), '9');
    if (largest.empty()) {
        largest = "0";
    }
    if (Scale > 0) {
        largest += "." + std::string(static_cast<std::size_t>(Scale), '9');
    }
    throw Exception(gbk::fromUtf8("详细：“") + InputName() +
                    gbk::fromUtf8("”最多 " + std::to_string(wholeDigits) + " 位整数、" +
                                  std::to_string(Scale) + " 位小数（-" + largest + " 到 " +
                                  largest + "），“") +
                    gbk::fromQString(text) + gbk::fromUtf8("”超出了范围：请改正后再保存。"));
}

void TDBNumberEditEh::StoreField(TField* field) {
    // Checked before the field is touched: a refused number leaves the field's old value in place
    // and the change pending.
    CheckDigits();
    const TValue v = Value();
    if (IsNullValue(v)) {
        field->Clear();
    } else {
        // Value() returns either null or a double, so this std::get cannot throw.
        field->SetAsFloat(std::get<double>(v));
    }
}

// An existing action is dropped and a new one built from the current style, so one routine serves
// both visibility and style changes. A hidden button has no action at all.
void TDBNumberEditEh::ShowButton() {
    if (action_) {
        LineEdit()->removeAction(action_);
        delete action_;
        action_ = nullptr;
    }
    if (!editButton_.Visible()) {
        return;
    }
    action_ =
        LineEdit()->addAction(EditButtonIcon(editButton_.Style()), QLineEdit::TrailingPosition);
    QObject::connect(action_, &QAction::triggered, this,
                     [this] { RunGuarded([this] { ButtonClicked(); }); });
}

void TDBNumberEditEh::ButtonClicked() {
    bool handled = false;
    if (OnButtonClick) {
        // The handler runs before the read-only tests, so it is called for a locked edit as well;
        // only the built-in stepping below is held back.
        OnButtonClick(this, handled);
    }
    if (handled || ReadOnly() || LineEdit()->isReadOnly()) {
        return;
    }
    const TEditButtonStyleEh style = editButton_.Style();
    if (style != ebsPlusEh && style != ebsMinusEh && style != ebsUpDownEh) {
        return;
    }
    // Must come before the value is read: a refusal shows the field's value again and the step is
    // dropped.
    if (!BeginUserChange()) {
        return;
    }
    const TValue v = Value();
    // An empty edit counts as 0, so with Increment 1 the plus button gives 1 and the minus button
    // gives -1.
    const double current = IsNullValue(v) ? 0.0 : std::get<double>(v);
    ShowText(FloatToDisplayText(style == ebsMinusEh ? current - Increment : current + Increment));
    Modified = true;
    Change();
}

// ---- TDBComboBoxEh ---------------------------------------------------------------------------

TDBComboBoxEh::TDBComboBoxEh(TComponent* owner) : TComboBox(owner, new ComboWidget) {
    combo_ = static_cast<ComboWidget*>(Combo());
    keyItems_ = new TStringsList;
    // New items or keys show the stored value anew.
    keyItems_->OnChange = [this] { LoadField(); };
    Items()->OnChange = [this] { LoadField(); };
    // Qt emits textEdited and activated for user actions only, so showing a value from LoadField
    // does not come back here as a user change.
    QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, this,
                     [this](const QString&) { RunGuarded([this] { UserChanged(); }); });
    QObject::connect(combo_, &QComboBox::activated, this,
                     [this](int) { RunGuarded([this] { UserChanged(); }); });
}

TDBComboBoxEh::~TDBComboBoxEh() {
    delete keyItems_;
}

// Items and keys are paired by position. With items "Red", "Blue" and keys "1", "2", the text
// "Blue" gives "2". A text that is no item, or an item beyond the end of the key list, gives the
// text itself.
std::string TDBComboBoxEh::Value() const {
    const std::string text = Text();
    if (keyItems_->Count() == 0) {
        return text;
    }
    const int index = const_cast<TDBComboBoxEh*>(this)->Items()->IndexOf(text);
    return index >= 0 && index < keyItems_->Count() ? keyItems_->Strings(index) : text;
}

// The reverse of Value(): looks the value up among the keys, or among the items when there are no
// keys, and selects the item at that position. A value without an item is shown as plain text.
void TDBComboBoxEh::SetValue(const std::string& value) {
    const int index = keyItems_->Count() > 0 ? keyItems_->IndexOf(value) : Items()->IndexOf(value);
    if (index >= 0 && index < Items()->Count()) {
        SetItemIndex(index);
    } else {
        SetText(value);
    }
}

void TDBComboBoxEh::LoadField() {
    if (!link_.DataSource()) {
        return;
    }
    TField* f = link_.Field();
    SetValue(f ? f->AsString() : std::string());
}

void TDBComboBoxEh::StoreField(TField* field) {
    field->SetAsString(Value());
}

void TDBComboBoxEh::UserChanged() {
    // The result is not needed: after a refusal BeginUserChange has already restored the field's
    // value.
    BeginUserChange();
}

int TDBComboBoxEh::ByteLimit() const {
    return FieldByteLimit();
}

std::string TDBComboBoxEh::InputName() const {
    return FieldInputName(*this);
}

void TDBComboBoxEh::ShowReadOnly(bool readOnly) {
    combo_->SetReadOnly(readOnly);
}

void TDBComboBoxEh::DoExit() {
    WriteOnExit([this] { combo_->setFocus(Qt::OtherFocusReason); });
    TComboBox::DoExit();
}

// ---- TDBDateTimeEditEh -----------------------------------------------------------------------

TDBDateTimeEditEh::TDBDateTimeEditEh(TComponent* owner) : TWinControl(owner, new DateTimeWidget) {
    edit_ = static_cast<DateTimeWidget*>(Widget());
    edit_->resize(121, 21);
    SetTabStop(true);
    ClickOnMouseRelease = false;
    // kind_ already holds this value; the call is made for its side effect of installing the first
    // layout in the widget.
    SetKind(dtkDateEh);
    edit_->Edited = [this] { RunGuarded([this] { UserChanged(); }); };
}

// Unlike Value(), which reads both an empty box and an impossible date as null, this tells them
// apart: empty clears the field, while a text that is no date throws and leaves the field
// untouched.
void TDBDateTimeEditEh::StoreField(TField* field) {
    TDateTime value = 0;
    switch (edit_->Layout().Read(edit_->Shown(), value)) {
    case DateTimeLayout::Reading::Empty:
        field->Clear();
        break;
    case DateTimeLayout::Reading::Date:
        // A date-only edit cuts off the time of day, so 45000.75 is stored as 45000.
        field->SetAsDateTime(kind_ == dtkDateEh ? std::floor(value) : value);
        break;
    case DateTimeLayout::Reading::NotADate:
        throw EConvertError(gbk::fromUtf8("“") + edit_->Shown() +
                            gbk::fromUtf8("”不是有效的日期时间：请改正为存在的日期和时间，"
                                          "或清空该框。"));
    }
}

void TDBDateTimeEditEh::SetKind(TDateTimeKindEh kind) {
    // The value has to be read while the old kind and layout still apply, since the new layout
    // could not parse the old text. Switching from date-and-time to date drops the time, and a
    // text that is no date becomes empty.
    const TValue value = Value();
    kind_ = kind;
    edit_->SetLayout(DateTimeLayout(Format()));
    SetValue(value);
}

void TDBDateTimeEditEh::SetEditFormat(const std::string& format) {
    editFormat_ = format;
    // Setting the same kind again rebuilds the layout from the new pattern and carries the value
    // over.
    SetKind(kind_);
}

std::string TDBDateTimeEditEh::Format() const {
    if (!editFormat_.empty()) {
        return editFormat_;
    }
    const TFormatSettings& fs = FormatSettings();
    switch (kind_) {
    case dtkTimeEh:
        return fs.LongTimeFormat;
    case dtkDateTimeEh:
        // A fixed pattern, unlike the other two kinds, which take theirs from the format settings.
        return "yyyy-mm-dd hh:nn:ss";
    default:
        return fs.ShortDateFormat;
    }
}

TValue TDBDateTimeEditEh::Value() const {
    TDateTime value = 0;
    if (edit_->Layout().Read(edit_->Shown(), value) != DateTimeLayout::Reading::Date) {
        return TValue();
    }
    return kind_ == dtkDateEh ? std::floor(value) : value;
}

void TDBDateTimeEditEh::ShowValue(const TValue& value) {
    const double* d = std::get_if<double>(&value);
    edit_->Show(d ? edit_->Layout().Render(*d) : std::string());
}

void TDBDateTimeEditEh::SetValue(const TValue& value) {
    TValue v;
    if (const double* d = std::get_if<double>(&value)) {
        v = kind_ == dtkDateEh ? std::floor(*d) : *d;
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        // An integer counts as whole days, so there is no time part to cut off.
        v = static_cast<double>(*i);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        // SetText parses the string and calls SetValue again with a number, so the two call each
        // other once at most.
        SetText(*s);
        return;
    }
    ShowValue(v);
}

std::string TDBDateTimeEditEh::Text() const {
    const std::string shown = edit_->Shown();
    TDateTime value = 0;
    switch (edit_->Layout().Read(shown, value)) {
    case DateTimeLayout::Reading::Empty:
        return {};
    case DateTimeLayout::Reading::Date:
        // Rendered afresh from the parsed value instead of returning the typed characters, so the
        // result always follows the layout.
        return edit_->Layout().Render(kind_ == dtkDateEh ? std::floor(value) : value);
    default:
        return shown;
    }
}

void TDBDateTimeEditEh::SetText(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ') {
        trimmed.pop_back();
    }
    while (!trimmed.empty() && trimmed.front() == ' ') {
        trimmed.erase(trimmed.begin());
    }
    if (trimmed.empty()) {
        ShowValue(TValue());
        return;
    }
    // A parse error leaves this method before anything is shown, so the edit keeps its previous
    // content.
    SetValue(TValue(StrToDateTime(trimmed)));
}

void TDBDateTimeEditEh::LoadField() {
    if (!link_.DataSource()) {
        return;
    }
    TField* f = link_.Field();
    // Null is caught before the conversion, so that it shows as an empty box and not as some date.
    if (!f || f->IsNull()) {
        ShowValue(TValue());
        return;
    }
    SetValue(TValue(f->AsDateTime()));
}

void TDBDateTimeEditEh::UserChanged() {
    if (!BeginUserChange()) {
        return;
    }
    if (OnChange) {
        OnChange(this);
    }
}

void TDBDateTimeEditEh::ShowReadOnly(bool readOnly) {
    edit_->SetReadOnly(readOnly);
}

void TDBDateTimeEditEh::DoExit() {
    // A date whose time was left blank shows the midnight it stands for.
    TDateTime value = 0;
    // A text that is no date is left as typed: the error from StoreField quotes it, and the user
    // can correct it in place.
    if (edit_->Layout().Read(edit_->Shown(), value) == DateTimeLayout::Reading::Date) {
        edit_->Show(Text());
    }
    WriteOnExit([this] { edit_->setFocus(Qt::OtherFocusReason); });
    TWinControl::DoExit();
}
