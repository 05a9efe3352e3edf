#include "components/common/effects.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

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

void addShadow(QWidget* widget, int elevation) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(2.0 + elevation * 2.2);
    shadow->setOffset(0, 0.5 + elevation * 0.5);
    shadow->setColor(QColor(0, 0, 0, elevation >= 12 ? 90 : 70));
    widget->setGraphicsEffect(shadow);
}
