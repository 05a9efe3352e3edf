#include "components/common/snack.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QTimer>

#include "components/common/effects.h"
#include "components/common/navigation.h"

namespace {
constexpr int kPadX = 24;
constexpr int kPadY = 14;

// Assistive technology sees a message bar as an alert (role AlertMessage) named by its text.
QAccessibleInterface* snackBarAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("SnackBar") || !object || !object->isWidgetType()) {
        return nullptr;
    }
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
}
}  // namespace

SnackBar::SnackBar(const QString& message, const QColor& color, QWidget* parent)
    : QWidget(parent), message_(message), color_(color) {
    [[maybe_unused]] static const bool accessible =
        (QAccessible::installFactory(snackBarAccessible), true);
    setObjectName(QStringLiteral("snackBar"));
    setAccessibleName(message);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    addShadow(this, 6);
    hide();
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect().adjusted(kPadX, 0, -kPadX, 0),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, message_);
}

SnackQueue::SnackQueue(QWidget* host) : QObject(host), host_(host) {}

SnackBar* SnackQueue::enqueue(const QString& message, const QColor& color) {
    auto* bar = new SnackBar(message, color, host_);
    waiting_.append(bar);
    if (!current_) showNext();
    return bar;
}

void SnackQueue::place() {
    if (!current_) return;
    // Long messages (a failure with the platform's error text) wrap rather than being cut.
    const QFontMetrics fm(current_->font());
    const int textWidth = std::max(1, host_->width() - 2 * kPadX);
    const int h = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::AlignLeft | Qt::TextWordWrap,
                                  current_->message())
                      .height() +
                  2 * kPadY;
    current_->setGeometry(0, host_->height() - h, host_->width(), h);
    current_->raise();
}

void SnackQueue::showNext() {
    while (!waiting_.isEmpty() && !current_) current_ = waiting_.takeFirst();
    if (!current_) return;
    place();
    current_->show();
    // Screen readers announce the bar as it appears.
    QAccessibleEvent alert(current_.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit shown(current_->message(), current_->color());
    QTimer::singleShot(kDurationMs, this, [this, bar = current_] {
        if (bar) {
            // Hidden first so that the area of its shadow, outside its own rectangle, is
            // repainted too.
            bar->hide();
            bar->deleteLater();
        }
        current_ = nullptr;
        showNext();
    });
}

SnackBar* snack(const QString& message, const QColor& color) {
    Navigator* nav = Navigator::instance();
    return nav ? nav->snacks().enqueue(message, color) : nullptr;
}
