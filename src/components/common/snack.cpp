/*
 * Shows message bars along the bottom edge of a host widget. Queued bars appear one at a time,
 * each for its own duration, while an offer with an action button has a slot of its own beneath
 * them and replaces the offer before it. A bar is hidden first and deleted later when it ends, and
 * the functions that end one ignore a bar no longer in its slot, so a late timer or a second click
 * changes nothing. The free functions reach the queue through the navigator and return null when
 * there is none.
 */
#include "components/common/snack.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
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

constexpr int kActionGap = 8;

// Measuring and painting both use this, so that the text wraps alike in each. A button 70 wide
// gives 70 + 8 + 12 = 90. It asks isHidden() and not isVisible(), since a bar is measured before
// it is shown, when its button is not visible yet.
int rightPadding(const SnackBar& bar) {
    if (bar.action() && !bar.action()->isHidden())
        return bar.action()->sizeHint().width() + kActionGap + kPadX / 2;
    return bar.closesOnClick() ? kCloseRoom : kPadX;
}

}  // namespace

// A failure gets one more second for each started 20 characters beyond 80, up to the maximum: 81
// characters add (1 + 19) / 20 = 1 second, 121 add (41 + 19) / 20 = 3. Other colours get the fixed
// duration whatever the length.
int snackDurationMs(const QString& message, const QColor& color) {
    if (color != theme::failure) return SnackQueue::kDurationMs;
    const qsizetype beyond = std::max<qsizetype>(0, message.size() - 80);
    const qsizetype extraSeconds = (beyond + 19) / 20;
    return int(std::min<qsizetype>(SnackQueue::kFailureDurationMs + extraSeconds * 1000,
                                   SnackQueue::kMaxFailureDurationMs));
}

// Measures text as SnackQueue::heightOf() does, in a box too wide for one letter to wrap, so that
// the result matches a one-line bar without a button.
int oneLineSnackHeight(const QFont& font) {
    const QFontMetrics fm(font);
    return fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::TextWordWrap,
                           QStringLiteral("X"))
               .height() +
           2 * kPadY;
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

// The geometry stays as it is, so a caller whose new text may wrap differently has to place the
// bar again, as offer() does.
void SnackBar::setMessage(const QString& message) {
    message_ = message;
    setAccessibleName(message);
    update();
    if (isVisible()) raiseAlert(this);
}

QPushButton* SnackBar::addAction(const QString& label) {
    if (action_) return action_;
    // The constructor made bars of other colours than failure transparent to the mouse, which
    // would keep clicks from the button too.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    action_ = new QPushButton(label, this);
    action_->setObjectName(QStringLiteral("snackAction"));
    action_->setAccessibleName(label);
    action_->setCursor(Qt::PointingHandCursor);
    action_->setToolTip(label + QStringLiteral(" (Ctrl+Z)"));
    action_->setAutoDefault(false);
    // Reached with Tab, but a click leaves the keyboard where it was (the list just pressed): the
    // button hides once pressed, and the focus would otherwise fall to the next control.
    action_->setFocusPolicy(Qt::TabFocus);
    action_->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: none; "
                       "font-weight: bold; padding: 8px 12px; border-radius: 4px; } "
                       "QPushButton:hover { background: rgba(255, 255, 255, 40); } "
                       "QPushButton:focus { border: 2px solid white; }"));
    return action_;
}

void SnackBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!action_) return;
    // Matches rightPadding(): in a bar 500 wide, a button 70 wide starts at 500 - 12 - 70 = 418,
    // and the text ends at 410, which leaves the gap of 8.
    const QSize hint = action_->sizeHint();
    action_->setGeometry(width() - kPadX / 2 - hint.width(), (height() - hint.height()) / 2,
                         hint.width(), hint.height());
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
    // Only bars that close on a click or carry a button receive the mouse at all (the others are
    // transparent); a click on an offer beside its button ends there.
    event->setAccepted(event->button() == Qt::LeftButton || action_);
}

void SnackBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    event->accept();
    // Letting go outside the bar calls the click off, as with a button.
    if (closesOnClick_ && rect().contains(event->position().toPoint())) emit clicked();
}

SnackQueue::SnackQueue(QWidget* host) : QObject(host), host_(host) {}

SnackBar* SnackQueue::enqueue(const QString& message, const QColor& color,
                              const std::function<void(SnackBar&)>& prepare) {
    auto* bar = new SnackBar(message, color, host_);
    // Runs before the bar is queued, so that a changed duration or an added button counts when the
    // bar is first measured and timed.
    if (prepare) prepare(*bar);
    connect(bar, &SnackBar::clicked, this, [this, bar] { finish(bar); });
    // A bar deleted by its holder while showing takes its timer with it: the next one shows then.
    connect(bar, &QObject::destroyed, this, [this] {
        if (!current_) showNext();
    });
    waiting_.append(bar);
    // With no bar on show this one appears at once, so shown() is emitted before the caller has
    // the returned pointer.
    if (!current_) showNext();
    return bar;
}

SnackBar* SnackQueue::offer(const QString& message, const QString& actionLabel,
                            std::function<QString()> action) {
    // The earlier offer ends without its action being run.
    if (offer_) endOffer(offer_);
    auto* bar = new SnackBar(message, theme::progress, host_);
    QPushButton* button = bar->addAction(actionLabel);
    auto run = [this, bar, action = std::move(action)] {
        // The click and the shortcut both come here. A hidden button means the action has been
        // started already, so it runs at most once.
        if (bar != offer_ || bar->action()->isHidden()) return;
        bar->action()->hide();
        const QString said = action ? action() : QString();
        if (!said.isEmpty()) bar->setMessage(said);
        // Hiding the button widens the room for the text, and the text may be new, so the height
        // is worked out again.
        place();
        QTimer::singleShot(kDurationMs, bar, [this, bar] { endOffer(bar); });
    };
    connect(button, &QPushButton::clicked, bar, run);
    auto* undoKey = new QShortcut(QKeySequence::Undo, bar);
    undoKey->setContext(Qt::WindowShortcut);
    connect(undoKey, &QShortcut::activated, bar, [run] {
        const Navigator* nav = Navigator::instance();
        // While a dialog is open the key leaves the offer alone.
        if (!nav || !nav->topDialog()) run();
    });
    offer_ = bar;
    place();
    bar->show();
    bar->raise();
    raiseAlert(bar);
    emit shown(bar->message(), bar->color());
    // After a press this timer does nothing: the one started in run ends the bar, so that the
    // result can still be read.
    QTimer::singleShot(kOfferDurationMs, bar, [this, bar] {
        if (!bar->action()->isHidden()) endOffer(bar);
    });
    return bar;
}

void SnackQueue::endOffer(SnackBar* bar) {
    if (!bar || bar != offer_) return;
    bar->hide();
    bar->deleteLater();
    offer_ = nullptr;
    // Lets the queued bar on show move down into the room set free.
    place();
}

QList<QPushButton*> SnackQueue::shownActions() const {
    QList<QPushButton*> out;
    for (SnackBar* bar : {current_.data(), offer_.data()})
        if (bar && bar->isVisible() && bar->action() && bar->action()->isVisible() &&
            bar->action()->isEnabled())
            out.append(bar->action());
    return out;
}

int SnackQueue::heightOf(const SnackBar& bar) const {
    // Long messages (a failure with the platform's error text) wrap rather than being cut.
    const QFontMetrics fm(bar.font());
    // Held to at least 1, so that a host narrower than the paddings does not give a negative
    // width.
    const int textWidth = std::max(1, host_->width() - kPadX - rightPadding(bar));
    const int text = fm.boundingRect(QRect(0, 0, textWidth, 10000),
                                     Qt::AlignLeft | Qt::TextWordWrap, bar.message())
                         .height();
    const int button =
        bar.action() && !bar.action()->isHidden() ? bar.action()->sizeHint().height() : 0;
    return std::max(text, button) + 2 * kPadY;
}

void SnackQueue::place() {
    // Works upwards from the lower edge: in a host 600 high, an offer 46 high starts at 554 and a
    // queued bar 60 high above it at 494.
    int bottom = host_->height();
    if (offer_) {
        const int h = heightOf(*offer_);
        // Raised when it appears only: a dialog opened afterwards covers it.
        offer_->setGeometry(0, bottom - h, host_->width(), h);
        bottom -= h;
    }
    if (!current_) return;
    const int h = heightOf(*current_);
    current_->setGeometry(0, bottom - h, host_->width(), h);
    current_->raise();
}

void SnackQueue::showNext() {
    while (!waiting_.isEmpty() && !current_) current_ = waiting_.takeFirst();
    // Empty entries have been passed over by now, so null here means that nothing is left to show.
    if (!current_) return;
    place();
    current_->show();
    // Screen readers announce the bar as it appears.
    raiseAlert(current_);
    emit shown(current_->message(), current_->color());
    // The time counts from here and not from enqueue(), so waiting in the queue does not shorten
    // it.
    SnackBar* bar = current_;
    QTimer::singleShot(bar->durationMs(), bar, [this, bar] { finish(bar); });
}

void SnackQueue::finish(SnackBar* bar) {
    if (!bar || bar != current_) return;
    // Hidden first so that the area of its shadow, outside its own rectangle, is repainted too.
    bar->hide();
    bar->deleteLater();
    // Cleared before showNext(), which takes a new bar only while there is no current one.
    current_ = nullptr;
    showNext();
}

SnackBar* offerUndo(const QString& message, std::function<QString()> undo) {
    Navigator* nav = Navigator::instance();
    return nav ? nav->snacks().offer(message, QStringLiteral("Undo"), std::move(undo)) : nullptr;
}

SnackBar* snack(const QString& message, const QColor& color) {
    Navigator* nav = Navigator::instance();
    return nav ? nav->snacks().enqueue(message, color) : nullptr;
}

SnackBar* lastingSnack(const QString& message, const QString& actionLabel,
                       std::function<void()> action) {
    Navigator* nav = Navigator::instance();
    if (!nav) return nullptr;
    // Capturing by reference holds because enqueue() calls this before it returns. The action is
    // moved into the button's connection, which outlives the call.
    return nav->snacks().enqueue(message, theme::progress, [&actionLabel, &action](SnackBar& bar) {
        bar.setDurationMs(SnackQueue::kLastingDurationMs);
        if (actionLabel.isEmpty()) return;
        QPushButton* button = bar.addAction(actionLabel);
        // Replaces the text from addAction(), which names Ctrl+Z: no such shortcut is made for
        // these bars.
        button->setToolTip(actionLabel);
        QObject::connect(button, &QPushButton::clicked, &bar,
                         [bar = &bar, action = std::move(action)] {
                             if (action) action();
                             // A press closes the bar, as a click on a failure bar does.
                             emit bar->clicked();
                         });
    });
}
