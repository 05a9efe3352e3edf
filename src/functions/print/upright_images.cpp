/*
 * Implements a paint device whose engine replays drawing calls on another QPainter. When something
 * paints on the device, Qt calls begin, then updateState as pen, brush, transform or clip change,
 * then the draw functions, and at last end. begin saves the target's state and remembers its
 * transform, updateState puts that transform behind those it receives, and end restores the saved
 * state. Images, and pixmaps turned into images, are redrawn differently when the target's
 * transform mirrors them without rotating or shearing them.
 */
#include "upright_images.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace print {

class UprightImages::Engine : public QPaintEngine {
public:
    // With AllFeatures declared, QPainter does not emulate transforms, clips or opacity before
    // they get here; the target painter deals with them.
    explicit Engine(QPainter& target) : QPaintEngine(AllFeatures), target_(target) {}

    bool begin(QPaintDevice*) override {
        target_.save();
        // Composed as state.transform() * origin_, the caller's transform applies first and this
        // one after it: on a target scaled by 2, a translation by 10 on this device moves the
        // drawing by 20.
        origin_ = target_.transform();
        return true;
    }

    bool end() override {
        target_.restore();
        return true;
    }

    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen) target_.setPen(state.pen());
        if (dirty & DirtyBrush) target_.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin) target_.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyBackground) target_.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode) target_.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyFont) target_.setFont(state.font());
        if (dirty & DirtyHints) {
            // setRenderHints changes just the hints it is given, so all are switched off first;
            // otherwise a hint the caller had turned off would stay on in the target.
            target_.setRenderHints(~QPainter::RenderHints(), false);
            target_.setRenderHints(state.renderHints(), true);
        }
        if (dirty & DirtyCompositionMode) target_.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity) target_.setOpacity(state.opacity());
        // The transform first: a clip is given in the coordinates of its moment.
        if (dirty & DirtyTransform) target_.setTransform(state.transform() * origin_);
        if (dirty & DirtyClipPath) target_.setClipPath(state.clipPath(), state.clipOperation());
        if (dirty & DirtyClipRegion)
            target_.setClipRegion(state.clipRegion(), state.clipOperation());
        if (dirty & DirtyClipEnabled) target_.setClipping(state.isClipEnabled());
    }

    void drawPath(const QPainterPath& path) override { target_.drawPath(path); }

    // Convex polygons share the odd-even branch, which fills a convex outline just as winding
    // would.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (mode == PolylineMode)
            target_.drawPolyline(points, count);
        else
            target_.drawPolygon(points, count,
                                mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }

    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override {
        drawImage(rect, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override {
        // Taken from the target, so the origin is included: a mirroring caller on a mirroring
        // origin has positive scales again and goes the ordinary way.
        const QTransform transform = target_.transform();
        const bool mirroredX = transform.m11() < 0;
        const bool mirroredY = transform.m22() < 0;
        // Rotations and shears take Qt's general path, which mirrors correctly.
        if (transform.type() > QTransform::TxScale || (!mirroredX && !mirroredY)) {
            target_.drawImage(rect, image, source, flags);
            return;
        }
        // Cut out before mirroring, so that the visible part is flipped about its own middle and
        // not about that of the whole image. toAlignedRect widens a fractional source to whole
        // pixels.
        const QImage part = image.copy(source.toAlignedRect());
        const QTransform unmirrored = QTransform::fromScale(mirroredX ? -1 : 1, mirroredY ? -1 : 1);
        target_.save();
        // The mirroring taken out of the transform before it applies, and the rectangle moved to
        // where the new transform puts it on the same place of the page.
        target_.setTransform(unmirrored * transform);
        // For example, with a vertical scale of -2 and an offset of 100, a rectangle from y 10 to
        // 30 covers 80 to 40 on the page. The new transform scales by 2, the rectangle becomes -30
        // to -10, and it lands on 40 to 80 again.
        const QRectF placed = unmirrored.mapRect(rect);
        target_.drawImage(placed, part.mirrored(mirroredX, mirroredY), part.rect(), flags);
        target_.restore();
    }

private:
    QPainter& target_;
    QTransform origin_;
};

UprightImages::UprightImages(QPainter& target)
    : target_(target), engine_(std::make_unique<Engine>(target)) {}

UprightImages::~UprightImages() = default;

QPaintEngine* UprightImages::paintEngine() const { return engine_.get(); }

int UprightImages::metric(PaintDeviceMetric metric) const {
    const QPaintDevice* device = target_.device();
    // A painter that is not active has no device, so the base class answers then.
    if (!device) return QPaintDevice::metric(metric);
    switch (metric) {
        case PdmWidth:
            return device->width();
        case PdmHeight:
            return device->height();
        case PdmWidthMM:
            return device->widthMM();
        case PdmHeightMM:
            return device->heightMM();
        case PdmNumColors:
            return device->colorCount();
        case PdmDepth:
            return device->depth();
        case PdmDpiX:
            return device->logicalDpiX();
        case PdmDpiY:
            return device->logicalDpiY();
        case PdmPhysicalDpiX:
            return device->physicalDpiX();
        case PdmPhysicalDpiY:
            return device->physicalDpiY();
        case PdmDevicePixelRatio:
            return int(device->devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            // Keeps the fraction that the whole-number ratio above drops: for a ratio of 1.5 that
            // one answers 1.
            return int(device->devicePixelRatioF() * devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

}  // namespace print
