#pragma once
// The table model of a TDBGridEh: one row per row of the dataset in its current order, read on
// demand with RowValue (no copy of the rows, no per-row objects), one column per grid column (or
// per field while the grid has no columns of its own). It follows the dataset through a data
// link and tells the grid when the cursor moves or the rows change.
#include "platform/data/DataSet.h"
#include "platform/ui/grid/GridColumns.h"

#include <QAbstractTableModel>
#include <functional>
#include <vector>

class TGridModel : public QAbstractTableModel, private TDataLink {
    Q_OBJECT
public:
    // Header roles for the title painter.
    enum Role { SortMarkerRole = Qt::UserRole + 1, SortIndexRole, TitleButtonRole };

    TGridModel(TDBGridColumnsEh* columns, QObject* parent = nullptr);
    ~TGridModel() override;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return TDataLink::DataSource(); }
    TDataSet* DataSet() const { return TDataLink::DataSet(); }
    bool Active() const { return TDataLink::Active(); }

    // The column at model column col; nullptr for a field column (the grid has no columns).
    TColumnEh* Column(int col) const;
    // The dataset field shown in model column col, or -1.
    int FieldIndex(int col) const;
    bool Visible(int col) const;
    int Width(int col) const;
    QString Caption(int col) const;
    // Row of the dataset's cursor, -1 when there is none (closed, empty, inserting).
    int CurrentRow() const;
    // Value of a cell as shown.
    QString CellText(int row, int col) const;

    // The column collection changed its structure: rebuild the columns.
    void ColumnsChanged();
    // A column's alignment changed: its cells are drawn again.
    void ColumnAlignmentChanged(int col);
    // Set while the model passes a dataset change on: the view's current index then follows the
    // dataset, not the other way round.
    bool Notifying() const { return notifying_ > 0; }

    // Hooks for the grid.
    std::function<void()> OnCurrentRowChanged; // the cursor moved or the rows changed
    std::function<void()> OnRowsChanged;       // values or rows changed
    std::function<void()> OnRowsReordered;     // the same rows in another order (a sort)
    std::function<void()> OnActiveChanged;     // opened, closed, or the fields changed

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // TDataLink
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetReordered() override;
    void DataSetScrolled() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void LayoutChanged() override;

    QVariant CellData(const QModelIndex& index, int role) const;
    void Rebuild();      // columns and row count anew
    bool SyncRowCount(); // rows appended or deleted, without a reset; true when the count changed
    void MapFields();
    int DataRowCount() const;

    TDBGridColumnsEh* columns_;
    std::vector<int> fieldIndex_; // per model column
    int rowCount_ = 0;
    int notifying_ = 0;
};
