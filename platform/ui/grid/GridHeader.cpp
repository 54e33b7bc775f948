/*
 * Lays out and paints titles over the sections of a QHeaderView, and turns section clicks into
 * TitleClicked. The layout is a cache: TitlesChanged marks it stale, and EnsureLayout rebuilds it
 * from the model's captions when sizing, painting or a click next needs it. Layout cells count
 * positions among the shown sections, so shown_ must translate them to logical indexes before the
 * header or model is asked. A click is judged by the position and modifiers saved at the press.
 */
#include "platform/ui/grid/GridHeader.h"

#include "platform/ui/grid/GridCellText.h"
#include "platform/ui/grid/GridColumns.h"
#include "platform/ui/grid/GridModel.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <algorithm>

namespace {
constexpr int kMarkerWidth = 12;
}

TGridHeaderView::TGridHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A QHeaderView is not clickable by default and would then emit no sectionClicked.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionClicked, this, &TGridHeaderView::OnSectionClicked);
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { TitlesChanged(); });
}

void TGridHeaderView::SetMultiTitle(bool on) {
    if (multiTitle_ != on) {
        multiTitle_ = on;
        TitlesChanged();
    }
}

void TGridHeaderView::SetFlat(bool flat) {
    flat_ = flat;
    viewport()->update();
}

void TGridHeaderView::TitlesChanged() {
    // The number of levels may change with the captions, hence the new size request besides the
    // repaint; a footer view on this header also repaints on geometriesChanged.
    dirty_ = true;
    updateGeometry();
    emit geometriesChanged();
    viewport()->update();
}

const std::vector<int>& TGridHeaderView::ShownSections() const {
    EnsureLayout();
    return shown_;
}

const TGridTitleLayout& TGridHeaderView::Layout() const {
    EnsureLayout();
    return layout_;
}

int TGridHeaderView::LevelHeight() const {
    return fontMetrics().height() + 6;
}

QSize TGridHeaderView::sizeHint() const {
    EnsureLayout();
    return QSize(length(), layout_.Levels * LevelHeight());
}

void TGridHeaderView::EnsureLayout() const {
    if (!dirty_) {
        return;
    }
    dirty_ = false;
    shown_.clear();
    std::vector<QString> captions;
    if (model()) {
        for (int v = 0; v < count(); ++v) {
            const int logical = logicalIndex(v);
            if (!isSectionHidden(logical)) {
                // With logical section 1 of 0, 1, 2 hidden and none moved, shown_ becomes {0, 2},
                // so layout position 1 stands for section 2.
                shown_.push_back(logical);
                captions.push_back(model()->headerData(logical, Qt::Horizontal).toString());
            }
        }
    }
    layout_ = BuildTitleLayout(captions, multiTitle_);
}

QRect TGridHeaderView::CellRect(const TGridTitleCell& cell) const {
    const int first = shown_[static_cast<std::size_t>(cell.First)];
    const int last = shown_[static_cast<std::size_t>(cell.Last)];
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    // With three levels of 20 pixels, a cell at level 0 spanning one ends at 20; one at level 1
    // spanning two reaches the last level and ends at height().
    const int top = cell.Level * LevelHeight();
    // The bottom line takes what the header has beyond the sum of the lines.
    const int bottom = cell.Level + cell.LevelSpan >= layout_.Levels
                           ? height()
                           : top + cell.LevelSpan * LevelHeight();
    return QRect(left, top, right - left, bottom - top);
}

void TGridHeaderView::paintEvent(QPaintEvent* event) {
    EnsureLayout();
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().button());
    bool severalKeys = false;
    if (model()) {
        for (int s : shown_) {
            // A rank above 1 means that a second sort key exists; a lone key of rank 1 is drawn
            // without its number.
            severalKeys =
                severalKeys ||
                model()->headerData(s, Qt::Horizontal, TGridModel::SortIndexRole).toInt() > 1;
        }
    }
    for (const TGridTitleCell& cell : layout_.Cells) {
        const QRect r = CellRect(cell);
        if (r.width() > 0 && r.intersects(event->rect())) {
            PaintCell(p, cell, shown_[static_cast<std::size_t>(cell.First)], severalKeys);
        }
    }
}

void TGridHeaderView::PaintCell(QPainter& p, const TGridTitleCell& cell, int logicalIndex,
                                bool severalKeys) const {
    const QRect r = CellRect(cell);
    if (flat_) {
        p.fillRect(r, palette().button());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.topRight(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
    } else {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = logicalIndex;
        opt.position = QStyleOptionHeader::Middle;
        opt.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
    }

    QRect textRect = r.adjusted(3, 1, -3, -1);
    int marker = smNoneEh;
    int sortIndex = 0;
    // A shared heading stands for several columns, so sort data is read for a leaf cell alone.
    if (cell.Leaf && model()) {
        marker =
            model()->headerData(logicalIndex, Qt::Horizontal, TGridModel::SortMarkerRole).toInt();
        sortIndex =
            model()->headerData(logicalIndex, Qt::Horizontal, TGridModel::SortIndexRole).toInt();
    }
    if (marker != smNoneEh) {
        // The text then ends 15 pixels before r.right(), clear of the triangle, which spans from
        // 12 to 4 pixels before it.
        textRect.setRight(textRect.right() - kMarkerWidth);
    }
    p.setPen(palette().color(QPalette::ButtonText));
    if (!DrawTextLine(p, textRect, cell.Text, Qt::AlignCenter, font(), Qt::ElideRight)) {
        p.drawText(textRect, Qt::AlignCenter,
                   fontMetrics().elidedText(cell.Text, Qt::ElideRight, textRect.width()));
    }

    if (marker != smNoneEh) {
        // A small triangle: down for ascending, up for descending; the key's rank beside it when
        // several columns sort.
        const int cx = r.right() - kMarkerWidth / 2 - 2;
        const int cy = r.center().y();
        QPainterPath tri;
        if (marker == smDownEh) {
            tri.moveTo(cx - 4, cy - 2);
            tri.lineTo(cx + 4, cy - 2);
            tri.lineTo(cx, cy + 3);
        } else {
            tri.moveTo(cx - 4, cy + 3);
            tri.lineTo(cx + 4, cy + 3);
            tri.lineTo(cx, cy - 2);
        }
        tri.closeSubpath();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(tri, palette().color(QPalette::Dark));
        p.restore();
        if (severalKeys && sortIndex > 0) {
            QFont small = font();
            // A 9 point font gives 6.3; a 6 point one would give 4.2 and is held at 5. Fonts sized
            // in pixels report -1 and also get 5.
            small.setPointSizeF(std::max(5.0, small.pointSizeF() * 0.7));
            p.setFont(small);
            p.drawText(QRect(cx - 6, r.top() + 1, 12, cy - r.top() - 2), Qt::AlignCenter,
                       QString::number(sortIndex));
            p.setFont(font());
        }
    }
}

void TGridHeaderView::mousePressEvent(QMouseEvent* event) {
    // sectionClicked carries just the section, so the place and keys of the press are kept here
    // for OnSectionClicked.
    pressPos_ = event->position().toPoint();
    pressModifiers_ = event->modifiers();
    QHeaderView::mousePressEvent(event);
}

void TGridHeaderView::changeEvent(QEvent* event) {
    QHeaderView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        TitlesChanged(); // the lines change their height
    }
}

void TGridHeaderView::OnSectionClicked(int logicalIndex) {
    EnsureLayout();
    const auto it = std::find(shown_.begin(), shown_.end(), logicalIndex);
    if (it == shown_.end()) {
        return;
    }
    const TGridTitleCell* leaf = layout_.LeafOf(static_cast<int>(it - shown_.begin()));
    // The click signal covers the section's full height. With two levels of 20 pixels, a press at
    // y 10 falls on the shared heading above a leaf at level 1 and is dropped.
    if (leaf && CellRect(*leaf).contains(pressPos_)) {
        emit TitleClicked(logicalIndex, pressModifiers_);
    }
}
