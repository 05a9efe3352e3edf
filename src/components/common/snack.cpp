#include "components/common/snack.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "components/common/alert.h"
#include "components/common/effects.h"
#include "components/common/navigation.h"

namespace {
constexpr int kPadX = 24;
constexpr int kPadY = 14;
// A failure bar keeps room on its right for the cross that says a click closes it.
constexpr int kCloseMark = 10;
constexpr int kCloseRoom = kCloseMark + kPadX;

int rightPadding(const SnackBar& bar) {
    if (bar.actionButton()) return kPadX + bar.actionButton()->sizeHint().width() + kPadX / 2;
    return bar.closesOnClick() ? kCloseRoom : kPadX;
}

}  // namespace

int snackDurationMs(const QString& message, const QColor& color) {
    if (color != theme::failure) return SnackQueue::kDurationMs;
    const qsizetype beyond = std::max<qsizetype>(0, message.size() - 80);
    const qsizetype extraSeconds = (beyond + 19) / 20;
    return int(std::min<qsizetype>(SnackQueue::kFailureDurationMs + extraSeconds * 1000,
                                   SnackQueue::kMaxFailureDurationMs));
}

SnackBar::SnackBar(const QString& message, const QColor& color, QWidget* parent)
    : QWidget(parent),
      message_(message),
      color_(color),
      durationMs_(snackDurationMs(message, color)),
      closesOnClick_(color == theme::failure) {
    registerAlertClass("SnackBar");
    setObjectName(QStringLiteral("snackBar"));
    setAccessibleName(message);
    if (closesOnClick_) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Click to close"));
    } else {
        // A note on progress must not stand in the way of the page beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    addShadow(this, 6);
    hide();
}

void SnackBar::setAction(const QString& label, std::function<void()> action) {
    if (!action_) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("snackAction"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; font-weight: bold; border: 1px solid white;"
                           " border-radius: 4px; padding: 4px 10px; background: transparent; }"
                           "QPushButton:focus { background: rgba(255,255,255,0.25); }"));
        action_ = button;
        // The bar takes the mouse for its button; elsewhere it still lets clicks through.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    action_->setText(label);
    QString name = label;
    action_->setAccessibleName(name.remove(QLatin1Char('&')));
    disconnect(action_, &QAbstractButton::clicked, this, nullptr);
    connect(action_, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        if (action) action();
        emit clicked();
    });
}

void SnackBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!action_) return;
    const QSize size = action_->sizeHint();
    action_->setGeometry(width() - kPadX - size.width(), (height() - size.height()) / 2,
                         size.width(), size.height());
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect().adjusted(kPadX, 0, -rightPadding(*this), 0),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, message_);
    if (closesOnClick_) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        const QRectF mark(width() - kPadX - kCloseMark, (height() - kCloseMark) / 2.0, kCloseMark,
                          kCloseMark);
        p.drawLine(mark.topLeft(), mark.bottomRight());
        p.drawLine(mark.topRight(), mark.bottomLeft());
    }
}

void SnackBar::mousePressEvent(QMouseEvent* event) {
    // Only bars that close on a click, or hold an action, receive the mouse at all.
    event->setAccepted(closesOnClick_ && event->button() == Qt::LeftButton);
}

void SnackBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!closesOnClick_ || event->button() != Qt::LeftButton) return;
    event->accept();
    if (rect().contains(event->position().toPoint())) emit clicked();
}

SnackQueue::SnackQueue(QWidget* host) : QObject(host), host_(host) {}

SnackBar* SnackQueue::enqueue(const QString& message, const QColor& color) {
    auto* bar = new SnackBar(message, color, host_);
    connect(bar, &SnackBar::clicked, this, [this, bar] { finish(bar); });
    // A bar deleted by its holder while showing takes its timer with it: the next one shows then.
    connect(bar, &QObject::destroyed, this, [this] {
        if (!current_) showNext();
    });
    waiting_.append(bar);
    if (!current_) showNext();
    return bar;
}

void SnackQueue::place() {
    if (!current_) return;
    // Long messages (a failure with the platform's error text) wrap rather than being cut.
    const QFontMetrics fm(current_->font());
    const int textWidth = std::max(1, host_->width() - kPadX - rightPadding(*current_));
    int h = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::AlignLeft | Qt::TextWordWrap,
                            current_->message())
                .height() +
            2 * kPadY;
    if (current_->actionButton())
        h = std::max(h, current_->actionButton()->sizeHint().height() + kPadY);
    current_->setGeometry(0, host_->height() - h, host_->width(), h);
    current_->raise();
}

void SnackQueue::showNext() {
    while (!waiting_.isEmpty() && !current_) current_ = waiting_.takeFirst();
    if (!current_) return;
    place();
    current_->show();
    // Screen readers announce the bar as it appears.
    raiseAlert(current_);
    emit shown(current_->message(), current_->color());
    SnackBar* bar = current_;
    QTimer::singleShot(bar->durationMs(), bar, [this, bar] { finish(bar); });
}

void SnackQueue::finish(SnackBar* bar) {
    if (!bar || bar != current_) return;
    // Hidden first so that the area of its shadow, outside its own rectangle, is repainted too.
    bar->hide();
    bar->deleteLater();
    current_ = nullptr;
    showNext();
}

SnackBar* snack(const QString& message, const QColor& color) {
    Navigator* nav = Navigator::instance();
    return nav ? nav->snacks().enqueue(message, color) : nullptr;
}
