#include "desk/DeskIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon DeskIcon() {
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

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    const QString themeName = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(themeName)) {
        return QIcon::fromTheme(themeName);
    }
    return QApplication::style()->standardIcon(fallback);
}
