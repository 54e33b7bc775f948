/*
 * Reads and changes the font and text colour of a widget in Windows terms: GBK names, signed
 * heights, sizes in points and TColor values. Each font setter copies the widget's current font,
 * changes one property and passes the copy to Apply, so the other properties survive. The widget
 * is not owned and must be alive when the font is used.
 */
#include "platform/ui/GridFont.h"

#include "platform/text/Gbk.h"

#include <QFont>
#include <QPalette>

// The low byte is red, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
QColor GridQColor(TColor color) {
    if (IsSystemColor(color) || color == clNone || color == clDefault) {
        return QColor();
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

std::string TGridFont::Name() const {
    return gbk::fromQString(target_->font().family());
}

void TGridFont::SetName(const std::string& name) {
    QFont f = target_->font();
    f.setFamily(gbk::toQString(name));
    Apply(f);
}

int TGridFont::Height() const {
    const QFont f = target_->font();
    if (f.pixelSize() > 0) {
        return -f.pixelSize();
    }
    // A font set in points has no pixel size, so it is converted at 96 dpi and rounded: 12 points
    // give 16 pixels, returned as -16.
    return -static_cast<int>(f.pointSizeF() * 96.0 / 72.0 + 0.5);
}

void TGridFont::SetHeight(int height) {
    if (height == 0) {
        return;
    }
    QFont f = target_->font();
    // The sign is dropped, so -16 and 16 both give a pixel size of 16.
    f.setPixelSize(height < 0 ? -height : height);
    Apply(f);
}

int TGridFont::Size() const {
    return static_cast<int>(-Height() * 72.0 / 96.0 + 0.5);
}

void TGridFont::SetSize(int points) {
    if (points <= 0) {
        return;
    }
    QFont f = target_->font();
    // Setting points clears the pixel size in Qt, so Height then takes its conversion branch.
    f.setPointSize(points);
    Apply(f);
}

bool TGridFont::Bold() const {
    return target_->font().bold();
}

void TGridFont::SetBold(bool bold) {
    QFont f = target_->font();
    f.setBold(bold);
    Apply(f);
}

void TGridFont::SetColor(TColor color) {
    color_ = color;
    QPalette pal = target_->palette();
    const QColor c = GridQColor(color);
    // A system colour has no fixed value here, so the application's default text colour is used,
    // while color_ keeps what the caller set.
    const QColor text = c.isValid() ? c : QPalette().color(QPalette::WindowText);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::ButtonText, text);
    target_->setPalette(pal);
}

void TGridFont::Apply(const QFont& font) {
    target_->setFont(font);
    target_->updateGeometry();
}
