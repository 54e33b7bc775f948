#pragma once
// TDBGridEh: the data grid of every window. It shows the rows of its data source's dataset in
// columns with multi-level titles and footer rows (static texts, sums, counts), sorts the rows in
// memory on a title click, marks several rows at once, and follows the dataset's cursor both
// ways. It reads rows on demand, so a million rows open and scroll at once.
#include "platform/data/DataSet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/grid/GridColumns.h"
#include "platform/ui/grid/GridFont.h"
#include "platform/ui/grid/GridSelection.h"
#include "platform/ui/grid/GridSums.h"

#include <QFlags>
#include <functional>
#include <string>

class TGridPanel;
class TGridView;
class TGridHeaderView;
class TGridFooterView;
class TGridModel;
class QModelIndex;

enum TGridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4, // the user resizes and moves columns
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12, // Ctrl-click toggles a row, Shift-click and Shift-arrows extend
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

enum TGridOptionEh : unsigned {
    dghFixed3D = 1u << 0,
    dghFooter3D = 1u << 1,
    dghHighlightFocus = 1u << 2,
    dghClearSelection = 1u << 3,   // moving without Ctrl or Shift clears the marked rows
    dghAutoSortMarking = 1u << 4,  // a title-button click sets the column's sort marker
    dghMultiSortMarking = 1u << 5, // Ctrl-click adds a further sort column
    dghEnterAsTab = 1u << 6,
    dghTraceColSizing = 1u << 7,
    dghIncSearch = 1u << 8, // typing finds the first row whose current column starts so
    dghPreferIncSearch = 1u << 9,
    dghRowHighlight = 1u << 10,
    dghDialogFind = 1u << 11,
};
Q_DECLARE_FLAGS(TGridOptionsEh, TGridOptionEh)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptionsEh)

enum TGridAllowedOperation : unsigned {
    alopInsertEh = 1u << 0,
    alopUpdateEh = 1u << 1,
    alopDeleteEh = 1u << 2,
    alopAppendEh = 1u << 3,
};
Q_DECLARE_FLAGS(TGridAllowedOperations, TGridAllowedOperation)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridAllowedOperations)

class TDBGridEh;
using TTitleEhClickEvent = std::function<void(TObject* Sender, int ACol, TColumnEh* Column)>;

class TDBGridEh : public TWinControl, private TGridColumnsOwner {
    Q_OBJECT
public:
    explicit TDBGridEh(TComponent* owner = nullptr);
    ~TDBGridEh() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const; // of the data source; nullptr

    TDBGridColumnsEh* Columns() { return &columns_; }

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    TGridOptionsEh OptionsEh() const { return optionsEh_; }
    void SetOptionsEh(TGridOptionsEh options);
    // The grid itself inserts, changes and deletes no row: the operations are kept for the
    // designs that name them (the windows allow none).
    TGridAllowedOperations AllowedOperations() const { return allowedOperations_; }
    void SetAllowedOperations(TGridAllowedOperations ops) { allowedOperations_ = ops; }

    bool UseMultiTitle() const;
    void SetUseMultiTitle(bool on);
    int FooterRowCount() const;
    void SetFooterRowCount(int rows);
    TColor FooterColor() const { return footerColor_; }
    void SetFooterColor(TColor color);
    TGridFont* TitleFont() { return &titleFont_; }
    TGridFont* FooterFont() { return &footerFont_; }
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    // A title-button click sorts the rows already in memory (a client dataset's local order).
    bool SortLocal() const { return sortLocal_; }
    void SetSortLocal(bool on) { sortLocal_ = on; }

    TDBGridEhSumList* SumList() { return &sumList_; }
    TBMListEh* SelectedRows() { return &selectedRows_; }

    // The current column (index into Columns), -1 when none.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);

    // What a footer cell shows (GBK): a static text, a count or a sum; "" for none.
    std::string FooterText(int columnIndex, int row);

    // The width (pixels) that shows the column's title, footers and the texts of its rows whole
    // (the first kFitRows rows), as a double click on the title's right border makes it.
    int FitWidth(int columnIndex) const;
    void FitColumn(int columnIndex);
    static constexpr int kFitRows = 5000;

    // A click on a column's title: marks and sorts as the options say, then OnTitleBtnClick.
    // Only title buttons react. The header calls it for the user's clicks.
    void TitleClick(int columnIndex, TShiftState shift);

    TTitleEhClickEvent OnTitleBtnClick;

    // The Qt parts, for tests and for the host's search.
    TGridView* View() const;
    TGridHeaderView* HeaderView() const;
    TGridFooterView* FooterView() const;
    TGridModel* Model() const { return model_; }

private:
    // TGridColumnsOwner
    void ColumnsChanged(TGridColumnChange change, TColumnEh* column) override;
    TField* FindColumnField(const std::string& fieldName) const override;

    void ApplySections();
    void ApplyOptions();
    void SyncCurrentFromDataSet();
    void UserMoved(const QModelIndex& current);
    void RowClicked(int row, Qt::KeyboardModifiers modifiers);
    void RowKeyMoved(int fromRow, int toRow, Qt::KeyboardModifiers modifiers);
    bool TextTyped(const QString& text);
    void SectionResized(int logical, int oldSize, int newSize);
    void SectionMoved(int logical, int oldVisual, int newVisual);
    void MarkSortColumn(TColumnEh* column, bool addKey);
    void ApplyLocalSort();
    void SyncSortMarkers();
    void RowsChanged();
    void RowsReordered();
    std::vector<int> SummedFields() const;
    void ActiveChanged();
    bool RowSelected(int row) const;
    void SelectRange(int fromRow, int toRow);

    TGridPanel* panel_;
    TDBGridColumnsEh columns_;
    TGridModel* model_;
    TDBGridEhSumList sumList_;
    TBMListEh selectedRows_;
    TGridFont titleFont_;
    TGridFont footerFont_;
    TGridOptions options_;
    TGridOptionsEh optionsEh_;
    TGridAllowedOperations allowedOperations_;
    TColor footerColor_ = clWindow;
    bool flat_ = false;
    bool sortLocal_ = false;
    bool applying_ = false; // sections are being set from the columns
    int anchorRow_ = -1;    // where a Shift-extended selection starts
    QString incSearch_;     // what was typed since the last move
};
