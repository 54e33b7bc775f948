/*
 * Puts a grid part's font and colour on its target widget, through the hooks TWidgetFont declares.
 */
#include "platform/ui/grid/GridFont.h"

#include <QFont>
#include <QPalette>

// Red is the lowest byte: 0xC08040 gives red 0x40, green 0x80, blue 0xC0.
QColor GridQColor(TColor color) {
    if (IsSystemColor(color) || color == clNone || color == clDefault) {
        return QColor();
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QWidget* TGridFont::FontWidget() const {
    return target_;
}

void TGridFont::ApplyFont(const QFont& font) {
    target_->setFont(font);
    target_->updateGeometry();
}

void TGridFont::ApplyColor() {
    QPalette pal = target_->palette();
    const QColor c = GridQColor(Color());
    // The application palette is used because the widget's own may hold an earlier colour.
    const QColor text = c.isValid() ? c : QPalette().color(QPalette::WindowText);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::ButtonText, text);
    target_->setPalette(pal);
}
