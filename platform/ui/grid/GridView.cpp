#include "platform/ui/grid/GridView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

// Paints the selected rows, the current cell and (with row highlighting) the current row.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TGridView* view) : QStyledItemDelegate(view), view_(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QModelIndex current = view_->currentIndex();
        const bool selected = view_->IsRowSelected && view_->IsRowSelected(index.row());
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (selected || index == current) {
            option->state |= QStyle::State_Selected;
        } else if (view_->rowHighlight_ && current.isValid() && index.row() == current.row()) {
            QColor c = option->palette.color(QPalette::Highlight);
            c.setAlpha(48);
            option->backgroundBrush = c;
        }
    }

private:
    TGridView* view_;
};

namespace {
// The indicator column: a triangle at the current row.
class TGridIndicator : public QHeaderView {
public:
    explicit TGridIndicator(QTableView* view) : QHeaderView(Qt::Vertical, view), view_(view) {}

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
        p->fillRect(rect, palette().button());
        p->setPen(palette().color(QPalette::Mid));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (logicalIndex == view_->currentIndex().row()) {
            const QPoint c = rect.center();
            QPainterPath tri;
            tri.moveTo(c.x() - 2, c.y() - 4);
            tri.lineTo(c.x() + 3, c.y());
            tri.lineTo(c.x() - 2, c.y() + 4);
            tri.closeSubpath();
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->fillPath(tri, palette().color(QPalette::ButtonText));
            p->restore();
        }
    }

private:
    QTableView* view_;
};

constexpr int kIndicatorWidth = 12;
} // namespace

TGridView::TGridView(QWidget* parent) : QTableView(parent), header_(new TGridHeaderView(this)) {
    setHorizontalHeader(header_);
    auto* indicator = new TGridIndicator(this);
    setVerticalHeader(indicator);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setFixedWidth(kIndicatorWidth);
    indicator->setSectionsClickable(true);
    // The grid marks rows itself (by bookmark); the view keeps only the current cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new TGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    ApplyRowHeight();
}

void TGridView::SetIndicator(bool on) {
    verticalHeader()->setVisible(on);
}

void TGridView::SetRowHighlight(bool on) {
    rowHighlight_ = on;
    viewport()->update();
}

int TGridView::RowHeight() const {
    return fontMetrics().height() + 4;
}

void TGridView::ApplyRowHeight() {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight());
}

void TGridView::SetCurrentCell(int row, int col) {
    programmatic_ = true;
    if (row < 0 || !model() || col < 0 || col >= model()->columnCount()) {
        selectionModel()->clearCurrentIndex();
    } else {
        const QModelIndex index = model()->index(row, col);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
    }
    programmatic_ = false;
    verticalHeader()->viewport()->update();
    viewport()->update();
}

void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (previous.isValid() && current.isValid() && previous.row() != current.row()) {
        // The whole old and new rows change their look, not only the two cells.
        viewport()->update();
    }
    verticalHeader()->viewport()->update();
    if (!programmatic_ && OnUserMoved) {
        OnUserMoved(current);
    }
}

void TGridView::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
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
    if (printable && OnTextTyped && OnTextTyped(text)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
    const int after = currentIndex().row();
    if (before != after && before >= 0 && after >= 0 && OnRowKeyMoved) {
        OnRowKeyMoved(before, after, event->modifiers());
    }
}

void TGridView::updateGeometries() {
    QTableView::updateGeometries();
    emit GeometryChanged();
}

void TGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyRowHeight();
    }
}
