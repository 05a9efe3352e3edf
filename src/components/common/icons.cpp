/*
 * Draws named icons in a single colour at the application's pixel ratio and keeps each finished
 * pixmap in a static cache, so a repeated request skips the drawing.
 */
#include "components/common/icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include "assets.h"

QPixmap iconPixmap(const QString& name, const QColor& color, int size) {
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString cacheKey =
        QStringLiteral("%1|%2|%3|%4").arg(name, color.name(QColor::HexArgb)).arg(size).arg(dpr);
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd()) return *it;

    QPixmap pm(QSize(size, size) * dpr);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        if (paintIcon(p, name, QRectF(QPointF(0, 0), QSizeF(pm.size())))) {
            // The drawn icon serves as a mask: SourceIn keeps its coverage and replaces its
            // colours.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(pm.rect(), color);
        }
    }
    // Set only after painting, which works in device pixels: size 24 at ratio 2 is painted as 48
    // by 48.
    pm.setDevicePixelRatio(dpr);
    cache.insert(cacheKey, pm);
    return pm;
}

QIcon iconOf(const QString& name, const QColor& color, int size) {
    QIcon icon;
    icon.addPixmap(iconPixmap(name, color, size), QIcon::Normal);
    icon.addPixmap(iconPixmap(name, QColor(0, 0, 0, 97), size), QIcon::Disabled);
    return icon;
}
