/*
 * Lays out, scrolls and paints a table whose rows all have one height, and turns mouse and key
 * input into callbacks. The vertical bar's value is the top row and the header's offset is the
 * horizontal position; painting, hit testing and cell rectangles all work from these two. Changes
 * of model, header or font go through Relayout, which sets the margins, places the header and the
 * indicator and then renews the scroll ranges. A change of the current cell arrives in
 * currentChanged, which reports it unless SetCurrentCell caused it. Row marks are asked from
 * IsRowSelected, as the view has no selection of its own.
 */
#include "platform/ui/grid/GridView.h"

#include "platform/ui/grid/GridCellText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

// Paints the selected rows, the current cell and (with row highlighting) the current row.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TGridView* view) : QStyledItemDelegate(view), view_(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QModelIndex current = view_->currentIndex();
        const bool selected = view_->IsRowSelected && view_->IsRowSelected(index.row());
        // The states that came with the option are dropped, so that only the row marks and the
        // current cell decide the look; the delegate draws no focus frame either.
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (selected || index == current) {
            option->state |= QStyle::State_Selected;
        } else if (view_->rowHighlight_ && current.isValid() && index.row() == current.row()) {
            QColor c = option->palette.color(QPalette::Highlight);
            // 48 of 255 is about a fifth of full strength, so the current row looks weaker than a
            // selected one.
            c.setAlpha(48);
            option->backgroundBrush = c;
        }
    }

private:
    TGridView* view_;
};

// The indicator column: a cell per shown row, a triangle at the current one; a click makes that
// row current.
class TGridIndicator : public QWidget {
public:
    explicit TGridIndicator(TGridView* view) : QWidget(view), view_(view) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        const int h = view_->RowHeight();
        const int top = view_->TopRow();
        const int rows = view_->RowCount();
        const int current = view_->currentIndex().row();
        const QColor line = palette().color(QPalette::Mid);
        // The indicator lies beside the viewport with the same top edge, so y = 0 is the top row
        // here as well. The loop also draws a last row that shows only in part.
        for (int row = top, y = 0; row < rows && y < height(); ++row, y += h) {
            const QRect cell(0, y, width(), h);
            p.fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), line);
            p.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line);
            // Without a current cell the row is -1, which equals no row, and no triangle is drawn.
            if (row == current) {
                const QPoint c = cell.center();
                QPainterPath tri;
                tri.moveTo(c.x() - 2, c.y() - 4);
                tri.lineTo(c.x() + 3, c.y());
                tri.lineTo(c.x() - 2, c.y() + 4);
                tri.closeSubpath();
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(tri, palette().color(QPalette::ButtonText));
                p.restore();
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        const int y = event->position().toPoint().y();
        // A negative y must not reach the division below: it rounds towards zero, so -3 would
        // count as the top row.
        if (event->button() != Qt::LeftButton || y < 0) {
            return;
        }
        // With rows 20 pixels high and row 50 on top, a click at y = 45 gives 50 + 2 = row 52.
        const int row = view_->TopRow() + y / view_->RowHeight();
        if (row < view_->RowCount()) {
            view_->IndicatorClicked(row);
        }
    }

private:
    TGridView* view_;
};

namespace {
constexpr int kIndicatorWidth = 12;
// Rows this far from the top still get a rectangle that a QRect holds.
constexpr qint64 kFarRows = 1 << 20;
} // namespace

TGridView::TGridView(QWidget* parent)
    : QAbstractItemView(parent), header_(new TGridHeaderView(this)),
      indicator_(new TGridIndicator(this)) {
    // The grid marks rows itself (by bookmark); the view keeps only the current cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view does not take over a delegate that is set; this one is deleted with the view
    // because the view is its parent.
    setItemDelegate(new TGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling by item makes the bar's value a row number, which TopRow relies on; the horizontal
    // bar counts pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    const auto relayout = [this] { Relayout(); };
    // The width, order and number of the columns decide the horizontal range and the picture, so a
    // change to them lays the view out again.
    connect(header_, &QHeaderView::sectionResized, this, relayout);
    connect(header_, &QHeaderView::sectionMoved, this, relayout);
    connect(header_, &QHeaderView::sectionCountChanged, this, relayout);
    connect(header_, &QHeaderView::geometriesChanged, this, relayout);
}

// Keeps its own connections in modelConnections_ so that a replaced model no longer triggers
// layouts here. The header gets the same model, since columns are counted and placed by it. With a
// null model the list stays empty and the layout still runs, for zero rows.
void TGridView::setModel(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& c : modelConnections_) {
        disconnect(c);
    }
    modelConnections_.clear();
    header_->setModel(model);
    QAbstractItemView::setModel(model);
    if (model) {
        const auto relayout = [this] { Relayout(); };
        modelConnections_ = {
            connect(model, &QAbstractItemModel::rowsInserted, this, relayout),
            connect(model, &QAbstractItemModel::rowsRemoved, this, relayout),
            connect(model, &QAbstractItemModel::modelReset, this, relayout),
            connect(model, &QAbstractItemModel::layoutChanged, this, relayout),
            // Qt lays the items out again on the next paint after a title changes, and that
            // layout asks for a second paint; done at once, one paint shows it.
            connect(model, &QAbstractItemModel::headerDataChanged, this,
                    [this] { executeDelayedItemsLayout(); }),
        };
    }
    Relayout();
}

void TGridView::SetTitles(bool on) {
    header_->setVisible(on);
    Relayout();
}

void TGridView::SetIndicator(bool on) {
    indicator_->setVisible(on);
    Relayout();
}

void TGridView::SetRowHighlight(bool on) {
    rowHighlight_ = on;
    viewport()->update();
}

void TGridView::SetShowGrid(bool on) {
    showGrid_ = on;
    viewport()->update();
}

// Every position in the view is a multiple of this height, so it must depend on nothing that
// differs between rows. A font height of 16 gives rows of 20 pixels, the lowest one being the grid
// line when the grid is shown.
int TGridView::RowHeight() const {
    return fontMetrics().height() + 4;
}

int TGridView::CellTextMargin() const {
    // As QStyledItemDelegate lays out a cell's text.
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

// Handles tool tips itself and leaves other events to the base. The tip appears when the text is
// wider than the cell less the margin on both sides: with a margin of 3 and a cell of 99 pixels,
// from 94 pixels on. An empty cell or a point outside the cells hides the tip.
bool TGridView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QAbstractItemView::viewportEvent(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? index.data().toString() : QString();
    if (!text.isEmpty() &&
        fontMetrics().horizontalAdvance(text) > visualRect(index).width() - 2 * CellTextMargin()) {
        // Given the cell's rectangle, the tip goes away once the mouse leaves the cell.
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

int TGridView::TopRow() const {
    return verticalScrollBar()->value();
}

// The division drops a row that shows only in part, and gives 0 when the viewport is lower than
// one row; code that pages or scrolls by this number raises it to at least 1.
int TGridView::VisibleRows() const {
    return viewport()->height() / RowHeight();
}

int TGridView::RowCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

void TGridView::SetCurrentCell(int row, int col) {
    // While this is set, currentChanged does not call OnUserMoved; otherwise a move made by the
    // dataset would come back as a move of the user.
    programmatic_ = true;
    if (row < 0 || !model() || col < 0 || col >= model()->columnCount(rootIndex())) {
        selectionModel()->clearCurrentIndex();
    } else {
        const QModelIndex index = model()->index(row, col, rootIndex());
        // NoUpdate moves the current index and leaves the selection model's selection alone.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
    }
    programmatic_ = false;
    indicator_->update();
    viewport()->update();
}

QRect TGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || header_->isSectionHidden(index.column())) {
        return {};
    }
    const int h = RowHeight();
    // The distance from the top row is held within 1,048,576 rows either way before it is
    // multiplied; at 20 pixels a row that is 20,971,520, which an int holds. A row scrolled out
    // above gets a negative y.
    const qint64 rows = std::clamp<qint64>(index.row() - TopRow(), -kFarRows, kFarRows);
    // With the grid shown, the last pixel column and pixel row of a cell belong to its lines.
    const int grid = showGrid_ ? 1 : 0;
    return QRect(header_->sectionViewportPosition(index.column()), static_cast<int>(rows * h),
                 header_->sectionSize(index.column()) - grid, h - grid);
}

void TGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model()) {
        return;
    }
    UpdateScrollRanges(); // rows may have come since the last layout
    const int row = index.row();
    // With 0 here, EnsureVisible would set the top to row + 1 and scroll past the row it should
    // show.
    const int fit = std::max(1, VisibleRows());
    int top = TopRow();
    switch (hint) {
    case EnsureVisible:
        if (row < top) {
            top = row;
        } else if (row >= top + fit) {
            // The row becomes the last whole one: with 10 rows fitting and row 12 wanted, the top
            // is 3 and rows 3 to 12 show.
            top = row - fit + 1;
        }
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - fit + 1;
        break;
    case PositionAtCenter:
        top = row - fit / 2;
        break;
    }
    // The bar limits the value to its range, so a top below 0 or past the last page needs no check
    // above. A changed value leads to scrollContentsBy, which repaints.
    verticalScrollBar()->setValue(top);

    const int col = index.column();
    if (!header_->isSectionHidden(col)) {
        const int left = header_->sectionPosition(col);
        const int right = left + header_->sectionSize(col);
        const int width = viewport()->width();
        int offset = horizontalScrollBar()->value();
        if (left < offset) {
            offset = left;
        } else if (right > offset + width) {
            // Moves just far enough to show the right edge, but never past the left one. In a
            // viewport of 300 pixels, a column from 250 to 450 gives offset 150; one from 400 to
            // 900 is too wide and gives 400, its start.
            offset = std::min(left, right - width);
        }
        horizontalScrollBar()->setValue(offset);
    }
}

QModelIndex TGridView::indexAt(const QPoint& point) const {
    // Points above the data are refused here, because the division below would round a small
    // negative y to the top row.
    if (!model() || point.y() < 0) {
        return {};
    }
    const qint64 row = TopRow() + point.y() / RowHeight();
    const int col = header_->logicalIndexAt(point.x());
    // The space below the last row and beside the last column belongs to no cell.
    if (row >= RowCount() || col < 0) {
        return {};
    }
    return model()->index(static_cast<int>(row), col, rootIndex());
}

int TGridView::horizontalOffset() const {
    return header_->offset();
}

int TGridView::verticalOffset() const {
    return TopRow() * RowHeight();
}

bool TGridView::isIndexHidden(const QModelIndex& index) const {
    return header_->isSectionHidden(index.column());
}

int TGridView::NextShownColumn(int logical, int step) const {
    // Steps through visual positions, as columns can be moved, and returns a logical index. With
    // the columns shown in the order 2, 0, 1 and column 0 hidden, the right neighbour of 2 is 1.
    for (int v = header_->visualIndex(logical) + step; v >= 0 && v < header_->count(); v += step) {
        const int candidate = header_->logicalIndex(v);
        if (!header_->isSectionHidden(candidate)) {
            return candidate;
        }
    }
    return -1;
}

int TGridView::FirstShownColumn() const {
    for (int v = 0; v < header_->count(); ++v) {
        if (!header_->isSectionHidden(header_->logicalIndex(v))) {
            return header_->logicalIndex(v);
        }
    }
    return -1;
}

// Only works out the target cell; the base class makes it current, and currentChanged reports it
// from there. Rows stop at the first and last one, and columns go by the shown order. Without a
// current cell any key leads to the first shown cell of row 0; without rows or shown columns the
// result is invalid.
QModelIndex TGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const int rows = RowCount();
    const int first = FirstShownColumn();
    if (!model() || rows == 0 || first < 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return model()->index(0, first, rootIndex());
    }
    int row = current.row();
    int col = current.column();
    const int page = std::max(1, VisibleRows());
    // At the edge there is no neighbour (-1), and the cell keeps its column.
    const auto shownOr = [](int next, int here) { return next >= 0 ? next : here; };
    switch (cursorAction) {
    case MoveUp:
        row = std::max(0, row - 1);
        break;
    case MoveDown:
        row = std::min(rows - 1, row + 1);
        break;
    case MovePageUp:
        row = std::max(0, row - page);
        break;
    case MovePageDown:
        // With 100 rows and a page of 10, row 95 goes to 99, not 105.
        row = std::min(rows - 1, row + page);
        break;
    case MoveLeft:
        col = shownOr(NextShownColumn(col, -1), col);
        break;
    case MoveRight:
        col = shownOr(NextShownColumn(col, 1), col);
        break;
    case MoveHome:
        col = first;
        if (modifiers & Qt::ControlModifier) {
            row = 0;
        }
        break;
    case MoveEnd: {
        int last = col;
        // Walks right until there is no further shown column, so hidden columns at the end are
        // passed over.
        for (int next = NextShownColumn(last, 1); next >= 0; next = NextShownColumn(last, 1)) {
            last = next;
        }
        col = last;
        if (modifiers & Qt::ControlModifier) {
            row = rows - 1;
        }
        break;
    }
    case MoveNext:
        // After the last shown column the cell goes on to the first one of the next row; in the
        // last row it stays where it is.
        if (const int next = NextShownColumn(col, 1); next >= 0) {
            col = next;
        } else if (row + 1 < rows) {
            col = first;
            ++row;
        }
        break;
    case MovePrevious:
        if (const int previous = NextShownColumn(col, -1); previous >= 0) {
            col = previous;
        } else if (row > 0) {
            // Going back over the start of a row lands on the last shown column of the row above,
            // found by walking from the first.
            int last = first;
            for (int next = NextShownColumn(last, 1); next >= 0; next = NextShownColumn(last, 1)) {
                last = next;
            }
            col = last;
            --row;
        }
        break;
    }
    return model()->index(row, col, rootIndex());
}

void TGridView::IndicatorClicked(int row) {
    if (!model()) {
        return;
    }
    // Keeps the current column, so that a click on the indicator changes the row alone. Without a
    // current cell it takes the column at the left edge as scrolled, and if that is none or
    // hidden, the first shown one.
    int col = currentIndex().isValid() ? currentIndex().column() : header_->logicalIndexAt(0);
    if (col < 0 || header_->isSectionHidden(col)) {
        col = FirstShownColumn();
    }
    if (col >= 0) {
        setCurrentIndex(model()->index(row, col, rootIndex())); // reported as the user's move
    }
}

void TGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles) {
    // Qt unites the rectangle of every changed cell; when more rows change than show (a sort,
    // a reload), everything shown is drawn again instead.
    if (bottomRight.row() - topLeft.row() > VisibleRows()) {
        viewport()->update();
        indicator_->update();
        return;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base class goes first, so the view has dealt with the move before the grid hears of it.
    QAbstractItemView::currentChanged(current, previous);
    if (previous.isValid() && current.isValid() && previous.row() != current.row()) {
        // The whole old and new rows change their look, not only the two cells.
        viewport()->update();
    }
    indicator_->update();
    // The index is passed on unchecked, so a handler must be ready for an invalid one.
    if (!programmatic_ && OnUserMoved) {
        OnUserMoved(current);
    }
}

void TGridView::mousePressEvent(QMouseEvent* event) {
    // The base class makes the clicked cell current, and OnUserMoved runs within this call;
    // OnRowClicked therefore comes second and finds the current cell already moved.
    QAbstractItemView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton && OnRowClicked) {
        OnRowClicked(index.row(), event->modifiers());
    }
}

void TGridView::keyPressEvent(QKeyEvent* event) {
    const int before = currentIndex().row();
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Typed text is offered to the grid first. When it is used, the base class never sees the key,
    // so the current cell does not move; keys with Ctrl or Alt skip this offer.
    if (printable && OnTextTyped && OnTextTyped(text)) {
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
    const int after = currentIndex().row();
    // Compares the rows around the base class's handling, so only a key that really changed the
    // row counts. Left and Right within a row report nothing, nor does a key pressed without a
    // current cell, whose row is -1.
    if (before != after && before >= 0 && after >= 0 && OnRowKeyMoved) {
        OnRowKeyMoved(before, after, event->modifiers());
    }
}

void TGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int rows = RowCount();
    if (!model() || rows == 0) {
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // One option serves all cells; its state is put back from this copy before each delegate call,
    // or the focus of the current cell would pass to the cells after it.
    const QStyle::State state = option.state;
    const int h = RowHeight();
    const int top = TopRow();
    const QRect area = event->rect();
    // Only rows touched by the damaged area are painted. With rows of 20 pixels, row 100 on top
    // and an area from y = 45 to 90, these are rows 102 to 104. An area wholly below the data
    // gives first > last, and the loops then do nothing.
    const int first = top + std::max(0, area.top()) / h;
    const int last = std::min(rows - 1, top + std::max(0, area.bottom()) / h);
    const int grid = showGrid_ ? 1 : 0;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // The rows that look marked (selected, or the current one) go through the delegate; the rest
    // are plain text, which the cell painter draws as the style would.
    std::vector<char> marked;
    for (int row = first; row <= last; ++row) {
        // Worked out once per row, because the painting below goes column by column and would
        // otherwise ask for each cell. Entry 0 stands for row first.
        marked.push_back(row == current.row() || (IsRowSelected && IsRowSelected(row)));
    }
    const TGridCellText cellText(option, this);
    const QColor lineColor = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    int right = 0; // of the last column painted, for the row lines
    for (int v = 0; v < header_->count() && first <= last; ++v) {
        const int col = header_->logicalIndex(v);
        const int x = header_->sectionViewportPosition(col);
        const int w = header_->sectionSize(col);
        // Hidden columns and those outside the damaged area are left out.
        if (header_->isSectionHidden(col) || w <= 0 || x + w <= area.left() || x > area.right()) {
            continue;
        }
        right = std::max(right, x + w);
        // The grid's model aligns a whole column alike.
        const auto alignment = static_cast<Qt::Alignment>(
            model()->index(first, col, rootIndex()).data(Qt::TextAlignmentRole).toInt());
        cellText.Begin(painter);
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model()->index(row, col, rootIndex());
            option.rect = QRect(x, (row - top) * h, w - grid, h - grid);
            // A plain cell is finished when Paint returns true. When it returns false, the cell
            // goes through the style and the delegate like those of a marked row.
            if (!marked[static_cast<std::size_t>(row - first)] &&
                cellText.Paint(painter, option.rect, index.data().toString(), alignment)) {
                continue;
            }
            option.state = state;
            if (focus && index == current) {
                option.state |= QStyle::State_HasFocus;
            }
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, option, index);
            // The style and the delegate have just used the same painter, so the cell painter sets
            // it up again before the next plain cell.
            cellText.Begin(painter);
        }
        if (showGrid_) {
            // A line one pixel wide is a rectangle, which the painter fills faster than it draws
            // a line with a pen.
            painter.fillRect(QRect(x + w - 1, (first - top) * h, 1, (last - first + 1) * h),
                             lineColor);
        }
    }
    if (showGrid_ && first <= last) {
        const int left = std::max(0, area.left());
        for (int row = first; row <= last; ++row) {
            // Fills the pixel row that the cells leave free: at 20 pixels a row, the top row's
            // cells cover y = 0 to 18 and the line lies at 19. It ends at the last painted column,
            // so no lines run into the empty space beside the columns.
            painter.fillRect(QRect(left, (row - top + 1) * h - 1, right - left, 1), lineColor);
        }
    }
}

void TGridView::UpdateScrollRanges() {
    const int fit = VisibleRows();
    QScrollBar* vertical = verticalScrollBar();
    // The range ends where the last page is full: 100 rows with 12 fitting give 88, which shows
    // rows 88 to 99. When all rows fit it is 0.
    vertical->setRange(0, std::max(0, RowCount() - fit));
    vertical->setPageStep(std::max(1, fit));
    vertical->setSingleStep(1);
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, header_->length() - width));
    horizontal->setPageStep(std::max(1, width));
    horizontal->setSingleStep(20);
    // A smaller range can pull the bar's value back, so the header takes the offset from the bar
    // after the range is set.
    header_->setOffset(horizontal->value());
}

void TGridView::updateGeometries() {
    // Setting the margins resizes the viewport, and placing the header can make it report new
    // geometry; both can lead back here. Such nested calls end at once.
    if (laying_) {
        return;
    }
    laying_ = true;
    // isHidden tells whether the header was hidden on purpose, so the room for titles is already
    // right before the window is shown.
    const int titleHeight =
        header_->isHidden() ? 0 : std::max(header_->minimumHeight(), header_->sizeHint().height());
    const int indicatorWidth = indicator_->isHidden() ? 0 : kIndicatorWidth;
    setViewportMargins(indicatorWidth, titleHeight, 0, 0);
    // Read after the margins are set, since they move and resize the viewport that the header and
    // the indicator are placed against.
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - titleHeight, area.width(), titleHeight);
    indicator_->setGeometry(area.left() - indicatorWidth, area.top(), indicatorWidth,
                            area.height());
    UpdateScrollRanges();
    laying_ = false;
    QAbstractItemView::updateGeometries();
    // Comes last, so that listeners find the new margins and scroll ranges in place.
    emit GeometryChanged();
}

void TGridView::scrollContentsBy(int dx, int /*dy*/) {
    // The bars count pixels across and rows down: the picture is drawn again, not shifted.
    if (dx != 0) {
        // The painted columns and visualRect take their x from the header, so it must follow the
        // bar before the repaint.
        header_->setOffset(horizontalScrollBar()->value());
    }
    viewport()->update();
    indicator_->update();
}

void TGridView::Relayout() {
    updateGeometries();
    viewport()->update();
    indicator_->update();
}

void TGridView::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Relayout(); // the rows change their height
    }
}
