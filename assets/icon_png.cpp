// Icons drawn from PNGs made of the SVGs at build time, for a build without Qt Svg. Each image
// is decoded once and scaled smoothly to the size asked.
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>

#include "assets.h"

QString iconPath(const QString& materialName) {
    return QStringLiteral(":/icons/") + materialName + QStringLiteral(".png");
}

bool paintIcon(QPainter& painter, const QString& materialName, const QRectF& target) {
    static QMutex mutex;
    static QHash<QString, QImage> images;
    QImage image;
    {
        const QMutexLocker lock(&mutex);
        auto it = images.find(materialName);
        if (it == images.end()) it = images.insert(materialName, QImage(iconPath(materialName)));
        image = *it;
    }
    if (image.isNull()) return false;
    const QSize pixels = (target.size() * painter.device()->devicePixelRatioF()).toSize();
    const QImage scaled = image.scaled(pixels.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    painter.drawImage(target, scaled);
    return true;
}
