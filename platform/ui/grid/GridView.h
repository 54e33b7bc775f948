#pragma once
// The data area of a TDBGridEh: an item view whose current cell follows the dataset's cursor,
// with an indicator column, row highlighting and the mouse and key gestures of multi-row
// selection. What the gestures mean is the grid's business; the view only reports them.
// Every row has the same height, so where a row stands is arithmetic: nothing is kept per row, and
// opening, scrolling and painting cost the same over a hundred rows or four million.
#include "platform/ui/grid/GridHeader.h"

#include <QAbstractItemView>
#include <functional>
#include <vector>

class TGridIndicator;

class TGridView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit TGridView(QWidget* parent = nullptr);

    TGridHeaderView* TitleHeader() const { return header_; }
    void SetTitles(bool on);
    void SetIndicator(bool on);
    void SetRowHighlight(bool on);
    void SetShowGrid(bool on);
    int RowHeight() const;
    // The room a cell's painter leaves on either side of its text.
    int CellTextMargin() const;
    // The first row shown, and how many rows fit wholly in the data area.
    int TopRow() const;
    int VisibleRows() const;
    // Moves the current cell without reporting it (the dataset moved).
    void SetCurrentCell(int row, int col);

    // Answers for painting.
    std::function<bool(int row)> IsRowSelected;
    // The user moved the current cell (by mouse or key).
    std::function<void(const QModelIndex& current)> OnUserMoved;
    // A click on a row, after the current cell has moved there.
    std::function<void(int row, Qt::KeyboardModifiers modifiers)> OnRowClicked;
    // A key moved the current row from one row to another.
    std::function<void(int fromRow, int toRow, Qt::KeyboardModifiers modifiers)> OnRowKeyMoved;
    // A printable key pressed in the data area; true when it was used.
    std::function<bool(const QString& text)> OnTextTyped;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    void GeometryChanged();

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    // Qt's type-ahead walks the model row by row; the grid has its own incremental search.
    void keyboardSearch(const QString&) override {}
    void changeEvent(QEvent* event) override;
    // A cell whose text is cut shows the whole text in a tip.
    bool viewportEvent(QEvent* event) override;

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    // The view marks no items: the grid keeps its marked rows by bookmark.
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }

private:
    friend class TGridDelegate;
    friend class TGridIndicator;

    int RowCount() const;
    // Visual neighbours of a column among the shown ones; -1 when there is none.
    int NextShownColumn(int logical, int step) const;
    int FirstShownColumn() const;
    void IndicatorClicked(int row);
    void Relayout(); // rows or columns changed: scroll ranges and the picture
    void UpdateScrollRanges();

    TGridHeaderView* header_;
    TGridIndicator* indicator_;
    std::vector<QMetaObject::Connection> modelConnections_;
    bool rowHighlight_ = false;
    bool showGrid_ = true;
    bool programmatic_ = false;
    bool laying_ = false; // updateGeometries is setting the margins
};
