#pragma once
// The font of one part of a grid (its titles, its footers): TFont's interface on a widget that is
// not a control of its own.
#include "platform/ui/Controls.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <string>

// Windows colour values as Qt colours; system colours (which follow the style) are invalid.
QColor GridQColor(TColor color);

class TGridFont {
public:
    explicit TGridFont(QWidget* target) : target_(target) {}

    std::string Name() const;
    void SetName(const std::string& name);
    // Negative: character height in pixels; positive: cell height. Size is in points.
    int Height() const;
    void SetHeight(int height);
    int Size() const;
    void SetSize(int points);
    bool Bold() const;
    void SetBold(bool bold);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

private:
    void Apply(const QFont& font);
    QPointer<QWidget> target_;
    TColor color_ = clWindowText;
};
