/*
 * Holds pictures for controls: a bitmap that reports its changes, and a list of images addressed
 * by index. Images enter the list by Add, which fits them to the list's size, or by AddChevron,
 * which draws them; both return the new index. GetBitmap copies one into a bitmap through
 * SetPixmap, which fires OnChange.
 */
#include "platform/ui/ImgList.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QPainter>
#include <QPainterPath>

void TBitmap::Assign(const TBitmap* other) {
    // A null source empties the bitmap, and this too is reported through OnChange.
    SetPixmap(other ? other->pixmap_ : QPixmap());
}

void TBitmap::SetPixmap(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    if (OnChange) {
        OnChange();
    }
}

TImageList::TImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(width), height_(height) {}

int TImageList::Add(const QPixmap& image) {
    images_.push_back(
        image.size() == QSize(width_, height_)
            ? image
            : image.scaled(width_, height_, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return Count() - 1;
}

int TImageList::AddChevron(bool pointingDown, TColor color) {
    QPixmap image(width_, height_);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                   static_cast<int>((color >> 16) & 0xFF));
    // An eighth of the width but at least 1.5, so small images keep a visible line: 16 gives 2, 8
    // gives 1.5.
    QPen pen(c, std::max(1.5, width_ / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const double w = width_;
    const double h = height_;
    // Two arrow heads, one above the other.
    for (double y0 : {h * 0.22, h * 0.52}) {
        // Y grows downwards, so a tip below its base points down. At height 16 the upper arrow
        // runs from 3.52 to 7.68 and the lower from 8.32 to 12.48.
        const double tip = pointingDown ? y0 + h * 0.26 : y0;
        const double base = pointingDown ? y0 : y0 + h * 0.26;
        QPainterPath path;
        path.moveTo(w * 0.2, base);
        path.lineTo(w * 0.5, tip);
        path.lineTo(w * 0.8, base);
        p.drawPath(path);
    }
    // Painting must end before the pixmap is copied into the list.
    p.end();
    images_.push_back(image);
    return Count() - 1;
}

// The reference points into the list, so don't hold it across a later Add or AddChevron.
const QPixmap& TImageList::Image(int index) const {
    if (index < 0 || index >= Count()) {
        throw Exception(gbk::fromUtf8("图像列表序号无效（") + std::to_string(index) +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
    return images_[static_cast<std::size_t>(index)];
}

void TImageList::GetBitmap(int index, TBitmap* bitmap) const {
    // Without a target nothing happens, and even an invalid index goes unreported.
    if (!bitmap) {
        return;
    }
    bitmap->SetPixmap(Image(index));
}
