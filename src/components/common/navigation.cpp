#include "components/common/navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

#include "components/common/effects.h"
#include "functions/message_bus.h"

namespace {

Navigator* gInstance = nullptr;
constexpr char kKindProperty[] = "zelvariPageKind";
constexpr int kFadeMs = 300;
constexpr int kCardElevation = 24;

// Whether Tab can stop at `w`: shown, enabled and taking the focus by Tab.
bool takesTab(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

}  // namespace

PageKind pageKindForMenuKey(const QString& key) {
    if (key == QLatin1String("programs")) return PageKind::Programs;
    if (key == QLatin1String("students")) return PageKind::Students;
    if (key == QLatin1String("teams")) return PageKind::Teams;
    if (key == QLatin1String("results")) return PageKind::Results;
    if (key == QLatin1String("settings")) return PageKind::Settings;
    if (key == QLatin1String("champions")) return PageKind::Champions;
    return PageKind::Home;
}

// ---- DialogOverlay ----

DialogOverlay::DialogOverlay(const ContentMaker& makeContent, QWidget* host)
    : QWidget(host), card_(new QWidget(this)) {
    setObjectName(QStringLiteral("dialogScrim"));
    // It can hold the focus, but a click on the scrim or on the card's ground does not take it
    // from the control inside that has it: the second click of the double click that opened a
    // question, or a click on its text, must leave Enter answering it.
    setFocusPolicy(Qt::TabFocus);
    card_->setObjectName(QStringLiteral("dialogCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->installEventFilter(this);  // its shadow, painted here, follows its geometry
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QGridLayout(this);
    // The bottom keeps room for a message bar besides: bars show over dialogs.
    layout->setContentsMargins(40, 24, 40, 24 + oneLineSnackHeight(host->font()));
    layout->addWidget(card_, 0, 0, Qt::AlignCenter);
    // Over the whole host already, so that the content can take its size while it is made.
    setGeometry(host->rect());
    content_ = makeContent(card_);
    cardLayout->addWidget(content_);
}

void DialogOverlay::dismiss() {
    if (closing_) return;
    closing_ = true;
    if (navigator_) navigator_->dialogClosing(this);
    hide();
    emit closed();
    deleteLater();
}

void DialogOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
    // The card's shadow, painted here under it rather than by a graphics effect on the card,
    // which would render the card offscreen and blur it again on every paint inside it.
    paintShadowOf(p, card_, kCardElevation);
}

bool DialogOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Qt repaints what a moved or resized card covered and covers, not its shadow beyond it.
    if (watched == card_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

void DialogOverlay::mousePressEvent(QMouseEvent* event) {
    if (!card_->geometry().contains(event->position().toPoint())) dismiss();
    event->accept();
}

void DialogOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    // Enter on a focused button climbs here unhandled (only a QDialog's buttons take it
    // themselves): it presses the button, as Space does. Content that gives Enter a meaning of
    // its own (a form's submit) handles it before it gets here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* button = qobject_cast<QAbstractButton*>(window()->focusWidget());
        if (button && card_->isAncestorOf(button) && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool DialogOverlay::isTabStop(const QWidget* w) const {
    return w && card_->isAncestorOf(w) && takesTab(w) && !w->focusProxy();
}

bool DialogOverlay::focusNextPrevChild(bool next) {
    // Tab and Backtab climb here from the control that has the focus (and a control that is
    // disabled or hidden while it has the focus asks the same): walk the window's focus chain,
    // which is circular, to the next control of this dialog, so the keyboard never walks onto
    // the page or a dialog below.
    // The buttons of bars shown over it stand between its last control and its first: the walk
    // reaches them where it passes the dialog itself, the start of its part of the chain.
    if (closing_) return QWidget::focusNextPrevChild(next);
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const QList<QPushButton*> bars = navigator_ && navigator_->topDialog() == this
                                         ? navigator_->barActionsOver(this)
                                         : QList<QPushButton*>();
    QWidget* from = window()->focusWidget();
    if (const qsizetype onBar = bars.indexOf(from); onBar >= 0) {
        const qsizetype to = onBar + (next ? 1 : -1);
        if (to >= 0 && to < bars.size()) {
            bars[to]->setFocus(reason);
            return true;
        }
        from = this;
    } else if (!from || (from != this && !isAncestorOf(from))) {
        from = this;
    }
    for (QWidget* w = from;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) break;
        if (w == this && !bars.isEmpty()) {
            (next ? bars.first() : bars.last())->setFocus(reason);
            return true;
        }
        if (!isTabStop(w)) continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // The whole control is brought into sight: ensureWidgetVisible shows only the text
        // cursor of one that has it (a spin box), which may leave the control cut at the edge.
        for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->widget()) {
                const QRect shown(w->mapTo(scroll->widget(), QPoint(0, 0)), w->size());
                constexpr int kMargin = 50;
                scroll->ensureVisible(shown.center().x(), shown.center().y(),
                                      shown.width() / 2 + kMargin, shown.height() / 2 + kMargin);
            }
        return true;
    }
    return true;
}

QWidget* DialogOverlay::focusInside() {
    const auto holds = [this](QWidget* w) { return w && window()->focusWidget() == w; };
    const auto usable = [this](QWidget* w) {
        return w && (w == this || isAncestorOf(w)) && w->isVisible() && w->isEnabled();
    };
    if (usable(lastFocus_)) {
        lastFocus_->setFocus(Qt::OtherFocusReason);
        if (holds(lastFocus_)) return lastFocus_;
    }
    content_->setFocus(Qt::OtherFocusReason);
    QWidget* now = window()->focusWidget();
    if (usable(now) && now != this) return now;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isTabStop(w)) continue;
        w->setFocus(Qt::OtherFocusReason);
        return w;
    }
    setFocus(Qt::OtherFocusReason);
    return this;
}

// ---- Navigator ----

Navigator::Navigator(QWidget* host) : QObject(host), host_(host), snacks_(new SnackQueue(host)) {
    gInstance = this;
    // The whole application's events pass here first: the dialogs hold the keyboard against
    // every widget of the window, and clicks that close a popup are seen wherever they land.
    qApp->installEventFilter(this);
    setMessageHandler(
        [this](const QString& text, const QColor& color) { snacks_->enqueue(text, color); });
}

Navigator::~Navigator() {
    if (gInstance == this) {
        gInstance = nullptr;
        setMessageHandler({});
    }
}

Navigator* Navigator::instance() { return gInstance; }

void Navigator::registerPage(PageKind kind, PageFactory make) {
    factories_[kind] = std::move(make);
}

PageKind Navigator::resolveKind(PageKind wanted) const {
    return factories_.count(wanted) ? wanted : PageKind::Home;
}

QWidget* Navigator::createPage(PageKind wanted) {
    const PageKind kind = resolveKind(wanted);
    auto it = factories_.find(kind);
    QWidget* page = it != factories_.end() ? it->second() : new QWidget;
    page->setProperty(kKindProperty, static_cast<int>(kind));
    return page;
}

std::optional<PageKind> Navigator::kindOf(const QWidget* page) {
    if (!page) return std::nullopt;
    const QVariant v = page->property(kKindProperty);
    if (!v.isValid()) return std::nullopt;
    return static_cast<PageKind>(v.toInt());
}

std::optional<PageKind> Navigator::currentKind() const { return kindOf(page_); }

void Navigator::replacePage(QWidget* page) { showPage(page); }

void Navigator::showOnly(QWidget* page) {
    for (const auto& d : dialogs_)
        if (d) d->dismiss();
    dialogs_.clear();
    showPage(page);
}

void Navigator::showPage(QWidget* page) {
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = page;
    page->setParent(host_);
    page->setGeometry(host_->rect());
    page->lower();

    // Fade in. The effect is removed at the end: it would otherwise render the whole page
    // offscreen on every repaint.
    auto* fade = new QGraphicsOpacityEffect(page);
    fade->setOpacity(0.0);
    page->setGraphicsEffect(fade);
    auto* anim = new QPropertyAnimation(fade, "opacity", page);
    anim->setDuration(kFadeMs);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim, &QPropertyAnimation::finished, page,
            [page] { page->setGraphicsEffect(nullptr); });
    page->show();
    // The page's focus proxy, else its first control, takes the keyboard (a search field, so
    // typing searches at once), unless the page gave the focus to one of its own or a dialog
    // holds it.
    QWidget* focused = QApplication::focusWidget();
    if (dialogs_.isEmpty() && !(focused && page->isAncestorOf(focused))) {
        if (page->focusProxy()) {
            page->setFocus(Qt::OtherFocusReason);
        } else {
            for (QWidget* w = page->nextInFocusChain(); w && page->isAncestorOf(w);
                 w = w->nextInFocusChain()) {
                if (takesTab(w)) {
                    w->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
        }
    }
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    emit pageShown(page);
}

bool Navigator::openMenuKey(const QString& key) {
    const PageKind target = resolveKind(pageKindForMenuKey(key));
    if (currentKind() == target) return false;
    replacePage(createPage(target));
    return true;
}

void Navigator::restart() { showOnly(createPage(PageKind::Index)); }

DialogOverlay* Navigator::showDialog(QWidget* content) {
    return buildDialog([content](QWidget*) { return content; });
}

DialogOverlay* Navigator::buildDialog(const DialogOverlay::ContentMaker& makeContent) {
    auto* overlay = new DialogOverlay(makeContent, host_);
    overlay->navigator_ = this;
    overlay->opener_ = host_->window()->focusWidget();
    if (overlay->opener_) overlay->openerName_ = overlay->opener_->objectName();
    dialogs_.append(overlay);
    // A dialog opened by a click does not take the rest of that click: its release and a
    // double-click's second click would otherwise land on the new dialog (a scrim that closes
    // it, a button under the pointer).
    if (inMouseEvent_) armMouseGuard();
    overlay->setGeometry(host_->rect());
    overlay->show();
    overlay->raise();
    if (snacks_->current()) snacks_->current()->raise();
    overlay->focusInside();
    return overlay;
}

DialogOverlay* Navigator::topDialog() const {
    for (auto it = dialogs_.crbegin(); it != dialogs_.crend(); ++it)
        if (*it && !(*it)->isClosing() && !(*it)->isHidden()) return *it;
    return nullptr;
}

void Navigator::dialogClosing(DialogOverlay* overlay) {
    if (inMouseEvent_) armMouseGuard();
    // Only the topmost dialog holds the keyboard, so only its closing hands it on.
    const qsizetype at = dialogs_.indexOf(overlay);
    for (qsizetype i = at + 1; i > 0 && i < dialogs_.size(); ++i)
        if (dialogs_[i] && !dialogs_[i]->isClosing() && !dialogs_[i]->isHidden()) return;
    const auto usable = [overlay](const QWidget* w) {
        return w && w->isVisible() && w->isEnabled() && !overlay->isAncestorOf(w);
    };
    QWidget* opener = overlay->opener();
    if (!usable(opener) && !overlay->openerName().isEmpty()) {
        QWidget* scope = topDialog();
        if (!scope) scope = page_;
        if (scope)
            for (QWidget* w : scope->findChildren<QWidget*>(overlay->openerName()))
                if (usable(w)) {
                    opener = w;
                    break;
                }
    }
    const bool openerUsable = usable(opener);
    if (DialogOverlay* below = topDialog()) {
        if (openerUsable && below->isAncestorOf(opener))
            opener->setFocus(Qt::OtherFocusReason);
        else
            below->focusInside();
        return;
    }
    if (openerUsable) {
        for (const auto& d : dialogs_)
            if (d && d->isAncestorOf(opener)) return;
        opener->setFocus(Qt::OtherFocusReason);
    }
}

QList<DialogOverlay*> Navigator::openDialogs() const {
    QList<DialogOverlay*> out;
    for (const auto& d : dialogs_)
        if (d && d->isVisible()) out.append(d);
    return out;
}

bool Navigator::closeDialogOf(QWidget* inside) {
    for (QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<DialogOverlay*>(w)) {
            overlay->dismiss();
            return true;
        }
    }
    return false;
}

bool Navigator::inHostWindow(const QObject* object) const {
    return object->isWidgetType() &&
           static_cast<const QWidget*>(object)->window() == host_->window();
}

void Navigator::armMouseGuard() {
    mouseGuard_ = true;
    mouseGuardSince_.start();
}

bool Navigator::guardMouse(QWidget*, QEvent* event) {
    if (!mouseGuard_) return false;
    // Qt makes a double-click only of a second press within this interval: past it, or at a
    // fresh press, the click that closed the dialog is over.
    if (event->type() == QEvent::MouseButtonPress ||
        mouseGuardSince_.elapsed() > QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        mouseGuard_ = false;
        return false;
    }
    return true;  // the release, or the second click of a double-click
}

QList<QPushButton*> Navigator::barActionsOver(const DialogOverlay* dialog) const {
    QList<QPushButton*> out;
    const QObjectList& stack = host_->children();
    const qsizetype at = stack.indexOf(const_cast<DialogOverlay*>(dialog));
    for (QPushButton* action : snacks_->shownActions())
        if (stack.indexOf(action->parent()) > at) out.append(action);
    return out;
}

bool Navigator::holdKeyboard(QWidget* target, QEvent* event) {
    DialogOverlay* top = topDialog();
    if (!top) return false;
    if (target == top || top->isAncestorOf(target)) {
        if (event->type() == QEvent::FocusIn) top->lastFocus_ = target;
        return false;
    }
    if (auto* button = qobject_cast<QPushButton*>(target);
        button && barActionsOver(top).contains(button)) {
        // A bar's button over the dialog keeps the focus it was given (not remembered as the
        // dialog's: when the bar goes, the focus returns to the dialog's own control) and takes
        // Space; Tab walks on through the dialog, Enter presses it, other keys climb to the bar
        // and so reach the dialog.
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            top->focusNextPrevChild(!back);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            button->click();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        // A control outside the dialog took the focus (a page redrawing, a control hidden
        // under the hands): the dialog takes it back at once.
        top->focusInside();
        return true;
    }
    // A key the dialog left unused climbs to the window: it stops here.
    if (target->isAncestorOf(top)) return true;
    // A key addressed outside the dialog is the dialog's.
    QWidget* inside = top->focusInside();
    if (inside && inside != target) QCoreApplication::sendEvent(inside, event);
    return true;
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (watched == host_) layoutHost();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (!watched->isWidgetType()) break;
            if (!inMouseEvent_) {
                // Set for the rest of this turn of the event loop: a dialog or popup that closes
                // meanwhile was closed by this click.
                inMouseEvent_ = true;
                QTimer::singleShot(0, this, [this] { inMouseEvent_ = false; });
            }
            if (inHostWindow(watched) && guardMouse(static_cast<QWidget*>(watched), event))
                return true;
            break;
        case QEvent::Show:
        case QEvent::Hide:
            if (watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (w->isWindow() && w->windowType() == Qt::Popup) {
                    // A press outside a popup (a drop-down's list) only closes it: Qt would
                    // otherwise deliver it again to whatever lies under the pointer.
                    if (event->type() == QEvent::Show)
                        w->setAttribute(Qt::WA_NoMouseReplay);
                    else if (inMouseEvent_)
                        armMouseGuard();
                }
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
            if (inHostWindow(watched) && holdKeyboard(static_cast<QWidget*>(watched), event))
                return true;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void Navigator::layoutHost() {
    if (page_) page_->setGeometry(host_->rect());
    for (const auto& d : dialogs_)
        if (d) d->setGeometry(host_->rect());
    snacks_->place();
}

DialogOverlay* showInDialog(QWidget* content) {
    Navigator* nav = Navigator::instance();
    if (!nav) {
        delete content;
        return nullptr;
    }
    return nav->showDialog(content);
}
