#include "components/common/view_item.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"

namespace {
constexpr int kMargin = 20;          // inner margin on every side
constexpr int kSpacing = 12;         // between the title line and the body
constexpr double kWidthShare = 0.6;  // of the window's width
constexpr int kTitleSize = 22;
}  // namespace

ViewItem::ViewItem(QWidget* body, const QString& title, QWidget* parent, const QString& detail)
    : QWidget(parent), body_(body), title_(title) {
    setObjectName(QStringLiteral("viewItem"));
    const QString spoken = detail.isEmpty() ? title : title + QLatin1Char(' ') + detail;
    setAccessibleName(spoken);

    // Every widget is made with its parent: adding a parentless tree to a layout reparents it,
    // which restyles each widget again under the application stylesheet.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("viewItemHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* heading = new WrappedLabel(title, header);
    heading->setObjectName(QStringLiteral("viewItemTitle"));
    // Left also for a right-to-left name, as in the lists.
    heading->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    QFont f = heading->font();
    f.setPixelSize(kTitleSize);
    f.setWeight(QFont::Bold);
    heading->setFont(f);
    QPalette p = heading->palette();
    p.setColor(QPalette::WindowText, theme::primary);
    heading->setPalette(p);
    if (!detail.isEmpty()) setTitleWithDetail(heading, title, detail);
    heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(heading, 1, Qt::AlignTop);

    auto* close = new QPushButton(QStringLiteral("Close"), header);
    close->setObjectName(QStringLiteral("viewItemClose"));
    // Its dark red on light red, with a ring when it has the keyboard focus, is in the
    // application's stylesheet (#viewItemClose): a stylesheet of its own would be parsed again
    // for every dialog opened.
    close->setCursor(Qt::PointingHandCursor);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { Navigator::closeDialogOf(this); });
    row->addWidget(close, 0, Qt::AlignTop);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("viewItemScroll"));
    scroll_->setAccessibleName(spoken);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    if (body_) {
        // Made in its dialog, the body is laid out at once at the width it will have: the
        // scroll area otherwise sizes it first to its preferred size and then to the width of a
        // scroll area not yet placed (and narrowed by a scroll bar), laying out every wrapped
        // text at widths never shown. As tall as the overlay, it needs no scroll bar unless the
        // dialog will.
        if (const QWidget* ref = reference()) {
            const int inner = std::max(0, widthIn(ref) - 2 * kMargin);
            scroll_->resize(inner, ref->height());
            // Hidden, the scroll area places its viewport only once shown: size it too.
            scroll_->viewport()->resize(scroll_->size());
            body_->resize(inner, body_->height());
        }
        scroll_->setWidget(body_);
        body_->setAutoFillBackground(false);  // setWidget() turns it on: keep the card's white
        body_->installEventFilter(this);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);
    column->addWidget(header);
    column->addWidget(scroll_, 1);
    header_ = header;
    // Made in its dialog, it takes its size now: laid out at a size not its own when it is
    // shown, the scroll area would show a scroll bar and lay out the body again without it.
    if (reference()) fit();
}

QWidget* ViewItem::reference() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<DialogOverlay*>(w)) return w;
    return nullptr;
}

int ViewItem::widthIn(const QWidget* ref) {
    // The room the overlay leaves around its card.
    const QMargins around = ref->layout() ? ref->layout()->contentsMargins() : QMargins();
    const int maxWidth = std::max(0, ref->width() - around.left() - around.right());
    return std::min(maxWidth, int(std::lround(ref->width() * kWidthShare)));
}

void ViewItem::fit() {
    QWidget* ref = reference();
    if (!ref) return;
    if (ref != watched_) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = ref;
        ref->installEventFilter(this);
    }
    const QMargins around = ref->layout() ? ref->layout()->contentsMargins() : QMargins();
    const int maxHeight = std::max(0, ref->height() - around.top() - around.bottom());
    const int width = widthIn(ref);

    const int inner = std::max(0, width - 2 * kMargin);
    const int headerHeight = header_->hasHeightForWidth() ? header_->heightForWidth(inner)
                                                          : header_->sizeHint().height();
    int bodyHeight = 0;
    if (body_) {
        bodyHeight = body_->hasHeightForWidth() ? body_->heightForWidth(inner) : -1;
        if (bodyHeight < 0) bodyHeight = body_->sizeHint().height();
    }
    const int natural = 2 * kMargin + headerHeight + (body_ ? kSpacing + bodyHeight : 0);
    setFixedSize(width, std::min(natural, maxHeight));
    fittedTo_ = ref->size();
}

bool ViewItem::fitted() const {
    const QWidget* ref = reference();
    return ref && ref == watched_ && ref->size() == fittedTo_;
}

void ViewItem::showEvent(QShowEvent* event) {
    // Made in its dialog, it has fitted itself already, and its body asks again whenever its
    // content changes.
    if (!fitted()) fit();
    QWidget::showEvent(event);
}

bool ViewItem::eventFilter(QObject* watched, QEvent* event) {
    // The overlay's resize that is only delivered when it is shown changes nothing.
    if ((watched == watched_ && event->type() == QEvent::Resize && !fitted()) ||
        (watched == body_ && event->type() == QEvent::LayoutRequest))
        fit();
    return QWidget::eventFilter(watched, event);
}

DialogOverlay* viewItem(QWidget* body, const QString& title, const QString& detail) {
    Navigator* nav = Navigator::instance();
    if (!nav) {
        delete body;
        return nullptr;
    }
    // The navigator keeps the keyboard in the dialog and gives it back to the opener on closing.
    // The dialog is made in its card, so that it is styled once.
    return nav->buildDialog([&](QWidget* card) { return new ViewItem(body, title, card, detail); });
}
