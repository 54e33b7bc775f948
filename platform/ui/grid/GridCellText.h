#pragma once
// The text of a plain grid cell (neither selected nor current), drawn as Qt's item views draw it
// under the Fusion style: one line in the view's font and text colour, aligned in the cell less the
// focus frame's margin, elided when it is wider than that. The text is laid out once; the style's
// item painting rebuilds an option and lays the same text out five times per cell.
#include <QColor>
#include <QFont>
#include <QString>
#include <QTextOption>

class QPainter;
class QRect;
class QStyleOptionViewItem;
class QWidget;

class TGridCellText {
public:
    // For one paint of the view, from its item option.
    TGridCellText(const QStyleOptionViewItem& option, const QWidget* view);

    // Gives the painter the text colour; again after anything else has drawn with it.
    void Begin(QPainter& painter) const;
    // Draws the text of a cell; false when the style or the text is one the delegate must draw
    // (another style, right to left, several lines).
    bool Paint(QPainter& painter, const QRect& cell, const QString& text,
               Qt::Alignment alignment) const;

private:
    bool drawn_;
    QFont font_;
    QColor color_;
    int margin_;
    Qt::TextElideMode elide_;
};

// Draws text on one line in area as Qt's item painting does: aligned there, cut with an ellipsis
// when it is wider. False (nothing drawn) for a text of several lines.
bool DrawTextLine(QPainter& painter, const QRect& area, const QString& text,
                  Qt::Alignment alignment, const QFont& font, Qt::TextElideMode elide);
