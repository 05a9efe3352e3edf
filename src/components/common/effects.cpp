#include "components/common/effects.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <tuple>

Ripple* Ripple::attach(QWidget* target, const QColor& ink, int cornerRadius) {
    return new Ripple(target, ink, cornerRadius);
}

Ripple::Ripple(QWidget* target, const QColor& ink, int cornerRadius)
    : QWidget(target),
      ink_(ink),
      cornerRadius_(cornerRadius),
      spread_(new QVariantAnimation(this)),
      fade_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("ripple"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    target->installEventFilter(this);

    spread_->setDuration(350);
    spread_->setEasingCurve(QEasingCurve::OutCubic);
    connect(spread_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        radius_ = v.toReal();
        update();
    });
    fade_->setDuration(250);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toReal();
        update();
    });
    connect(fade_, &QVariantAnimation::finished, this, &QWidget::hide);
    hide();
}

bool Ripple::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
            case QEvent::Resize:
                setGeometry(parentWidget()->rect());
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (parentWidget()->isEnabled())
                    start(static_cast<QMouseEvent*>(event)->position());
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::Leave:
                release();
                break;
            default:
                break;
        }
    }
    return false;
}

void Ripple::start(const QPointF& center) {
    center_ = center;
    const QRectF r = rect();
    qreal far = 0;
    for (const QPointF corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        far = std::max(far, std::hypot(corner.x() - center.x(), corner.y() - center.y()));
    fade_->stop();
    opacity_ = 1.0;
    spread_->stop();
    spread_->setStartValue(0.0);
    spread_->setEndValue(far);
    spread_->start();
    raise();
    show();
}

void Ripple::release() {
    if (!isVisible() || fade_->state() == QAbstractAnimation::Running) return;
    fade_->start();
}

void Ripple::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0 || radius_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.setClipPath(clip);
    QColor c = ink_;
    c.setAlphaF(c.alphaF() * opacity_);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(center_, radius_, radius_);
}

namespace {

qreal blurRadius(int elevation) { return 2.0 + elevation * 2.2; }
qreal shadowOffset(int elevation) { return 0.5 + elevation * 0.5; }

// How far the shadow reaches beyond the widget on every side.
int shadowReach(int elevation) {
    return int(std::ceil(blurRadius(elevation) + shadowOffset(elevation))) + 1;
}

// Up to this length a side's shadow is rendered whole; a longer side repeats the middle of it.
// Qt's blur fades within about 2.5 radii, so the middle of this length is past both corners.
int wholeUpTo(int elevation) { return 2 * int(std::ceil(2.5 * blurRadius(elevation))) + 1; }

// The shadow of `shape` alone (without the widget), on an image reaching shadowReach() beyond
// it on every side. Rendered through the same effect addShadow() sets, once with it and once
// without, so that the widget can be taken out again. `shape` is a fresh child of `holder`,
// placed and shown.
QImage renderShadow(QWidget& holder, QWidget* shape, int elevation, qreal dpr) {
    const auto render = [&] {
        QImage image(holder.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        holder.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage plain = render();
    addShadow(shape, elevation);
    QImage shadow = render();
    // The effect draws the widget over its shadow: where the widget lets some shadow through
    // (its rounded corners), the shadow's share is what is left of the coverage beyond the
    // widget's own; under the opaque widget nothing shows.
    for (int y = 0; y < shadow.height(); ++y) {
        const auto* under = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < shadow.width(); ++x) {
            const int own = qAlpha(under[x]);
            const int both = qAlpha(line[x]);
            const int alpha = own >= 255 ? 0 : std::clamp((both - own) * 255 / (255 - own), 0, 255);
            line[x] = qRgba(0, 0, 0, alpha);  // addShadow()'s shadows are black
        }
    }
    return shadow;
}

// A holder with room for the shadow around a shape of `size`.
void sizeHolder(QWidget& holder, QSize size, int elevation) {
    const int reach = shadowReach(elevation);
    holder.resize(size + QSize(2 * reach, 2 * reach));
}

// The shadow of a widget of `size` shaped like `caster` by its style sheet.
QImage renderStyledShadow(const QWidget* caster, QSize size, int elevation, qreal dpr) {
    const int reach = shadowReach(elevation);
    QWidget holder;
    sizeHolder(holder, size, elevation);
    auto* shape = new QWidget(&holder);
    shape->setObjectName(caster->objectName());
    shape->setAttribute(Qt::WA_StyledBackground, caster->testAttribute(Qt::WA_StyledBackground));
    shape->setStyleSheet(caster->styleSheet());
    shape->setGeometry(QRect(QPoint(reach, reach), size));
    shape->show();  // within the hidden holder: only not hidden, so that render() draws it
    return renderShadow(holder, shape, elevation, dpr);
}

// A stand-in that paints a picture of a widget, for its shadow.
class Picture : public QWidget {
public:
    Picture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(QPoint(), image_); }

private:
    QImage image_;
};

// The shadow of a widget that looks like `picture` (of `size`).
QImage renderPictureShadow(const QImage& picture, QSize size, int elevation, qreal dpr) {
    const int reach = shadowReach(elevation);
    QWidget holder;
    sizeHolder(holder, size, elevation);
    auto* shape = new Picture(picture, &holder);
    shape->setGeometry(QRect(QPoint(reach, reach), size));
    shape->show();
    return renderShadow(holder, shape, elevation, dpr);
}

// Paints `image`, the shadow rendered for a widget of `size`, for one covering `area`: three
// bands each way, up to the middle line of the rendered shadow, that line stretched over what
// the widget is longer, and the rest. Under an opaque widget the middle is left out.
void paintStretched(QPainter& painter, const QImage& image, QSize size, const QRect& area,
                    int elevation, bool opaque) {
    const qreal dpr = image.devicePixelRatio();
    const int reach = shadowReach(elevation);
    struct Band {
        int from, length, to, span;
    };
    const auto bands = [reach](int rendered, int actual, int start) {
        const int middle = reach + rendered / 2;
        const int total = rendered + 2 * reach;
        const int extra = actual - rendered;
        return std::array<Band, 3>{
            Band{0, middle, start, middle}, Band{middle, 1, start + middle, 1 + extra},
            Band{middle + 1, total - middle - 1, start + middle + 1 + extra, total - middle - 1}};
    };
    const auto columns = bands(size.width(), area.width(), area.left() - reach);
    const auto rows = bands(size.height(), area.height(), area.top() - reach);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (opaque && r == 1 && c == 1) continue;  // the middle lies under the widget
            const Band& x = columns[c];
            const Band& y = rows[r];
            painter.drawImage(QRectF(x.to, y.to, x.span, y.span), image,
                              QRectF(x.from * dpr, y.from * dpr, x.length * dpr, y.length * dpr));
        }
}

// The size a shadow is rendered at for a widget of `size`: a longer side repeats the middle.
// Qt's blur darkens the shadow at a wide widget's ends a little more than at a narrower one's
// (not at a tall one's): for small blurs, in a few shades, so a small widget's shadow is
// rendered at its full width.
QSize renderedSize(QSize size, int elevation, bool fullWidth = false) {
    const int whole = wholeUpTo(elevation);
    return {fullWidth ? size.width() : std::min(size.width(), whole),
            std::min(size.height(), whole)};
}

// The shadows rendered so far, the most recently used first.
struct KeptShadow {
    QString name;
    QString styleSheet;
    bool styled;
    int elevation;
    QSize size;
    qreal dpr;
    QImage image;
};

const QImage& keptShadow(const QWidget* caster, QSize size, int elevation, qreal dpr) {
    static std::list<KeptShadow> kept;
    constexpr std::size_t kKept = 8;
    const bool styled = caster->testAttribute(Qt::WA_StyledBackground);
    const auto same = [&](const KeptShadow& k) {
        return k.size == size && k.elevation == elevation && k.dpr == dpr && k.styled == styled &&
               k.name == caster->objectName() && k.styleSheet == caster->styleSheet();
    };
    if (auto it = std::find_if(kept.begin(), kept.end(), same); it != kept.end()) {
        kept.splice(kept.begin(), kept, it);
        return kept.front().image;
    }
    kept.push_front({caster->objectName(), caster->styleSheet(), styled, elevation, size, dpr,
                     renderStyledShadow(caster, size, elevation, dpr)});
    if (kept.size() > kKept) kept.pop_back();
    return kept.front().image;
}

// The shadows of pictured widgets, the most recently used first.
struct KeptPictureShadow {
    QString look;
    int elevation;
    QSize size;
    qreal dpr;
    QImage image;
};

// The shadow effect of addKeptShadow(): the shadow of each look and size is rendered from the
// first widget painted with it, and painted from then on under the widget drawn as it is.
class KeptShadowEffect : public QGraphicsEffect {
public:
    KeptShadowEffect(int elevation, QString look, QObject* parent)
        : QGraphicsEffect(parent), elevation_(elevation), look_(std::move(look)) {}

    QRectF boundingRectFor(const QRectF& rect) const override {
        const int reach = shadowReach(elevation_);
        return rect.adjusted(-reach, -reach, reach, reach);
    }

protected:
    void draw(QPainter* painter) override {
        const QRect area = sourceBoundingRect(Qt::LogicalCoordinates).toAlignedRect();
        if (!area.isEmpty()) {
            const QSize size = renderedSize(area.size(), elevation_, true);
            const qreal dpr = painter->device()->devicePixelRatioF();
            paintStretched(*painter, shadow(area, size, dpr), size, area, elevation_, false);
        }
        // The widget from its picture, as Qt's shadow effect draws it: drawn in place instead,
        // a widget rendered into a picture of its parent (a page fading in) lands offset by its
        // place in the parent a second time.
        QPoint offset;
        const QPixmap widget =
            sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->drawPixmap(offset, widget);
    }

private:
    const QImage& shadow(const QRect& area, QSize size, qreal dpr) {
        static std::list<KeptPictureShadow> kept;
        constexpr std::size_t kKept = 16;
        const auto same = [&](const KeptPictureShadow& k) {
            return k.size == size && k.elevation == elevation_ && k.dpr == dpr && k.look == look_;
        };
        if (auto it = std::find_if(kept.begin(), kept.end(), same); it != kept.end()) {
            kept.splice(kept.begin(), kept, it);
            return kept.front().image;
        }
        kept.push_front(
            {look_, elevation_, size, dpr,
             renderPictureShadow(picture(area.size(), size, dpr), size, elevation_, dpr)});
        if (kept.size() > kKept) kept.pop_back();
        return kept.front().image;
    }

    // The widget as drawn, shortened to `size` by leaving out the middle of a longer side.
    QImage picture(QSize actual, QSize size, qreal dpr) const {
        QPoint offset;
        const QPixmap whole = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const int extraX = actual.width() - size.width();
        const int extraY = actual.height() - size.height();
        const int midX = size.width() / 2, midY = size.height() / 2;
        for (const auto& [x, w, fromX] :
             {std::tuple{0, midX, 0}, std::tuple{midX, size.width() - midX, midX + extraX}})
            for (const auto& [y, h, fromY] :
                 {std::tuple{0, midY, 0}, std::tuple{midY, size.height() - midY, midY + extraY}})
                p.drawPixmap(QRectF(x, y, w, h), whole,
                             QRectF(fromX * dpr, fromY * dpr, w * dpr, h * dpr));
        return image;
    }

    int elevation_;
    QString look_;
};

}  // namespace

void paintShadowOf(QPainter& painter, const QWidget* caster, int elevation) {
    const QRect area = caster->geometry();
    if (area.isEmpty()) return;
    const QSize size = renderedSize(area.size(), elevation);
    const qreal dpr = painter.device()->devicePixelRatioF();
    paintStretched(painter, keptShadow(caster, size, elevation, dpr), size, area, elevation, true);
}

void addShadow(QWidget* widget, int elevation) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blurRadius(elevation));
    shadow->setOffset(0, shadowOffset(elevation));
    shadow->setColor(QColor(0, 0, 0, elevation >= 12 ? 90 : 70));
    widget->setGraphicsEffect(shadow);
}

void addKeptShadow(QWidget* widget, int elevation, const QString& look) {
    widget->setGraphicsEffect(new KeptShadowEffect(elevation, look, widget));
}
