#pragma once
// Pictures and lists of pictures.
#include "platform/ui/Controls.h"

#include <QPixmap>
#include <functional>
#include <vector>

// A picture; whoever shows it is told of every change.
class TBitmap {
public:
    bool Empty() const { return pixmap_.isNull(); }
    int Width() const { return pixmap_.width(); }
    int Height() const { return pixmap_.height(); }
    // Copies the other picture; nullptr clears this one.
    void Assign(const TBitmap* other);
    void SetPixmap(const QPixmap& pixmap);
    const QPixmap& Pixmap() const { return pixmap_; }

    std::function<void()> OnChange;

private:
    QPixmap pixmap_;
};

class TImageList : public TComponent {
    Q_OBJECT
public:
    explicit TImageList(TComponent* owner, int width = 16, int height = 16);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }
    int Add(const QPixmap& image); // scaled to the list's size; returns the index
    // A chevron (a double arrow head) pointing down or up, in that colour; returns the index.
    int AddChevron(bool pointingDown, TColor color);
    void Clear() { images_.clear(); }
    // Copies image index into the bitmap; Exception on a bad index.
    void GetBitmap(int index, TBitmap* bitmap) const;
    const QPixmap& Image(int index) const;

private:
    int width_;
    int height_;
    std::vector<QPixmap> images_;
};
