#include "platform/ui/DBCtrlsEh.h"

#include "platform/data/FieldNames.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/ComboWidget.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <cmath>

namespace {
// The picture of an edit button, drawn for its style.
QIcon buttonIcon(TEditButtonStyleEh style) {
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
    default:
        p.drawLine(4, 6, 8, 10);
        p.drawLine(8, 10, 12, 6);
        break;
    }
    p.end();
    return QIcon(pm);
}

int fieldIndex(TDataSet* ds, const std::string& name) {
    if (!ds || name.empty()) {
        return -1;
    }
    TField* f = ds->FindField(name);
    return f ? f->Index() : -1;
}

std::string cellText(TDataSet* ds, int row, int index) {
    if (index < 0) {
        return {};
    }
    return ValueToText(ds->RowValue(row, index), ds->Fields(index)->DataType());
}
} // namespace

// ---- TEditButtonEh ---------------------------------------------------------------------------

void TEditButtonEh::SetVisible(bool visible) {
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
    LineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), LineEdit()));
    LineEdit()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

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

void TDBNumberEditEh::StoreField(TField* field) {
    const TValue v = Value();
    if (IsNullValue(v)) {
        field->Clear();
    } else {
        field->SetAsFloat(std::get<double>(v));
    }
}

void TDBNumberEditEh::ShowButton() {
    if (action_) {
        LineEdit()->removeAction(action_);
        delete action_;
        action_ = nullptr;
    }
    if (!editButton_.Visible()) {
        return;
    }
    action_ = LineEdit()->addAction(buttonIcon(editButton_.Style()), QLineEdit::TrailingPosition);
    QObject::connect(action_, &QAction::triggered, this,
                     [this] { RunGuarded([this] { ButtonClicked(); }); });
}

void TDBNumberEditEh::ButtonClicked() {
    bool handled = false;
    if (OnButtonClick) {
        OnButtonClick(this, handled);
    }
    if (handled || ReadOnly() || LineEdit()->isReadOnly()) {
        return;
    }
    const TEditButtonStyleEh style = editButton_.Style();
    if (style != ebsPlusEh && style != ebsMinusEh && style != ebsUpDownEh) {
        return;
    }
    if (!link_.BeginUserEdit(true)) {
        LoadField();
        return;
    }
    const TValue v = Value();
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
    link_.OnDataChange = [this] { LoadField(); };
    link_.OnUpdateData = [this] {
        if (TField* f = link_.Field()) {
            f->SetAsString(Value());
        }
    };
    link_.OnEditingChange = [this] { UpdateReadOnly(); };
    QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, this,
                     [this](const QString&) { RunGuarded([this] { UserChanged(); }); });
    QObject::connect(combo_, &QComboBox::activated, this,
                     [this](int) { RunGuarded([this] { UserChanged(); }); });
}

TDBComboBoxEh::~TDBComboBoxEh() {
    delete keyItems_;
}

void TDBComboBoxEh::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
    link_.Reset();
    UpdateReadOnly();
}

std::string TDBComboBoxEh::Value() const {
    const std::string text = Text();
    if (keyItems_->Count() == 0) {
        return text;
    }
    const int index = const_cast<TDBComboBoxEh*>(this)->Items()->IndexOf(text);
    return index >= 0 && index < keyItems_->Count() ? keyItems_->Strings(index) : text;
}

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

void TDBComboBoxEh::UserChanged() {
    if (!link_.BeginUserEdit(true)) {
        LoadField();
    }
}

void TDBComboBoxEh::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    UpdateReadOnly();
}

void TDBComboBoxEh::UpdateReadOnly() {
    const bool fieldLocked = link_.DataSource() && link_.Field() && !link_.CanModify();
    combo_->setReadOnly(readOnly_ || fieldLocked);
}

void TDBComboBoxEh::DoExit() {
    try {
        link_.UpdateRecord();
    } catch (...) {
        combo_->setFocus(Qt::OtherFocusReason);
        throw;
    }
    TComboBox::DoExit();
}

// ---- TDBLookupComboboxEh ---------------------------------------------------------------------

TDBLookupComboboxEh::TDBLookupComboboxEh(TComponent* owner)
    : TWinControl(owner, new ComboWidget), listLink_(this), editButton_([this] { ShowButton(); }) {
    combo_ = static_cast<ComboWidget*>(Widget());
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setCompleter(nullptr);
    combo_->resize(121, 21);
    model_ = new QStandardItemModel(combo_);
    view_ = new QTableView;
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setShowGrid(true);
    combo_->setModel(model_);
    combo_->setView(view_);
    SetTabStop(true);
    ClickOnMouseRelease = false;
    combo_->BeforePopup = [this] { RunGuarded([this] { FillPopup(); }); };
    link_.OnDataChange = [this] { LoadField(); };
    link_.OnUpdateData = [this] {
        TField* f = link_.Field();
        if (!f) {
            return;
        }
        const int row = FindRow(Text());
        if (row >= 0) {
            f->SetValue(rows_[static_cast<std::size_t>(row)].key);
        } else if (style_ == csDropDownEh && !Text().empty()) {
            f->SetAsString(Text());
        } else {
            f->Clear();
        }
    };
    link_.OnEditingChange = [this] { UpdateReadOnly(); };
    QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        if (!loading_) {
            RunGuarded([this] { UserTyped(); });
        }
    });
    QObject::connect(combo_, &QComboBox::activated, this, [this](int row) {
        if (!loading_) {
            RunGuarded([this, row] { UserPicked(row); });
        }
    });
}

TDBLookupComboboxEh::~TDBLookupComboboxEh() {
    listLink_.SetDataSource(nullptr);
    link_.SetDataSource(nullptr);
}

void TDBLookupComboboxEh::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
    link_.Reset();
    UpdateReadOnly();
}

void TDBLookupComboboxEh::SetListSource(TDataSource* source) {
    listLink_.SetDataSource(source);
    ListChanged();
}

void TDBLookupComboboxEh::SetStyle(TComboBoxStyleEh style) {
    style_ = style;
    UpdateReadOnly();
}

std::string TDBLookupComboboxEh::ShownField() const {
    if (ListField.empty()) {
        return KeyField;
    }
    std::vector<std::string> parts;
    std::string part;
    for (char c : ListField) {
        if (c == ';') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    const std::size_t i = static_cast<std::size_t>(std::max(0, ListFieldIndex));
    return i < parts.size() ? parts[i] : parts.front();
}

void TDBLookupComboboxEh::ListChanged() {
    rowsDirty_ = true;
    // The value of a bound combo is shown through the list: show it again with the new rows.
    if (link_.DataSource()) {
        LoadField();
    }
}

void TDBLookupComboboxEh::EnsureRows() const {
    if (!rowsDirty_) {
        return;
    }
    rowsDirty_ = false;
    rows_.clear();
    columns_.clear();
    TDataSet* ds = listLink_.DataSet();
    if (!ds || !ds->Active()) {
        return;
    }
    const int shown = fieldIndex(ds, ShownField());
    const int key = fieldIndex(ds, KeyField.empty() ? ShownField() : KeyField);
    std::vector<int> cells;
    for (const auto& c : DropDownBox.Columns) {
        cells.push_back(fieldIndex(ds, c.FieldName));
        columns_.push_back(c.FieldName);
    }
    const int n = ds->RecordCount();
    rows_.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        ListRow row;
        row.text = cellText(ds, r, shown);
        row.key = key >= 0 ? ds->RowValue(r, key) : TValue();
        for (int c : cells) {
            row.cells.push_back(cellText(ds, r, c));
        }
        rows_.push_back(std::move(row));
    }
}

int TDBLookupComboboxEh::ListRowCount() const {
    EnsureRows();
    return static_cast<int>(rows_.size());
}

std::string TDBLookupComboboxEh::ListText(int row) const {
    EnsureRows();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        throw Exception("List index out of bounds (" + std::to_string(row) + ")");
    }
    return rows_[static_cast<std::size_t>(row)].text;
}

TValue TDBLookupComboboxEh::ListKey(int row) const {
    EnsureRows();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        throw Exception("List index out of bounds (" + std::to_string(row) + ")");
    }
    return rows_[static_cast<std::size_t>(row)].key;
}

int TDBLookupComboboxEh::FindRow(const std::string& text) const {
    EnsureRows();
    if (text.empty()) {
        return -1;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].text == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TDBLookupComboboxEh::FillPopup() {
    EnsureRows();
    const std::string text = Text();
    loading_ = true;
    QSignalBlocker block(combo_);
    model_->clear();
    // The drop-down columns, then the shown field (hidden) when no column shows it.
    std::vector<std::string> titles;
    std::vector<int> widths;
    int shownColumn = -1;
    for (std::size_t i = 0; i < DropDownBox.Columns.size(); ++i) {
        const auto& c = DropDownBox.Columns[i];
        titles.push_back(c.Title.empty() ? c.FieldName : c.Title);
        widths.push_back(c.Width);
        if (shownColumn < 0 && fieldnames::same(c.FieldName, ShownField())) {
            shownColumn = static_cast<int>(i);
        }
    }
    const bool extraColumn = shownColumn < 0;
    if (extraColumn) {
        shownColumn = static_cast<int>(titles.size());
        titles.push_back(ShownField());
        widths.push_back(combo_->width());
    }
    model_->setColumnCount(static_cast<int>(titles.size()));
    for (std::size_t c = 0; c < titles.size(); ++c) {
        model_->setHorizontalHeaderItem(static_cast<int>(c),
                                        new QStandardItem(gbk::toQString(titles[c])));
    }
    for (const auto& row : rows_) {
        QList<QStandardItem*> items;
        for (const auto& cell : row.cells) {
            items.push_back(new QStandardItem(gbk::toQString(cell)));
        }
        if (extraColumn) {
            items.push_back(new QStandardItem(gbk::toQString(row.text)));
        }
        model_->appendRow(items);
    }
    combo_->setModelColumn(shownColumn);
    view_->horizontalHeader()->setVisible(DropDownBox.ShowTitles);
    int total = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const bool hidden =
            extraColumn && static_cast<int>(c) == shownColumn && !DropDownBox.Columns.empty();
        view_->setColumnHidden(static_cast<int>(c), hidden);
        if (!hidden) {
            view_->setColumnWidth(static_cast<int>(c), widths[c]);
            total += widths[c];
        }
    }
    if (DropDownBox.AutoFitColWidths) {
        view_->horizontalHeader()->setStretchLastSection(true);
    }
    const int visibleRows = std::max(1, DropDownBox.Rows);
    // Room for the frame and, on a longer list, the vertical scroll bar: a narrower viewport
    // scrolls sideways to the current cell and cuts off the first column.
    int chrome = 2 * view_->frameWidth();
    if (static_cast<int>(rows_.size()) > visibleRows) {
        chrome += view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    }
    view_->setMinimumWidth(std::max(total + chrome, combo_->width()));
    combo_->setMaxVisibleItems(visibleRows);
    combo_->setCurrentIndex(FindRow(text));
    combo_->setEditText(text_.Set(text));
    loading_ = false;
}

std::string TDBLookupComboboxEh::Text() const {
    return text_.Get(combo_->currentText());
}

void TDBLookupComboboxEh::ShowString(const std::string& text) {
    loading_ = true;
    QSignalBlocker block(combo_);
    combo_->setEditText(text_.Set(text));
    loading_ = false;
}

void TDBLookupComboboxEh::SetText(const std::string& text) {
    if (style_ == csDropDownListEh && !text.empty() && FindRow(text) < 0) {
        ShowString("");
        return;
    }
    ShowString(text);
}

TValue TDBLookupComboboxEh::KeyValue() const {
    const int row = FindRow(Text());
    return row >= 0 ? rows_[static_cast<std::size_t>(row)].key : TValue();
}

void TDBLookupComboboxEh::SetKeyValue(const TValue& key) {
    EnsureRows();
    for (const auto& row : rows_) {
        if (!IsNullValue(key) && CompareValues(row.key, key) == 0) {
            ShowString(row.text);
            return;
        }
    }
    ShowString("");
}

void TDBLookupComboboxEh::LoadField() {
    if (!link_.DataSource()) {
        return;
    }
    TField* f = link_.Field();
    if (!f || f->IsNull()) {
        ShowString("");
        return;
    }
    const TValue v = f->Value();
    EnsureRows();
    for (const auto& row : rows_) {
        if (CompareValues(row.key, v) == 0) {
            ShowString(row.text);
            return;
        }
    }
    // A value that is no row's key: free text shows as it is.
    ShowString(style_ == csDropDownEh ? f->AsString() : std::string());
}

void TDBLookupComboboxEh::UserTyped() {
    if (!link_.BeginUserEdit(true)) {
        LoadField();
        return;
    }
    if (OnChange) {
        OnChange(this);
    }
}

void TDBLookupComboboxEh::UserPicked(int row) {
    EnsureRows();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    if (!link_.BeginUserEdit(true)) {
        LoadField();
        return;
    }
    ShowString(rows_[static_cast<std::size_t>(row)].text);
    if (OnChange) {
        OnChange(this);
    }
}

void TDBLookupComboboxEh::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    UpdateReadOnly();
}

void TDBLookupComboboxEh::UpdateReadOnly() {
    const bool fieldLocked = link_.DataSource() && link_.Field() && !link_.CanModify();
    combo_->setReadOnly(readOnly_ || fieldLocked);
    if (!combo_->isReadOnly() && combo_->lineEdit()) {
        combo_->lineEdit()->setReadOnly(style_ == csDropDownListEh);
    }
}

bool TDBLookupComboboxEh::DroppedDown() const {
    return view_->isVisible();
}

void TDBLookupComboboxEh::SetDroppedDown(bool down) {
    if (down) {
        combo_->showPopup();
    } else {
        combo_->hidePopup();
    }
}

void TDBLookupComboboxEh::ShowButton() {
    if (action_) {
        combo_->lineEdit()->removeAction(action_);
        delete action_;
        action_ = nullptr;
    }
    if (!editButton_.Visible()) {
        return;
    }
    action_ =
        combo_->lineEdit()->addAction(buttonIcon(editButton_.Style()), QLineEdit::TrailingPosition);
    QObject::connect(action_, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            bool handled = false;
            if (OnButtonClick) {
                OnButtonClick(this, handled);
            }
            if (!handled && !combo_->isReadOnly() && editButton_.Style() == ebsDropDownEh) {
                combo_->showPopup();
            }
        });
    });
}

void TDBLookupComboboxEh::DoExit() {
    try {
        link_.UpdateRecord();
    } catch (...) {
        combo_->setFocus(Qt::OtherFocusReason);
        throw;
    }
    TWinControl::DoExit();
}

// ---- TDBDateTimeEditEh -----------------------------------------------------------------------

namespace {
const QDate kEpoch(1899, 12, 30);
// The empty edit shows the minimum, displayed as a blank.
const QDateTime kNullDateTime(QDate(1899, 12, 30), QTime(0, 0));
} // namespace

QDateTime DateTimeToQt(TDateTime value) {
    double days = std::floor(value);
    double ms = std::round((value - days) * 86400000.0);
    if (ms >= 86400000.0) {
        days += 1;
        ms = 0;
    }
    return QDateTime(kEpoch.addDays(static_cast<qint64>(days)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime QtToDateTime(const QDateTime& value) {
    return static_cast<double>(kEpoch.daysTo(value.date())) +
           value.time().msecsSinceStartOfDay() / 86400000.0;
}

QString QtDateTimeFormat(const std::string& pattern) {
    QString out;
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            out += QChar('\'') + literal + QChar('\'');
            literal.clear();
        }
    };
    const TFormatSettings& fs = FormatSettings();
    bool afterHour = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = gbk::toLowerAscii(pattern[i]);
        std::size_t run = 1;
        while (i + run < pattern.size() && gbk::toLowerAscii(pattern[i + run]) == c) {
            ++run;
        }
        switch (c) {
        case 'y':
            flushLiteral();
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'm':
            flushLiteral();
            if (afterHour) {
                out += run >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
            } else {
                out += run >= 2 ? QStringLiteral("MM") : QStringLiteral("M");
            }
            break;
        case 'd':
            flushLiteral();
            out += run >= 2 ? QStringLiteral("dd") : QStringLiteral("d");
            break;
        case 'h':
            flushLiteral();
            out += run >= 2 ? QStringLiteral("HH") : QStringLiteral("H");
            afterHour = true;
            i += run;
            continue;
        case 'n':
            flushLiteral();
            out += run >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
            break;
        case 's':
            flushLiteral();
            out += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
            break;
        case 'z':
            flushLiteral();
            out += QStringLiteral("zzz");
            break;
        case '/':
            literal += QString(run, QChar(fs.DateSeparator));
            break;
        case ':':
            literal += QString(run, QChar(fs.TimeSeparator));
            break;
        case '\'':
            literal += QStringLiteral("''");
            break;
        default:
            literal += QString(run, QChar(pattern[i]));
            break;
        }
        // "m" after an hour is minutes, even with a separator between them.
        if (c != '/' && c != ':' && c != ' ') {
            afterHour = false;
        }
        i += run;
    }
    flushLiteral();
    return out;
}

TDBDateTimeEditEh::TDBDateTimeEditEh(TComponent* owner) : TWinControl(owner, new QDateTimeEdit) {
    edit_ = static_cast<QDateTimeEdit*>(Widget());
    edit_->setCalendarPopup(true);
    edit_->setMinimumDateTime(kNullDateTime);
    edit_->setSpecialValueText(QStringLiteral(" "));
    edit_->resize(121, 21);
    SetTabStop(true);
    ClickOnMouseRelease = false;
    SetKind(dtkDateEh);
    ShowValue(TValue());
    link_.OnDataChange = [this] { LoadField(); };
    link_.OnUpdateData = [this] {
        if (TField* f = link_.Field()) {
            if (IsNullValue(value_)) {
                f->Clear();
            } else {
                f->SetAsDateTime(std::get<double>(value_));
            }
        }
    };
    link_.OnEditingChange = [this] { UpdateReadOnly(); };
    QObject::connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime&) {
        if (!loading_) {
            RunGuarded([this] { UserChanged(); });
        }
    });
}

void TDBDateTimeEditEh::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
    link_.Reset();
    UpdateReadOnly();
}

void TDBDateTimeEditEh::SetKind(TDateTimeKindEh kind) {
    kind_ = kind;
    loading_ = true;
    edit_->setDisplayFormat(QtDateTimeFormat(Format()));
    loading_ = false;
    if (!IsNullValue(value_) && kind_ == dtkDateEh) {
        value_ = std::floor(std::get<double>(value_));
    }
    ShowValue(value_);
}

void TDBDateTimeEditEh::SetEditFormat(const std::string& format) {
    editFormat_ = format;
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
        return "yyyy-mm-dd hh:nn:ss";
    default:
        return fs.ShortDateFormat;
    }
}

TValue TDBDateTimeEditEh::Value() const {
    return value_;
}

void TDBDateTimeEditEh::ShowValue(const TValue& value) {
    value_ = value;
    loading_ = true;
    edit_->setDateTime(IsNullValue(value) ? kNullDateTime : DateTimeToQt(std::get<double>(value)));
    loading_ = false;
}

void TDBDateTimeEditEh::SetValue(const TValue& value) {
    TValue v;
    if (const double* d = std::get_if<double>(&value)) {
        v = kind_ == dtkDateEh ? std::floor(*d) : *d;
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        v = static_cast<double>(*i);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        SetText(*s);
        return;
    }
    ShowValue(v);
}

std::string TDBDateTimeEditEh::Text() const {
    if (IsNullValue(value_)) {
        return {};
    }
    return FormatDateTime(Format(), std::get<double>(value_));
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
    SetValue(TValue(StrToDateTime(trimmed)));
}

void TDBDateTimeEditEh::LoadField() {
    if (!link_.DataSource()) {
        return;
    }
    TField* f = link_.Field();
    if (!f || f->IsNull()) {
        ShowValue(TValue());
        return;
    }
    SetValue(TValue(f->AsDateTime()));
}

void TDBDateTimeEditEh::UserChanged() {
    if (!link_.BeginUserEdit(true)) {
        LoadField();
        return;
    }
    const QDateTime dt = edit_->dateTime();
    value_ = dt == kNullDateTime ? TValue() : TValue(QtToDateTime(dt));
    if (OnChange) {
        OnChange(this);
    }
}

void TDBDateTimeEditEh::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    UpdateReadOnly();
}

void TDBDateTimeEditEh::UpdateReadOnly() {
    const bool fieldLocked = link_.DataSource() && link_.Field() && !link_.CanModify();
    edit_->setReadOnly(readOnly_ || fieldLocked);
}

void TDBDateTimeEditEh::DoExit() {
    try {
        link_.UpdateRecord();
    } catch (...) {
        edit_->setFocus(Qt::OtherFocusReason);
        throw;
    }
    TWinControl::DoExit();
}
