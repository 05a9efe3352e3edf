// The preview's pages on screen: the zoom, the drawing of each page on a worker through a page
// renderer of its own, and the page in view.

#include <QLabel>
#include <QLayout>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QWheelEvent>
#include <algorithm>

#include "components/common/document_preview.h"
#include "functions/print/page_renderer.h"
#include "preview_parts.h"

namespace {

constexpr int kPagePadding = preview::kPagePadding;
constexpr double kWidthShare = 0.3;  // of the window's width: the panel's starting width
constexpr int kWindowMargin = 80;    // the panel grows up to the window's width less this
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.2;  // logical pixels per point
constexpr double kMaxZoom = 3.0;

}  // namespace

void DocumentPreview::zoomIn() { setZoom(ZoomMode::Free, scale_ * kZoomStep); }

void DocumentPreview::zoomOut() { setZoom(ZoomMode::Free, scale_ / kZoomStep); }

void DocumentPreview::fitWidth() { setZoom(ZoomMode::FitWidth); }

void DocumentPreview::wholePage() { setZoom(ZoomMode::WholePage); }

void DocumentPreview::setZoom(ZoomMode mode, double scale) {
    if (pages_.isEmpty()) return;
    mode_ = mode;
    chosenScale_ = scale;
    applyZoom();
}

// What the panel adds to a page's width: the page's padding, the scroll bar and the frame.
int DocumentPreview::chromeWidth() const {
    return 2 * kPagePadding + scroll_->verticalScrollBar()->sizeHint().width() +
           2 * scroll_->frameWidth();
}

int DocumentPreview::startingPanel() const {
    // Never narrower than its bars need, so that their words show whole in a small window.
    const int bars = layout() ? layout()->minimumSize().width() : 0;
    return std::max(bars, window_ ? qRound(kWidthShare * window_->width()) : width());
}

int DocumentPreview::widestPanel() const {
    return std::max(startingPanel(), window_ ? window_->width() - kWindowMargin : width());
}

double DocumentPreview::scaleFor(ZoomMode mode) const {
    const QSizeF page = renderer_->pagePointSize(0);
    if (page.isEmpty()) return 1;
    switch (mode) {
        case ZoomMode::Opening:
            // The page as wide as the panel may grow, and never larger than on paper.
            return std::min((widestPanel() - chromeWidth()) / page.width(), logicalDpiX() / 72.0);
        case ZoomMode::FitWidth:
            return (widestPanel() - chromeWidth()) / page.width();
        case ZoomMode::WholePage: {
            const int high = scroll_->viewport()->height() - 2 * kPagePadding;
            return std::min((widestPanel() - chromeWidth()) / page.width(), high / page.height());
        }
        case ZoomMode::Free:
            break;
    }
    return chosenScale_;
}

void DocumentPreview::applyZoom() {
    if (pages_.isEmpty()) return;
    scale_ = std::clamp(scaleFor(mode_), kMinZoom, kMaxZoom);
    // The panel is as wide as the page needs, from its starting width to the widest it may be.
    const QSizeF first = renderer_->pagePointSize(0);
    const int needed = qRound(first.width() * scale_) + chromeWidth();
    setFixedWidth(std::clamp(needed, startingPanel(), widestPanel()));
    updateGeometry();
    for (int i = 0; i < pages_.size(); ++i) {
        const QSizeF points = renderer_->pagePointSize(i);
        pages_[i]->setFixedSize(qRound(points.width() * scale_), qRound(points.height() * scale_));
    }
    // The level as a share of the page's real size on this screen.
    const double actual = logicalDpiX() / 72.0;
    zoomLevel_->setText(QStringLiteral("%1 %").arg(qRound(100 * scale_ / actual)));
    renderPages();
    showPageNumber();
}

int DocumentPreview::pageInView() const {
    if (pages_.isEmpty()) return 0;
    // The last page whose top has come above the first third of the view.
    const int line = scroll_->verticalScrollBar()->value() + scroll_->viewport()->height() / 3;
    // Where each page lies follows from the sizes the zoom gave them, so that the number is
    // right before the layout has placed new pages.
    int shown = 0;
    int top = kPagePadding;
    for (int i = 0; i < pages_.size(); ++i) {
        if (top <= line) shown = i;
        top += pages_[i]->minimumHeight() + kPagePadding;
    }
    return shown + 1;
}

void DocumentPreview::showPageNumber() {
    const QString text = pages_.isEmpty()
                             ? QString()
                             : QStringLiteral("Page %1 of %2").arg(pageInView()).arg(pages_.size());
    pageNumber_->setText(text);
    pageNumber_->setAccessibleName(text);
}

void DocumentPreview::renderPages() {
    if (pages_.isEmpty()) return;
    const qreal dpr = devicePixelRatioF();
    QList<QSize> sizes;
    for (int i = 0; i < pages_.size(); ++i) sizes.append(pages_[i]->size() * dpr);
    if (sizes.first() == renderedSize_) return;
    renderedSize_ = sizes.first();

    renderWatcher_->future().cancel();
    const int generation = ++generation_;
    pendingPages_ = int(pages_.size());
    auto promise = std::make_shared<QPromise<RenderedPage>>();
    renderWatcher_->setFuture(promise->future());
    promise->start();
    // Drawing a page at a large zoom takes longer than a frame, so it is done on a worker from a
    // copy of the bytes with a document of its own; the results come back to this thread
    // through the watcher, page by page.
    QThreadPool::globalInstance()->start([promise, bytes = shown_.pdf, sizes, generation] {
        const std::unique_ptr<print::PageRenderer> pdf = print::PageRenderer::open(bytes);
        for (int i = 0; i < sizes.size() && !promise->isCanceled(); ++i) {
            promise->addResult(
                RenderedPage{generation, i, pdf ? pdf->render(i, sizes[i]) : QImage()}, i);
        }
        promise->finish();
    });
}

void DocumentPreview::takeRendered(int index) {
    const RenderedPage page = renderWatcher_->resultAt(index);
    if (page.generation != generation_ || page.index >= pages_.size()) return;
    if (page.image.isNull()) {
        showText(QStringLiteral("Unable to display the document"));
        return;
    }
    QImage image = page.image;
    image.setDevicePixelRatio(devicePixelRatioF());
    pages_[page.index]->setPixmap(QPixmap::fromImage(image));
    if (--pendingPages_ == 0) emit pagesRendered();
}

bool DocumentPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        if (pages_.isEmpty()) {
            setFixedWidth(startingPanel());
            updateGeometry();
        } else {
            applyZoom();
        }
    } else if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int turn = wheel->angleDelta().y();
            if (turn > 0) zoomIn();
            if (turn < 0) zoomOut();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The whole page follows the panel's height.
    if (mode_ == ZoomMode::WholePage) applyZoom();
}
