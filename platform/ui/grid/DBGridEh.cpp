/*
 * Joins a dataset to a table view with a title header and a footer. The model passes on dataset
 * events through callbacks, the view and the header pass on what the user does, and the grid
 * translates between them. Column settings belong to the column collection: ColumnsChanged and
 * ApplySections push them to the header, and a user's resizing or moving is written back, with
 * applying_ raised while the grid itself alters the header so that the echo is ignored. Footer
 * figures come from sumList_, which asks SummedFields what to add up and is invalidated when rows
 * change. The current row is the dataset's and the view follows it; selected rows are held as
 * bookmarks.
 */
#include "platform/ui/grid/DBGridEh.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldNames.h"
#include "platform/text/Gbk.h"
#include "platform/ui/grid/GridFooter.h"
#include "platform/ui/grid/GridHeader.h"
#include "platform/ui/grid/GridModel.h"
#include "platform/ui/grid/GridPanel.h"
#include "platform/ui/grid/GridView.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace {
// Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 prints as 0.3. From
// 1e15 on, the 'g' form turns to an exponent.
QString SumText(double sum, TFieldType type) {
    if (type == TFieldType::ftInteger) {
        return QString::number(std::llround(sum));
    }
    return QString::number(sum, 'g', 15);
}
} // namespace

// The base class takes ownership of the new panel as the control's widget, and panel_ is that same
// widget fetched back. dgMultiSelect is not among the starting options, so row selection stays off
// until SetOptions turns it on.
TDBGridEh::TDBGridEh(TComponent* owner)
    : TWinControl(owner, new TGridPanel), panel_(static_cast<TGridPanel*>(Widget())),
      columns_(this), model_(new TGridModel(&columns_, panel_)),
      titleFont_(panel_->View()->TitleHeader()), footerFont_(panel_->Footer()),
      options_(TGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                            dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit}),
      optionsEh_(TGridOptionsEh{dghFixed3D, dghHighlightFocus, dghClearSelection}),
      allowedOperations_(
          TGridAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh}) {
    TGridView* view = panel_->View();
    TGridHeaderView* header = view->TitleHeader();
    view->setModel(model_);
    WatchWidget(view);

    model_->OnCurrentRowChanged = [this] { SyncCurrentFromDataSet(); };
    model_->OnRowsChanged = [this] { RowsChanged(); };
    model_->OnRowsReordered = [this] { RowsReordered(); };
    sumList_.SummedFields = [this] { return SummedFields(); };
    model_->OnActiveChanged = [this] { ActiveChanged(); };

    // The view asks for the selection row by row and keeps no copy, so repainting the viewport is
    // enough after a change.
    view->IsRowSelected = [this](int row) { return RowSelected(row); };
    view->OnUserMoved = [this](const QModelIndex& current) { UserMoved(current); };
    view->OnRowClicked = [this](int row, Qt::KeyboardModifiers m) { RowClicked(row, m); };
    view->OnRowKeyMoved = [this](int from, int to, Qt::KeyboardModifiers m) {
        RowKeyMoved(from, to, m);
    };
    view->OnTextTyped = [this](const QString& text) { return TextTyped(text); };

    QObject::connect(header, &TGridHeaderView::TitleClicked, panel_,
                     [this](int logical, Qt::KeyboardModifiers m) {
                         RunGuarded([&] { TitleClick(logical, ShiftFromQt(m)); });
                     });
    QObject::connect(header, &QHeaderView::sectionResized, panel_,
                     [this](int logical, int oldSize, int newSize) {
                         SectionResized(logical, oldSize, newSize);
                     });
    // A double click on a title's right border fits the column to its texts, as in a spreadsheet.
    QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, panel_, [this](int logical) {
        if (options_.testFlag(dgColumnResize)) {
            RunGuarded([&] { FitColumn(logical); });
        }
    });
    QObject::connect(header, &QHeaderView::sectionMoved, panel_,
                     [this](int logical, int oldVisual, int newVisual) {
                         RunGuarded([&] { SectionMoved(logical, oldVisual, newVisual); });
                     });

    // The footer fetches its cells when it needs them. After a change of sums, formats or
    // alignment it therefore just has to be updated; a missing column or footer row gives an empty
    // cell.
    panel_->Footer()->Cell = [this](int logical, int row) {
        TGridFooterCell cell;
        const TColumnEh* column = model_->Column(logical);
        if (const TColumnFooterEh* footer = column ? column->FooterForRow(row) : nullptr) {
            cell.Text = gbk::toQString(FooterText(logical, row));
            cell.Alignment = GridAlignment(footer->Alignment());
        }
        return cell;
    };
    selectedRows_.OnChange = [view] { view->viewport()->update(); };

    SetFooterColor(footerColor_);
    // The initialisers only filled the option members; here they reach the view and the header for
    // the first time.
    ApplyOptions();
}

// The callbacks are cleared before the data source is taken away, so that letting go of the
// dataset cannot call back into a grid that is being destroyed.
TDBGridEh::~TDBGridEh() {
    // The model goes first, while the columns it reads still exist.
    model_->OnCurrentRowChanged = nullptr;
    model_->OnRowsChanged = nullptr;
    model_->OnRowsReordered = nullptr;
    model_->OnActiveChanged = nullptr;
    model_->SetDataSource(nullptr);
    // The view must let go of the model before it is deleted.
    panel_->View()->setModel(nullptr);
    delete model_;
}

TDataSource* TDBGridEh::DataSource() const {
    return model_->DataSource();
}

void TDBGridEh::SetDataSource(TDataSource* source) {
    model_->SetDataSource(source);
}

TDataSet* TDBGridEh::DataSet() const {
    return model_->DataSet();
}

TGridView* TDBGridEh::View() const {
    return panel_->View();
}

TGridHeaderView* TDBGridEh::HeaderView() const {
    return panel_->View()->TitleHeader();
}

TGridFooterView* TDBGridEh::FooterView() const {
    return panel_->Footer();
}

void TDBGridEh::SetOptions(TGridOptions options) {
    options_ = options;
    ApplyOptions();
}

void TDBGridEh::SetOptionsEh(TGridOptionsEh options) {
    optionsEh_ = options;
    ApplyOptions();
}

// Pushes the whole option state each time, so both setters can call it in whatever order.
void TDBGridEh::ApplyOptions() {
    TGridView* view = View();
    TGridHeaderView* header = HeaderView();
    view->SetTitles(options_.testFlag(dgTitles));
    view->SetIndicator(options_.testFlag(dgIndicator));
    // One option governs both dragging a border and dragging a title to another place.
    const bool resize = options_.testFlag(dgColumnResize);
    header->setSectionResizeMode(resize ? QHeaderView::Interactive : QHeaderView::Fixed);
    header->setSectionsMovable(resize);
    // The view has a single switch for its lines: either option shows both the column and the row
    // lines.
    view->SetShowGrid(options_.testFlag(dgColLines) || options_.testFlag(dgRowLines));
    view->SetRowHighlight(optionsEh_.testFlag(dghRowHighlight) || options_.testFlag(dgRowSelect));
    // With multi-select off, RowClicked and RowKeyMoved return early, so a selection left over
    // could no longer be changed by the user.
    if (!options_.testFlag(dgMultiSelect)) {
        selectedRows_.Clear();
    }
}

bool TDBGridEh::UseMultiTitle() const {
    return HeaderView()->MultiTitle();
}

void TDBGridEh::SetUseMultiTitle(bool on) {
    HeaderView()->SetMultiTitle(on);
}

int TDBGridEh::FooterRowCount() const {
    return FooterView()->RowCount();
}

void TDBGridEh::SetFooterRowCount(int rows) {
    FooterView()->SetRowCount(rows);
}

void TDBGridEh::SetFooterColor(TColor color) {
    // The value is kept as given, while a colour with no valid QColor is painted as the palette's
    // base colour. That colour is looked up here, once per call.
    footerColor_ = color;
    const QColor c = GridQColor(color);
    FooterView()->SetColor(c.isValid() ? c : panel_->palette().color(QPalette::Base));
}

void TDBGridEh::SetFlat(bool flat) {
    flat_ = flat;
    HeaderView()->SetFlat(flat);
}

int TDBGridEh::SelectedIndex() const {
    // -1 when the view has no current cell.
    return View()->currentIndex().column();
}

void TDBGridEh::SetSelectedIndex(int index) {
    // An index outside the columns is ignored; the row stays the dataset's current one.
    if (index >= 0 && index < model_->columnCount()) {
        View()->SetCurrentCell(model_->CurrentRow(), index);
    }
}

// Gives the GBK text of one footer cell, empty when there is no such column or footer row, or when
// a count or sum has no active dataset behind it.
std::string TDBGridEh::FooterText(int columnIndex, int row) {
    const TColumnEh* column = model_->Column(columnIndex);
    const TColumnFooterEh* footer = column ? column->FooterForRow(row) : nullptr;
    if (!footer) {
        return {};
    }
    switch (footer->ValueType()) {
    case fvtStaticText:
        return footer->Value();
    case fvtCount:
        return sumList_.Active() ? std::to_string(sumList_.RecordCount()) : std::string();
    case fvtSum: {
        // A footer may sum a field other than its column's by naming it. SummedFields makes the
        // same choice and has to be changed together with it.
        const TField* field =
            footer->FieldName().empty() ? column->Field() : FindColumnField(footer->FieldName());
        if (!field || !sumList_.Active()) {
            return {};
        }
        // The format is the column's, also when the footer names another field. With two decimals,
        // two rows of 1.004 show as 1.00 each and sum to 2.00, where the plain sum 2.008 would
        // show 2.01.
        if (const std::string& format = column->DisplayFormat(); !format.empty()) {
            // The sum of the figures as the column shows them, so that they add up to it.
            return FormatFloat(format, sumList_.ShownSum(field->Index(), FormatDecimals(format)));
        }
        return SumText(sumList_.Sum(field->Index()), field->DataType()).toStdString();
    }
    case fvtNon:
        break;
    }
    return {};
}

// Marks first, then sorts, then calls the handler, so OnTitleBtnClick sees the new markers. The
// handler is called whether or not automatic marking is on, but a title without TitleButton does
// nothing.
void TDBGridEh::TitleClick(int columnIndex, TShiftState shift) {
    if (columnIndex < 0 || columnIndex >= columns_.Count()) {
        return;
    }
    TColumnEh* column = columns_.Items(columnIndex);
    if (!column->Title()->TitleButton()) {
        return;
    }
    if (optionsEh_.testFlag(dghAutoSortMarking)) {
        // Ctrl adds a sort key only with dghMultiSortMarking; without it a Ctrl click replaces the
        // sort like a plain one.
        MarkSortColumn(column, optionsEh_.testFlag(dghMultiSortMarking) && shift.Contains(ssCtrl));
        if (sortLocal_) {
            ApplyLocalSort();
        }
    }
    if (OnTitleBtnClick) {
        OnTitleBtnClick(this, columnIndex, column);
    }
}

void TDBGridEh::MarkSortColumn(TColumnEh* column, bool addKey) {
    TColumnTitleEh* title = column->Title();
    // An unmarked title starts with smDownEh, which sorts ascending, and further clicks alternate
    // between the two. A click on the title itself never leads back to unmarked.
    const TSortMarkerEh next = title->SortMarker() == smDownEh ? smUpEh : smDownEh;
    if (!addKey) {
        for (int i = 0; i < columns_.Count(); ++i) {
            if (columns_.Items(i) != column) {
                columns_.Items(i)->Title()->SetSortMarker(smNoneEh);
                columns_.Items(i)->Title()->SetSortIndex(0);
            }
        }
        // A plain click makes the column the sole key but still flips its own marker, since the
        // loop left it alone.
        title->SetSortIndex(1);
    } else if (title->SortMarker() == smNoneEh) {
        // A new key goes behind the existing ones: with ranks 1 and 2 in use it gets 3. A column
        // already marked skips this and keeps its rank, so a Ctrl click on it only turns its
        // direction.
        int last = 0;
        for (int i = 0; i < columns_.Count(); ++i) {
            last = std::max(last, columns_.Items(i)->Title()->SortIndex());
        }
        title->SetSortIndex(last + 1);
    }
    title->SetSortMarker(next);
}

// Turns the title markers into sort keys. Only an open TClientDataSet can be sorted this way; with
// other datasets the markers change and the rows stay.
void TDBGridEh::ApplyLocalSort() {
    auto* cds = dynamic_cast<TClientDataSet*>(DataSet());
    if (!cds || !cds->Active()) {
        return;
    }
    std::vector<const TColumnEh*> marked;
    for (int i = 0; i < columns_.Count(); ++i) {
        const TColumnEh* c = columns_.Items(i);
        if (c->Title()->SortMarker() != smNoneEh && c->Field()) {
            marked.push_back(c);
        }
    }
    // Keys follow the order of clicking, not the order of the columns. Should two ranks be equal,
    // the stable sort leaves the column further left first.
    std::stable_sort(marked.begin(), marked.end(), [](const TColumnEh* a, const TColumnEh* b) {
        return a->Title()->SortIndex() < b->Title()->SortIndex();
    });
    std::vector<TSortKey> keys;
    for (const TColumnEh* c : marked) {
        // smUpEh means descending, here and in SyncSortMarkers; the two must agree or the markers
        // would flip after a sort.
        keys.push_back({c->Field()->FieldName(), c->Title()->SortMarker() == smUpEh});
    }
    cds->SetSort(std::move(keys));
    cds->First();
}

void TDBGridEh::SyncSortMarkers() {
    // The markers show the order the rows really have, also after the dataset was reopened or
    // sorted by code.
    const auto* cds = dynamic_cast<const TClientDataSet*>(DataSet());
    // When the grid does not sort by itself, the markers are left as the clicks or the program set
    // them.
    if (!sortLocal_ || !cds || !cds->Active()) {
        return;
    }
    const std::vector<TSortKey>& keys = cds->Sort();
    for (int i = 0; i < columns_.Count(); ++i) {
        TColumnTitleEh* title = columns_.Items(i)->Title();
        const TField* field = columns_.Items(i)->Field();
        // Ranks count from 1, and 0 with smNoneEh means not sorted by. A column without a field
        // skips the loop and is unmarked; two columns on the same field both show the marker.
        int rank = 0;
        TSortMarkerEh marker = smNoneEh;
        for (std::size_t k = 0; field && k < keys.size(); ++k) {
            if (fieldnames::same(keys[k].FieldName, field->FieldName())) {
                rank = static_cast<int>(k) + 1;
                marker = keys[k].Descending ? smUpEh : smDownEh;
                break;
            }
        }
        title->SetSortMarker(marker);
        title->SetSortIndex(rank);
    }
}

void TDBGridEh::ColumnsChanged(TGridColumnChange change, TColumnEh* column) {
    // Without a column the index is -1, so the steps for a single section are skipped and just the
    // general refresh is done.
    const int index = column ? column->Index() : -1;
    switch (change) {
    case TGridColumnChange::Structure:
        model_->ColumnsChanged();
        ApplySections();
        break;
    case TGridColumnChange::Width:
        if (index >= 0 && index < model_->columnCount()) {
            // resizeSection reports back through SectionResized; the flag keeps that from being
            // taken for the user's drag.
            applying_ = true;
            HeaderView()->resizeSection(index, column->Width());
            applying_ = false;
        }
        break;
    case TGridColumnChange::Title:
        if (index >= 0 && index < model_->columnCount()) {
            emit model_->headerDataChanged(Qt::Horizontal, index, index);
        }
        HeaderView()->TitlesChanged();
        break;
    case TGridColumnChange::Alignment:
        if (index >= 0 && index < model_->columnCount()) {
            model_->ColumnAlignmentChanged(index);
        }
        break;
    case TGridColumnChange::Footer:
        break;
    }
    // Width, alignment, format and the footer settings all show in the footer, so it is repainted
    // after each kind of change; the Footer case needs nothing more.
    FooterView()->update();
}

TField* TDBGridEh::FindColumnField(const std::string& fieldName) const {
    // A closed dataset gives nullptr, as an unknown field name does, and the callers then show or
    // sum nothing.
    TDataSet* ds = DataSet();
    return ds && ds->Active() ? ds->FindField(fieldName) : nullptr;
}

void TDBGridEh::ApplySections() {
    TGridHeaderView* header = HeaderView();
    // Qt reports hiding a section as a resize to 0. Without the flag, SectionResized would store
    // that as the column's width.
    applying_ = true;
    for (int i = 0; i < model_->columnCount(); ++i) {
        // The section is visible while it is resized, so that the width goes to the section
        // itself; hiding it afterwards lets Qt remember that width for when it is shown again.
        header->setSectionHidden(i, false);
        header->resizeSection(i, model_->Width(i));
        header->setSectionHidden(i, !model_->Visible(i));
    }
    applying_ = false;
    header->TitlesChanged();
    FooterView()->update();
}

// Moves the view to the dataset's row but keeps the user's column. With no usable column it takes
// the first visible one, or -1 when none is visible.
void TDBGridEh::SyncCurrentFromDataSet() {
    int col = View()->currentIndex().column();
    if (col < 0 || col >= model_->columnCount()) {
        col = -1;
        for (int i = 0; i < model_->columnCount() && col < 0; ++i) {
            col = model_->Visible(i) ? i : -1;
        }
    }
    View()->SetCurrentCell(model_->CurrentRow(), col);
}

void TDBGridEh::UserMoved(const QModelIndex& current) {
    // A move that came from the dataset must not be sent back to it. Returning before the typed
    // text is cleared also lets an incremental search survive such a move.
    if (model_->Notifying() || !current.isValid()) {
        return;
    }
    incSearch_.clear();
    RunGuarded([&] {
        TDataSet* ds = DataSet();
        // RecNo counts from 1 and view rows from 0: view row 4 is RecNo 5. A move within the same
        // row leaves the dataset alone.
        if (ds && ds->Active() && current.row() != ds->RecNo() - 1) {
            ds->SetRecNo(current.row() + 1);
        }
    });
    // A move the dataset refused (a row that cannot be posted) puts the view back.
    if (model_->CurrentRow() != current.row()) {
        SyncCurrentFromDataSet();
    }
}

bool TDBGridEh::RowSelected(int row) const {
    // Answers without making a bookmark in the usual case of an empty selection, as the view asks
    // for one row at a time.
    if (selectedRows_.Count() == 0) {
        return false;
    }
    const TDataSet* ds = DataSet();
    return ds && ds->Active() && row >= 0 && row < ds->RecordCount() &&
           selectedRows_.Contains(ds->RowBookmark(row));
}

// Adds rows to the selection and never removes one. The ends may come in either order and are
// clipped to the dataset: from 7 to 3 with 6 rows selects rows 3, 4 and 5.
void TDBGridEh::SelectRange(int fromRow, int toRow) {
    const TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) {
        return;
    }
    const int n = ds->RecordCount();
    for (int r = std::max(0, std::min(fromRow, toRow)); r <= std::max(fromRow, toRow) && r < n;
         ++r) {
        selectedRows_.Select(ds->RowBookmark(r), true);
    }
}

// Ctrl toggles the row and moves the anchor, Shift selects from the anchor and leaves it in place,
// so that a second Shift click starts from the same row. Ctrl is tested first and wins when both
// are held. A plain click sets the anchor without selecting the row.
void TDBGridEh::RowClicked(int row, Qt::KeyboardModifiers modifiers) {
    const TDataSet* ds = DataSet();
    if (!options_.testFlag(dgMultiSelect) || !ds || !ds->Active() || row >= ds->RecordCount()) {
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        const TBookmark b = ds->RowBookmark(row);
        selectedRows_.Select(b, !selectedRows_.Contains(b));
        anchorRow_ = row;
    } else if (modifiers & Qt::ShiftModifier) {
        // Without an anchor, as after the dataset was opened, just the clicked row is selected.
        SelectRange(anchorRow_ >= 0 ? anchorRow_ : row, row);
    } else {
        if (optionsEh_.testFlag(dghClearSelection)) {
            selectedRows_.Clear();
        }
        anchorRow_ = row;
    }
}

void TDBGridEh::RowKeyMoved(int fromRow, int toRow, Qt::KeyboardModifiers modifiers) {
    if (!options_.testFlag(dgMultiSelect)) {
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        // Each step selects both the row left and the row reached, so a held Shift extends the
        // selection step by step; going back does not shrink it.
        SelectRange(fromRow, toRow);
    } else {
        if (!(modifiers & Qt::ControlModifier) && optionsEh_.testFlag(dghClearSelection)) {
            selectedRows_.Clear();
        }
        anchorRow_ = toRow;
    }
}

// Incremental search in the current column. True means the text was used up by the search, even
// when nothing matched; false means the search does not apply and leaves the text to the caller.
bool TDBGridEh::TextTyped(const QString& text) {
    TDataSet* ds = DataSet();
    const int f = model_->FieldIndex(View()->currentIndex().column());
    if (!optionsEh_.testFlag(dghIncSearch) || !ds || !ds->Active() || f < 0) {
        return false;
    }
    // The new text is kept only on a match: after "a", a failing "b" beeps and the search goes on
    // from "a", not "ab".
    const QString wanted = incSearch_ + text;
    bool found = false;
    RunGuarded([&] {
        TLocateOptions options;
        options.CaseInsensitive = true;
        options.PartialKey = true;
        found = ds->Locate(ds->Fields(f)->FieldName(), {gbk::fromQString(wanted)}, options);
    });
    if (found) {
        incSearch_ = wanted;
    } else {
        QApplication::beep();
    }
    return true;
}

// The widest of the title, the footer cells and the first kFitRows rows, in pixels. Rows beyond
// these are not measured, so a longer text further down may be cut.
int TDBGridEh::FitWidth(int columnIndex) const {
    if (columnIndex < 0 || columnIndex >= columns_.Count()) {
        return 0;
    }
    const TColumnEh* column = columns_.Items(columnIndex);
    TGridView* view = View();
    // What the painters leave beside a text: the cell's margins and its grid line.
    const int cellPad = view->CellTextMargin() * 2 + 1;
    constexpr int kTitlePad = 6 + 1;
    constexpr int kSortMarkerWidth = 12;
    const QFontMetrics cells = view->fontMetrics();
    const QFontMetrics titles = HeaderView()->fontMetrics();
    const QFontMetrics footers = FooterView()->fontMetrics();
    const QString caption = gbk::toQString(column->Title()->Caption());
    // With multi-titles only the last part of the caption stands over this column alone: of "A|B"
    // just "B" is measured. A sort marker needs room of its own beside the text.
    int width = titles.horizontalAdvance(UseMultiTitle() ? caption.section('|', -1) : caption) +
                kTitlePad + (column->Title()->SortMarker() != smNoneEh ? kSortMarkerWidth : 0);
    const int footerRows = FooterRowCount();
    // FooterText is not const, though measuring changes no setting of the grid.
    auto* self = const_cast<TDBGridEh*>(this);
    for (int row = 0; row < footerRows; ++row) {
        width = std::max(
            width, footers.horizontalAdvance(gbk::toQString(self->FooterText(columnIndex, row))) +
                       kTitlePad);
    }
    const int rows = std::min(model_->rowCount(), kFitRows);
    for (int row = 0; row < rows; ++row) {
        const QString text = model_->data(model_->index(row, columnIndex)).toString();
        width = std::max(width, cells.horizontalAdvance(text) + cellPad);
    }
    return width;
}

void TDBGridEh::FitColumn(int columnIndex) {
    if (columnIndex >= 0 && columnIndex < columns_.Count()) {
        // The width goes to the column and not straight to the header, as the collection is what
        // holds the layout.
        columns_.Items(columnIndex)->SetWidth(FitWidth(columnIndex));
    }
}

void TDBGridEh::SectionResized(int logical, int /*oldSize*/, int newSize) {
    // Leaves out the grid's own resizing and hidden sections, whose size is not a width the user
    // chose.
    if (applying_ || HeaderView()->isSectionHidden(logical)) {
        return;
    }
    if (TColumnEh* column = model_->Column(logical)) {
        column->ReadWidth(newSize);
    }
}

void TDBGridEh::SectionMoved(int logical, int oldVisual, int newVisual) {
    if (applying_) {
        return;
    }
    // The header keeps its sections in the columns' order; the move goes to the collection,
    // which every reader of the layout (the saved layout included) sees.
    applying_ = true;
    // Undoing the move emits sectionMoved again, which applying_ stops. Dragging column 1 to place
    // 3 is put back here from 3 to 1, and then the collection moves 1 to 3, so that a section
    // number stays equal to its column's index.
    HeaderView()->moveSection(newVisual, oldVisual);
    applying_ = false;
    if (model_->Column(logical)) {
        columns_.Move(logical, newVisual);
    }
}

void TDBGridEh::RowsChanged() {
    // The old sums must be dropped before the footer is repainted, or it would show them again.
    sumList_.Invalidate();
    SyncSortMarkers();
    FooterView()->update();
}

void TDBGridEh::RowsReordered() {
    // A sort changes no sum and no count: the footers stand as they are.
    SyncSortMarkers();
}

// Lists the fields whose plain sums the footers need, so that sumList_ can learn them together. A
// field summed by two footers appears twice.
std::vector<int> TDBGridEh::SummedFields() const {
    std::vector<int> fields;
    for (int i = 0; i < columns_.Count(); ++i) {
        const TColumnEh* column = columns_.Items(i);
        if (!column->Visible()) {
            continue; // its footer is not painted; asked for by code, it is summed on its own
        }
        if (!column->DisplayFormat().empty()) {
            continue; // its footer adds the figures as shown (ShownSum), not the plain values
        }
        for (int row = 0; row < FooterRowCount(); ++row) {
            const TColumnFooterEh* footer = column->FooterForRow(row);
            if (!footer || footer->ValueType() != fvtSum) {
                continue;
            }
            const TField* field = footer->FieldName().empty()
                                      ? column->Field()
                                      : FindColumnField(footer->FieldName());
            if (field) {
                fields.push_back(field->Index());
            }
        }
    }
    return fields;
}

void TDBGridEh::ActiveChanged() {
    sumList_.SetDataSet(DataSet());
    selectedRows_.SetDataSet(DataSet());
    // Bookmarks, the anchor row and the typed search text belong to the rows shown before and mean
    // nothing for the dataset as it is now.
    selectedRows_.Clear();
    anchorRow_ = -1;
    incSearch_.clear();
    ApplySections();
}
