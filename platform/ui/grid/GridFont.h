#pragma once
// The font of one part of a grid (its titles, its footers): TFont's interface on a widget that is
// not a control of its own.
#include "platform/ui/Controls.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

// Windows colour values as Qt colours; system colours (which follow the style) are invalid.
QColor GridQColor(TColor color);

class TGridFont : public TWidgetFont {
public:
    explicit TGridFont(QWidget* target) : target_(target) {}

protected:
    QWidget* FontWidget() const override;
    void ApplyFont(const QFont& font) override;
    void ApplyColor() override;

private:
    QPointer<QWidget> target_;
};
