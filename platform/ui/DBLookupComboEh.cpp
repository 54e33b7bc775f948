/*
 * Implements a combo box that stores a key in its bound field while showing text from a second,
 * list dataset. The rows of that dataset are cached in rows_ and rebuilt on first use after
 * ListChanged marks them dirty. The only selection state is the text in the line edit: KeyValue
 * and StoreField find its row again through FindRow, and LoadField goes from key to text. The
 * popup model is filled from the cache just before it opens, in the same order, so a popup row
 * number is also an index into rows_. The loading_ flag keeps display updates from being taken for
 * user input.
 */
#include "platform/ui/DBLookupComboEh.h"

#include "platform/data/FieldNames.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/ComboWidget.h"
#include "platform/ui/TypedText.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

namespace {
// Gives -1 for a missing dataset, an empty name or an unknown field. cellText turns that into an
// empty string, so a misnamed column shows blank cells instead of failing.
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

TDBLookupComboboxEh::TDBLookupComboboxEh(TComponent* owner)
    : TWinControl(owner, new ComboWidget), listLink_(this), editButton_([this] { ShowButton(); }) {
    combo_ = static_cast<ComboWidget*>(Widget());
    // QComboBox has a line edit only while it is editable, and the completer setting and the
    // connections below depend on it.
    combo_->setEditable(true);
    // By default Qt adds typed text to the model when Enter is pressed, which would put the popup
    // rows out of step with rows_.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // Qt's built-in completion would extend the typed text by itself, and the extended text could
    // then match a different row.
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
    // Filling at this point rather than on every list change means a list that is never opened
    // costs no model items.
    combo_->BeforePopup = [this] { RunGuarded([this] { FillPopup(); }); };
    TrackTypedLine(combo_->lineEdit());
    QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        if (!loading_) {
            RunGuarded([this] {
                // Typing is held to the field's size and the code page as in the other edits.
                HoldTypedLine(combo_->lineEdit(), FieldByteLimit(),
                              [this] { return FieldInputName(*this); });
                // Runs after the text was held to the limit, so OnChange handlers see the text
                // that stays in the edit.
                UserTyped();
            });
        }
    });
    QObject::connect(combo_, &QComboBox::activated, this, [this](int row) {
        if (!loading_) {
            RunGuarded([this, row] { UserPicked(row); });
        }
    });
}

TDBLookupComboboxEh::~TDBLookupComboboxEh() {
    // Both links are detached while the object is still whole; a dataset notification later in the
    // destruction would call into members already gone.
    listLink_.SetDataSource(nullptr);
    link_.SetDataSource(nullptr);
}

void TDBLookupComboboxEh::SetListSource(TDataSource* source) {
    listLink_.SetDataSource(source);
    ListChanged();
}

void TDBLookupComboboxEh::SetStyle(TComboBoxStyleEh style) {
    style_ = style;
    // The style decides whether the line edit takes typing, so the lock has to be worked out
    // again.
    UpdateReadOnly();
}

// Picks one name out of a semicolon-separated list. With ListField "CODE;NAME" and ListFieldIndex
// 1 the result is "NAME"; an index past the end falls back to "CODE", and a negative one counts as
// 0. Names are not trimmed, so a space after the semicolon stays part of the name.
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
    // The last name has no semicolon after it. This also guarantees at least one entry, which
    // front() below relies on.
    parts.push_back(part);
    const std::size_t i = static_cast<std::size_t>(std::max(0, ListFieldIndex));
    return i < parts.size() ? parts[i] : parts.front();
}

void TDBLookupComboboxEh::ListChanged() {
    // Set before LoadField, which looks the key up through EnsureRows and would otherwise search
    // the old rows.
    rowsDirty_ = true;
    // The value of a bound combo is shown through the list: show it again with the new rows.
    if (link_.DataSource()) {
        LoadField();
    }
}

// Builds the row cache on demand, which is why const readers may call it. A missing or closed list
// dataset leaves an empty cache that stays valid until the next ListChanged.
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
    // Without a KeyField the shown text is its own key. A KeyField that the dataset lacks gives
    // every row a null key.
    const int key = fieldIndex(ds, KeyField.empty() ? ShownField() : KeyField);
    std::vector<int> cells;
    // Field positions are looked up once here, not again for every row.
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
    // Row numbers start at 0; callers are expected to stay below ListRowCount().
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        throw Exception(gbk::fromUtf8("列表序号超出范围（") + std::to_string(row) +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
    return rows_[static_cast<std::size_t>(row)].text;
}

TValue TDBLookupComboboxEh::ListKey(int row) const {
    EnsureRows();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        throw Exception(gbk::fromUtf8("列表序号超出范围（") + std::to_string(row) +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
    return rows_[static_cast<std::size_t>(row)].key;
}

// Compares the text exactly and returns the first match, so where several rows share a text, the
// key of the first one is used. Empty text never matches, even if a row's text is empty.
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
    // Saved first, because clearing the model and setting the current index below both change the
    // text in the line edit.
    const std::string text = Text();
    // The signal blocker silences the combo box but not its line edit, which is an object of its
    // own; the flag covers the handlers of both.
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
    // The combo takes its text from one model column, so the shown field must be in the model even
    // if no drop-down column has it. With two columns that do not show it, it is added as column 2
    // and hidden; with no columns configured it is column 0 and stays visible.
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
    // Each row gets exactly one item per title, in the same order. The model takes ownership of
    // the items.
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
        // Called for visible columns too, as a column hidden by an earlier fill may now be one to
        // show.
        view_->setColumnHidden(static_cast<int>(c), hidden);
        if (!hidden) {
            view_->setColumnWidth(static_cast<int>(c), widths[c]);
            total += widths[c];
        }
    }
    if (DropDownBox.AutoFitColWidths) {
        view_->horizontalHeader()->setStretchLastSection(true);
    }
    // A row count of 0 or less still gives a popup of one row.
    const int visibleRows = std::max(1, DropDownBox.Rows);
    // Room for the frame and, on a longer list, the vertical scroll bar: a narrower viewport
    // scrolls sideways to the current cell and cuts off the first column.
    int chrome = 2 * view_->frameWidth();
    if (static_cast<int>(rows_.size()) > visibleRows) {
        chrome += view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    }
    // Two visible columns of 80 and 120 with a frame of 1 need 202, plus the scroll bar when there
    // are more rows than fit. The popup is never narrower than the combo itself.
    view_->setMinimumWidth(std::max(total + chrome, combo_->width()));
    combo_->setMaxVisibleItems(visibleRows);
    // Selecting a row replaces the text with that row's, and index -1 empties it, so the saved
    // text is put back afterwards. Free text thus survives opening the list.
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
    // A pure drop-down list shows only texts that are in the list; anything else empties it. An
    // empty text passes, as the way to clear the selection.
    if (style_ == csDropDownListEh && !text.empty() && FindRow(text) < 0) {
        ShowString("");
        return;
    }
    ShowString(text);
}

TValue TDBLookupComboboxEh::KeyValue() const {
    const int row = FindRow(Text());
    // FindRow has already refreshed the cache, so the index fits rows_ as it stands.
    return row >= 0 ? rows_[static_cast<std::size_t>(row)].key : TValue();
}

void TDBLookupComboboxEh::SetKeyValue(const TValue& key) {
    EnsureRows();
    for (const auto& row : rows_) {
        // A null key selects nothing, even when some row has a null key. A key that is not found
        // empties the display in both styles, whereas LoadField lets free text through.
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
    // Compares with the row keys, not the texts, because the field holds the key. When nothing
    // matches in a pure drop-down list, only the display is empty; the field keeps its value, as
    // no change is pending.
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
    // A refused change has already been replaced by the field's value here, so OnChange is not
    // raised for it.
    if (!BeginUserChange()) {
        return;
    }
    if (OnChange) {
        OnChange(this);
    }
}

void TDBLookupComboboxEh::UserPicked(int row) {
    // The list may have changed since the popup was filled, so the row number is checked against
    // the refreshed cache.
    EnsureRows();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    if (!BeginUserChange()) {
        return;
    }
    // Only the text changes at this point; the key goes into the field when StoreField runs on
    // exit or before a post.
    ShowString(rows_[static_cast<std::size_t>(row)].text);
    if (OnChange) {
        OnChange(this);
    }
}

// With a row of key 7 and text "Red", the text "Red" stores 7. "Pink", which is in no row, is
// stored as typed in the csDropDownEh style and clears the field in the list style.
void TDBLookupComboboxEh::StoreField(TField* field) {
    const int row = FindRow(Text());
    if (row >= 0) {
        field->SetValue(rows_[static_cast<std::size_t>(row)].key);
    } else if (style_ == csDropDownEh && !Text().empty()) {
        field->SetAsString(Text());
    } else {
        field->Clear();
    }
}

void TDBLookupComboboxEh::ShowReadOnly(bool readOnly) {
    combo_->SetReadOnly(readOnly);
    // Applied after the combo's own setting: in the list style the line edit refuses typing while
    // rows can still be picked. A read-only combo is left as SetReadOnly made it.
    if (!combo_->IsReadOnly() && combo_->lineEdit()) {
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
    // The old action is removed first, so a repeated change of style or visibility never leaves
    // two buttons in the line.
    if (action_) {
        combo_->lineEdit()->removeAction(action_);
        delete action_;
        action_ = nullptr;
    }
    if (!editButton_.Visible()) {
        return;
    }
    action_ = combo_->lineEdit()->addAction(EditButtonIcon(editButton_.Style()),
                                            QLineEdit::TrailingPosition);
    QObject::connect(action_, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            bool handled = false;
            if (OnButtonClick) {
                OnButtonClick(this, handled);
            }
            // The handler above runs even for a read-only combo; opening the list needs an
            // editable one. Styles other than drop-down have no action beyond the handler.
            if (!handled && !combo_->IsReadOnly() && editButton_.Style() == ebsDropDownEh) {
                combo_->showPopup();
            }
        });
    });
}

void TDBLookupComboboxEh::DoExit() {
    WriteOnExit([this] { combo_->setFocus(Qt::OtherFocusReason); });
    // Skipped when the field refuses the value, since WriteOnExit returns the focus to the combo
    // and rethrows.
    TWinControl::DoExit();
}
