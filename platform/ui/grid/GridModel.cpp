/*
 * Shows a dataset to Qt's views as a flat table, computing each cell from the dataset when it is
 * asked for. Two things are cached: fieldIndex_, the field behind each model column, and
 * rowCount_, the number of rows the views have been told of. Dataset notifications first bring
 * these into step, then emit Qt's signals and run the grid's hooks, with Notifying() true
 * throughout. A change of structure resets the model, while a change of row count inserts or
 * removes rows at the end.
 */
#include "platform/ui/grid/GridModel.h"

#include "platform/text/Gbk.h"

namespace {
// Counts a nesting of dataset notifications for Notifying().
class NotifyScope {
public:
    // A depth rather than a flag: when a nested notification ends, the count falls from 2 to 1 and
    // Notifying() stays true for the outer one. The destructor also counts down when a hook
    // throws.
    explicit NotifyScope(int& n) : n_(n) { ++n_; }
    ~NotifyScope() { --n_; }
    NotifyScope(const NotifyScope&) = delete;
    NotifyScope& operator=(const NotifyScope&) = delete;

private:
    int& n_;
};
} // namespace

TGridModel::TGridModel(TDBGridColumnsEh* columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns) {}

TGridModel::~TGridModel() {
    // Cuts the link in the destructor's body, while the members that the notifications use still
    // exist.
    TDataLink::SetDataSource(nullptr);
}

void TGridModel::SetDataSource(TDataSource* source) {
    TDataLink::SetDataSource(source); // tells ActiveChanged
}

TColumnEh* TGridModel::Column(int col) const {
    if (columns_->Count() == 0 || col < 0 || col >= columns_->Count()) {
        return nullptr;
    }
    return columns_->Items(col);
}

// The result is -1 for a column out of range, for a grid column whose field was not found, and for
// grid columns mapped while the dataset was closed. Callers must test it before asking the dataset
// for a field.
int TGridModel::FieldIndex(int col) const {
    return col >= 0 && col < static_cast<int>(fieldIndex_.size())
               ? fieldIndex_[static_cast<std::size_t>(col)]
               : -1;
}

bool TGridModel::Visible(int col) const {
    if (const TColumnEh* c = Column(col)) {
        return c->Visible();
    }
    const int f = FieldIndex(col);
    return f >= 0 && DataSet()->Fields(f)->Visible;
}

int TGridModel::Width(int col) const {
    if (const TColumnEh* c = Column(col)) {
        return c->Width();
    }
    return kDefaultColumnWidth;
}

// The title's own caption wins, then the field's DisplayLabel, then the field's name. A grid
// column without a mapped field falls back to its FieldName, so titles stay readable while the
// dataset is closed.
QString TGridModel::Caption(int col) const {
    const TColumnEh* c = Column(col);
    if (c && !c->Title()->Caption().empty()) {
        return gbk::toQString(c->Title()->Caption());
    }
    const int f = FieldIndex(col);
    if (f < 0) {
        return c ? gbk::toQString(c->FieldName()) : QString();
    }
    const TField* field = DataSet()->Fields(f);
    return gbk::toQString(field->DisplayLabel.empty() ? field->FieldName() : field->DisplayLabel);
}

int TGridModel::CurrentRow() const {
    if (!Active()) {
        return -1;
    }
    // RecNo counts from 1 and model rows from 0: record 3 is row 2, and a RecNo of 0 gives -1. A
    // row the views have not been told of yet also counts as none.
    const int row = DataSet()->RecNo() - 1;
    return row < rowCount_ ? row : -1;
}

QString TGridModel::CellText(int row, int col) const {
    const int f = FieldIndex(col);
    TDataSet* ds = DataSet();
    // While its controls are disabled the dataset may have fewer rows than the view was told.
    if (f < 0 || !Active() || row < 0 || row >= rowCount_ || row >= ds->RecordCount() ||
        f >= ds->FieldCount()) {
        return QString();
    }
    const TFieldType type = ds->Fields(f)->DataType();
    const TColumnEh* column = Column(col);
    return gbk::toQString(column ? column->DisplayText(ds->RowValue(row, f), type)
                                 : ValueToText(ds->RowValue(row, f), type));
}

void TGridModel::ColumnsChanged() {
    NotifyScope scope(notifying_);
    Rebuild();
    if (OnCurrentRowChanged) {
        OnCurrentRowChanged();
    }
}

void TGridModel::ColumnAlignmentChanged(int col) {
    if (rowCount_ > 0) {
        emit dataChanged(index(0, col), index(rowCount_ - 1, col), {Qt::TextAlignmentRole});
    }
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    // Qt asks this for cells as parents too; a table's cells have no children.
    return parent.isValid() ? 0 : rowCount_;
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fieldIndex_.size());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // Painting has no one to report to: a cell that cannot be read shows empty.
    try {
        return CellData(index, role);
    } catch (const std::exception&) {
        return {};
    }
}

QVariant TGridModel::CellData(const QModelIndex& index, int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        if (const TColumnEh* c = Column(index.column())) {
            return static_cast<int>(GridAlignment(c->Alignment()));
        }
        // Without a grid column the field's type decides: integers and floats stand right,
        // everything else left, as does a column with no field.
        const int f = FieldIndex(index.column());
        const bool number = f >= 0 && (DataSet()->Fields(f)->DataType() == TFieldType::ftInteger ||
                                       DataSet()->Fields(f)->DataType() == TFieldType::ftFloat);
        return static_cast<int>(GridAlignment(number ? taRightJustify : taLeftJustify));
    }
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    // Field columns have no title object, so they report no marker, rank 0 and no title button.
    const TColumnEh* c = Column(section);
    switch (role) {
    case Qt::DisplayRole:
        return Caption(section);
    case SortMarkerRole:
        return c ? static_cast<int>(c->Title()->SortMarker()) : static_cast<int>(smNoneEh);
    case SortIndexRole:
        return c ? c->Title()->SortIndex() : 0;
    case TitleButtonRole:
        return c ? c->Title()->TitleButton() : false;
    default:
        return {};
    }
}

// The model is rebuilt before any hook runs, so hooks that ask for rows or columns get the new
// ones.
void TGridModel::ActiveChanged() {
    NotifyScope scope(notifying_);
    Rebuild();
    if (OnActiveChanged) {
        OnActiveChanged();
    }
    if (OnRowsChanged) {
        OnRowsChanged();
    }
    if (OnCurrentRowChanged) {
        OnCurrentRowChanged();
    }
}

void TGridModel::LayoutChanged() {
    ActiveChanged();
}

void TGridModel::DataSetChanged() {
    NotifyScope scope(notifying_);
    // The count comes first because the range below is built from rowCount_, and index() is
    // invalid for rows beyond it. An empty table has no corner cells, hence the test before
    // dataChanged.
    SyncRowCount();
    if (rowCount_ > 0 && !fieldIndex_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount_ - 1, columnCount() - 1));
    }
    if (OnRowsChanged) {
        OnRowsChanged();
    }
    if (OnCurrentRowChanged) {
        OnCurrentRowChanged();
    }
}

void TGridModel::DataSetReordered() {
    NotifyScope scope(notifying_);
    // Only what is shown is read again; a count that changed after all is a change of rows.
    const bool counted = SyncRowCount();
    if (rowCount_ > 0 && !fieldIndex_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount_ - 1, columnCount() - 1));
    }
    if (counted && OnRowsChanged) {
        OnRowsChanged();
    } else if (!counted && OnRowsReordered) {
        OnRowsReordered();
    }
    if (OnCurrentRowChanged) {
        OnCurrentRowChanged();
    }
}

void TGridModel::DataSetScrolled() {
    NotifyScope scope(notifying_);
    // SyncRowCount stands first in the condition so that the count is brought up to date even when
    // no hook is set. Moving the cursor changes no values, so no dataChanged is sent.
    if (SyncRowCount() && OnRowsChanged) {
        OnRowsChanged();
    }
    if (OnCurrentRowChanged) {
        OnCurrentRowChanged();
    }
}

void TGridModel::RecordChanged(TField* /*field*/) {
    NotifyScope scope(notifying_);
    SyncRowCount();
    // CurrentRow compares with rowCount_ and so must follow the sync. Only the cursor's row is
    // drawn again, and none while the cursor has no row.
    const int row = CurrentRow();
    if (row >= 0 && !fieldIndex_.empty()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    if (OnRowsChanged) {
        OnRowsChanged();
    }
}

void TGridModel::EditingChanged() {
    NotifyScope scope(notifying_);
    SyncRowCount();
    if (OnRowsChanged) {
        OnRowsChanged();
    }
    if (OnCurrentRowChanged) {
        OnCurrentRowChanged();
    }
}

void TGridModel::Rebuild() {
    // Qt requires the mapping and the count to change between these two calls; the views then see
    // both new at once.
    beginResetModel();
    MapFields();
    rowCount_ = DataRowCount();
    endResetModel();
}

// Tells the views only the difference. From 5 rows to 7 it inserts rows 5 to 6, and from 5 to 3 it
// removes rows 3 to 4. rowCount_ must change between the begin and end calls, as Qt reads the
// count again after the end.
bool TGridModel::SyncRowCount() {
    const int n = DataRowCount();
    if (n > rowCount_) {
        // Where the new rows stand in the order does not matter to the view: every row is read
        // again from the dataset.
        beginInsertRows(QModelIndex(), rowCount_, n - 1);
        rowCount_ = n;
        endInsertRows();
    } else if (n < rowCount_) {
        beginRemoveRows(QModelIndex(), n, rowCount_ - 1);
        rowCount_ = n;
        endRemoveRows();
    } else {
        return false;
    }
    return true;
}

// Keeps one entry per grid column, with -1 where no field is found, so that positions match
// columns_. Columns NAME, X and ID over fields ID and NAME give {1, -1, 0}. Without grid columns
// each field is its own column, and a closed dataset then gives none.
void TGridModel::MapFields() {
    fieldIndex_.clear();
    TDataSet* ds = Active() ? DataSet() : nullptr;
    if (columns_->Count() > 0) {
        for (int i = 0; i < columns_->Count(); ++i) {
            const TColumnEh* c = columns_->Items(i);
            const TField* f =
                ds && !c->FieldName().empty() ? ds->FindField(c->FieldName()) : nullptr;
            fieldIndex_.push_back(f ? f->Index() : -1);
        }
    } else if (ds) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            fieldIndex_.push_back(i);
        }
    }
}

int TGridModel::DataRowCount() const {
    return Active() ? DataSet()->RecordCount() : 0;
}
