/*
 * Draws a ring of lines whose bright head moves one place clockwise per timer tick. A tick only
 * advances step_ and requests a repaint; painting works out each line's opacity from step_. The
 * timer runs only between show and hide events.
 */
#include "components/result/spinning_lines.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int kLines = 12;
// A full turn takes 12 steps of 80 ms, so 960 ms.
constexpr int kStepMs = 80;
}  // namespace

SpinningLines::SpinningLines(const QColor& color, int size, QWidget* parent)
    : QWidget(parent), color_(color), timer_(new QTimer(this)) {
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Busy"));
    timer_->setInterval(kStepMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kLines;
        update();
    });
}

void SpinningLines::showEvent(QShowEvent* event) {
    timer_->start();
    QWidget::showEvent(event);
}

void SpinningLines::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

void SpinningLines::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = std::min(width(), height()) / 2.0;
    p.translate(width() / 2.0, height() / 2.0);
    QPen pen(color_, std::max(2.0, r / 6.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kLines; ++i) {
        // The line at step_ is fully opaque; the ones behind it fade out.
        const int age = (step_ - i + kLines) % kLines;
        QColor c = color_;
        // Age 0 gives 1.0 and age 11 gives 0.25, so the oldest line never fades out fully.
        c.setAlphaF(1.0 - 0.75 * age / (kLines - 1));
        pen.setColor(c);
        p.setPen(pen);
        p.save();
        p.rotate(360.0 * i / kLines);
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.restore();
    }
}
