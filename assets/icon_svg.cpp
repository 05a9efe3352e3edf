// Icons drawn from their SVGs by Qt Svg.
#include <QPainter>
#include <QSvgRenderer>

#include "assets.h"

QString iconPath(const QString& materialName) {
    return QStringLiteral(":/icons/") + materialName + QStringLiteral(".svg");
}

bool paintIcon(QPainter& painter, const QString& materialName, const QRectF& target) {
    // The SVG is loaded and parsed anew on each call; nothing is cached.
    QSvgRenderer svg(iconPath(materialName));
    // A missing icon leaves the renderer invalid, caught before the painter is touched.
    if (!svg.isValid()) return false;
    svg.render(&painter, target);
    return true;
}
