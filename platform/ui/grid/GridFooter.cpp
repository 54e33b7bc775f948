/*
 * Paints rows of footer cells beneath a grid, reading section order, width and visibility from a
 * QHeaderView on each paint and a cell's text and alignment from the Cell callback. No column
 * geometry is stored, so a resize or move of a section needs just a repaint. Scrolling is not
 * watched here: TGridPanel calls update() for that and passes the viewport's left edge through
 * SetOffset.
 */
#include "platform/ui/grid/GridFooter.h"

#include "platform/ui/grid/GridCellText.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

TGridFooterView::TGridFooterView(QHeaderView* header, QWidget* parent)
    : QWidget(parent), header_(header) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setVisible(false);
    const auto repaint = [this] { update(); };
    connect(header_, &QHeaderView::sectionResized, this, repaint);
    connect(header_, &QHeaderView::sectionMoved, this, repaint);
    connect(header_, &QHeaderView::geometriesChanged, this, repaint);
}

void TGridFooterView::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    if (rowCount_ != rows) {
        rowCount_ = rows;
        setVisible(rows > 0);
        // The vertical size policy is Fixed, so the layout must ask for sizeHint again to give the
        // new rows room.
        updateGeometry();
        update();
    }
}

void TGridFooterView::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TGridFooterView::SetOffset(int x) {
    if (offset_ != x) {
        offset_ = x;
        update();
    }
}

int TGridFooterView::RowHeight() const {
    return fontMetrics().height() + 6;
}

QSize TGridFooterView::sizeHint() const {
    return QSize(100, rowCount_ * RowHeight() + 1);
}

void TGridFooterView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().button());
    const QColor line = palette().color(QPalette::Mid);
    const int rowH = RowHeight();
    // Cells scrolled past the left edge of the data area are cut there, as the data cells are.
    p.setClipRect(QRect(offset_, 0, width() - offset_, height()));
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        // Section positions are relative to the header's viewport and go negative once scrolled:
        // offset 12, position -20 and width 64 put the left edge at -8, and the part from 12 on is
        // drawn.
        const int left = offset_ + header_->sectionViewportPosition(logical);
        const int w = header_->sectionSize(logical);
        if (header_->isSectionHidden(logical) || w == 0 || left + w < offset_ || left > width()) {
            continue;
        }
        for (int row = 0; row < rowCount_; ++row) {
            const QRect cell(left, row * rowH, w, rowH);
            p.fillRect(cell, color_);
            // right() is the cell's own last pixel, so the line has to follow the fill, and the
            // next cell does not cover it.
            p.fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), line);
            p.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line);
            const TGridFooterCell c = Cell ? Cell(logical, row) : TGridFooterCell();
            if (!c.Text.isEmpty()) {
                const QRect textRect = cell.adjusted(3, 0, -3, 0);
                p.setPen(palette().color(QPalette::WindowText));
                if (!DrawTextLine(p, textRect, c.Text, c.Alignment, font(), Qt::ElideRight)) {
                    p.drawText(textRect, static_cast<int>(c.Alignment),
                               fontMetrics().elidedText(c.Text, Qt::ElideRight, textRect.width()));
                }
            }
        }
    }
}
