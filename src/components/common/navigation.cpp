#include "components/common/navigation.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "components/common/effects.h"
#include "functions/message_bus.h"

namespace {

Navigator* gInstance = nullptr;
constexpr char kKindProperty[] = "zelvariPageKind";
constexpr int kFadeMs = 300;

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

DialogOverlay::DialogOverlay(QWidget* content, QWidget* host)
    : QWidget(host), content_(content), card_(new QWidget(this)) {
    setObjectName(QStringLiteral("dialogScrim"));
    setFocusPolicy(Qt::StrongFocus);
    card_->setObjectName(QStringLiteral("dialogCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(content_);
    addShadow(card_, 24);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->addWidget(card_, 0, 0, Qt::AlignCenter);
}

void DialogOverlay::dismiss() {
    if (closing_) return;
    closing_ = true;
    hide();
    emit closed();
    deleteLater();
}

void DialogOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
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
    QWidget::keyPressEvent(event);
}

// ---- Navigator ----

Navigator::Navigator(QWidget* host) : QObject(host), host_(host), snacks_(new SnackQueue(host)) {
    gInstance = this;
    host_->installEventFilter(this);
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
    auto* overlay = new DialogOverlay(content, host_);
    dialogs_.append(overlay);
    overlay->setGeometry(host_->rect());
    overlay->show();
    overlay->raise();
    if (snacks_->current()) snacks_->current()->raise();
    content->setFocus();
    if (!content->hasFocus()) overlay->setFocus();
    return overlay;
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

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) layoutHost();
    return QObject::eventFilter(watched, event);
}

void Navigator::layoutHost() {
    if (page_) page_->setGeometry(host_->rect());
    for (const auto& d : dialogs_)
        if (d) d->setGeometry(host_->rect());
    snacks_->place();
}
