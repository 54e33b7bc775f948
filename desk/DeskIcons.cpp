#include "desk/DeskIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <memory>
#include <optional>

namespace {

// Stands for the icon that make() gives; every copy of the QIcon shares the one that is made.
class TLazyIconEngine : public QIconEngine {
public:
    explicit TLazyIconEngine(std::function<QIcon()> make)
        : made_(std::make_shared<Made>(Made{std::move(make), std::nullopt})) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    // Asked by every widget that lays out an icon: answered without making it.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TLazyIconEngine"); }
    QIconEngine* clone() const override { return new TLazyIconEngine(*this); }

private:
    struct Made {
        std::function<QIcon()> Make;
        std::optional<QIcon> Icon;
    };

    const QIcon& Icon() {
        if (!made_->Icon) {
            made_->Icon = made_->Make();
        }
        return *made_->Icon;
    }

    std::shared_ptr<Made> made_;
};

QIcon drawDeskIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = size / 64.0;
        // A parcel: a rounded box with its tape, over a blue tile.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(33, 99, 178));
        painter.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 12 * s, 12 * s);
        painter.setBrush(QColor(240, 196, 120));
        painter.drawRect(QRectF(14 * s, 20 * s, 36 * s, 30 * s));
        painter.setBrush(QColor(205, 150, 70));
        QPainterPath lid;
        lid.moveTo(14 * s, 20 * s);
        lid.lineTo(22 * s, 12 * s);
        lid.lineTo(58 * s - 8 * s, 12 * s);
        lid.lineTo(50 * s, 20 * s);
        lid.closeSubpath();
        painter.drawPath(lid);
        painter.setBrush(QColor(178, 34, 34));
        painter.drawRect(QRectF(29 * s, 12 * s, 6 * s, 38 * s));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon LazyIcon(std::function<QIcon()> make) {
    return QIcon(new TLazyIconEngine(std::move(make)));
}

QIcon DeskIcon() {
    return LazyIcon(drawDeskIcon);
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return LazyIcon([themeName = QString::fromLatin1(name), fallback] {
        if (QIcon::hasThemeIcon(themeName)) {
            return QIcon::fromTheme(themeName);
        }
        return QApplication::style()->standardIcon(fallback);
    });
}
