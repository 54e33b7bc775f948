#pragma once
// The data area of a TDBGridEh: a table view whose current cell follows the dataset's cursor,
// with an indicator column, row highlighting and the mouse and key gestures of multi-row
// selection. What the gestures mean is the grid's business; the view only reports them.
#include "platform/ui/grid/GridHeader.h"

#include <QTableView>
#include <functional>

class TGridView : public QTableView {
    Q_OBJECT
public:
    explicit TGridView(QWidget* parent = nullptr);

    TGridHeaderView* TitleHeader() const { return header_; }
    void SetIndicator(bool on);
    void SetRowHighlight(bool on);
    int RowHeight() const;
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

signals:
    void GeometryChanged();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;
    // Qt's type-ahead walks the model row by row; the grid has its own incremental search.
    void keyboardSearch(const QString&) override {}
    void changeEvent(QEvent* event) override;

private:
    void ApplyRowHeight();
    TGridHeaderView* header_;
    bool rowHighlight_ = false;
    bool programmatic_ = false;

    friend class TGridDelegate;
};
