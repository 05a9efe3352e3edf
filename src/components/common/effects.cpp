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

// The shadow of a widget of `size` shaped like `caster`, alone (without the widget), on an image
// reaching shadowReach() beyond it on every side. Rendered through the same effect addShadow()
// sets, once with it and once without, so that the widget can be taken out again.
QImage renderShadow(const QWidget* caster, QSize size, int elevation, qreal dpr) {
    const int reach = shadowReach(elevation);
    QWidget holder;
    holder.resize(size + QSize(2 * reach, 2 * reach));
    auto* shape = new QWidget(&holder);
    shape->setObjectName(caster->objectName());
    shape->setAttribute(Qt::WA_StyledBackground, caster->testAttribute(Qt::WA_StyledBackground));
    shape->setStyleSheet(caster->styleSheet());
    shape->setGeometry(QRect(QPoint(reach, reach), size));
    shape->show();  // within the hidden holder: only not hidden, so that render() draws it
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
                     renderShadow(caster, size, elevation, dpr)});
    if (kept.size() > kKept) kept.pop_back();
    return kept.front().image;
}

}  // namespace

void paintShadowOf(QPainter& painter, const QWidget* caster, int elevation) {
    const QRect area = caster->geometry();
    if (area.isEmpty()) return;
    const int whole = wholeUpTo(elevation);
    const QSize size(std::min(area.width(), whole), std::min(area.height(), whole));
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QImage& image = keptShadow(caster, size, elevation, dpr);
    const int reach = shadowReach(elevation);

    // Three bands each way: up to the middle line of the rendered shadow, that line stretched
    // over what the widget is longer, and the rest.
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
            if (r == 1 && c == 1) continue;  // the middle lies under the widget
            const Band& x = columns[c];
            const Band& y = rows[r];
            painter.drawImage(QRectF(x.to, y.to, x.span, y.span), image,
                              QRectF(x.from * dpr, y.from * dpr, x.length * dpr, y.length * dpr));
        }
}

void addShadow(QWidget* widget, int elevation) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blurRadius(elevation));
    shadow->setOffset(0, shadowOffset(elevation));
    shadow->setColor(QColor(0, 0, 0, elevation >= 12 ? 90 : 70));
    widget->setGraphicsEffect(shadow);
}
