#include "platform/ui/grid/GridCellText.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

namespace {
// Characters the style's text handling treats apart: line breaks (a cell's text may have several
// lines) and the separator of a text's length variants, which eliding reads.
bool OneLine(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
               c == QChar(0x9c);
    });
}

// The text laid out on one line of the given width at the origin, its glyphs kept for drawing
// (else the layout shapes the text again to draw it).
QTextLine LayOut(QTextLayout& layout, int width) {
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}
} // namespace

TGridCellText::TGridCellText(const QStyleOptionViewItem& option, const QWidget* view)
    : drawn_(view->style()->name() == QLatin1String("fusion") &&
             option.direction == Qt::LeftToRight),
      font_(option.font),
      margin_(view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1),
      elide_(option.textElideMode) {
    QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) {
        group = QPalette::Inactive;
    }
    color_ = option.palette.color(group, QPalette::Text);
}

void TGridCellText::Begin(QPainter& painter) const {
    if (drawn_) {
        painter.setPen(color_);
    }
}

bool TGridCellText::Paint(QPainter& painter, const QRect& cell, const QString& text,
                          Qt::Alignment alignment) const {
    return drawn_ && DrawTextLine(painter, cell.adjusted(margin_, 0, -margin_, 0), text, alignment,
                                  font_, elide_);
}

bool DrawTextLine(QPainter& painter, const QRect& area, const QString& text,
                  Qt::Alignment alignment, const QFont& font, Qt::TextElideMode elide) {
    if (!OneLine(text)) {
        return false;
    }
    if (text.isEmpty()) {
        return true;
    }
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(Qt::LeftToRight);
    textOption.setAlignment(QStyle::visualAlignment(Qt::LeftToRight, alignment));
    QTextLayout layout(text, font);
    layout.setTextOption(textOption);
    QTextLine line = LayOut(layout, area.width());
    // Placed by the whole text's height, as the style places it, before any eliding.
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment,
                                             layout.boundingRect().size().toSize(), area);
    const QPointF at(area.x(), placed.top());
    if (line.naturalTextWidth() <= area.width()) {
        line.draw(&painter, at);
        return true;
    }
    QTextLayout elided(QFontMetrics(font).elidedText(text, elide, area.width()), font);
    elided.setTextOption(textOption);
    LayOut(elided, area.width()).draw(&painter, at);
    return true;
}
