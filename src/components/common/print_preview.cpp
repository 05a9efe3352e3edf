#include "components/common/print_preview.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPromise>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <array>
#include <memory>

#include "components/common/icons.h"
#include "components/common/navigation.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "functions/print/page_renderer.h"
#include "functions/print/print_pdf.h"
#include "models/db.h"
#include "print_dialog_paper.h"

namespace {

constexpr double kWidthShare = 0.3;  // of the window's width: the panel's starting width
constexpr int kWindowMargin = 80;    // the panel grows up to the window's width less this
constexpr int kPagePadding = 12;
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.2;  // logical pixels per point
constexpr double kMaxZoom = 3.0;
const QString kUnableToDisplay = QStringLiteral("Unable to display the document");

// The page formats offered, in the selector's order.
struct FormatChoice {
    const char* name;
    PageFormat (*format)();
};
constexpr std::array<FormatChoice, 2> kFormats{
    {{"A4", &PageFormat::a4}, {"Letter", &PageFormat::letter}}};

QToolButton* actionButton(const QString& icon, const QString& name, const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(iconOf(icon, theme::primary));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* textButton(const QString& text, const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// ---- DocumentPreview ----

DocumentPreview::DocumentPreview(DocumentBuilder builder, QWidget* parent)
    : QWidget(parent),
      builder_(std::move(builder)),
      renderWatcher_(new QFutureWatcher<RenderedPage>(this)) {
    setObjectName(QStringLiteral("documentPreview"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#previewPages, #previewPages > QWidget > QWidget"
                       " { background: #9E9E9E; }"
                       "#previewActions, #previewZoomBar { background: white; }"));

    // Pages, one below the other.
    auto* pages = new QWidget;
    pagesLayout_ = new QVBoxLayout(pages);
    pagesLayout_->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    pagesLayout_->setSpacing(kPagePadding);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("previewMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("color: white;"));
    message_->hide();
    pagesLayout_->addWidget(message_, 1);
    pagesLayout_->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("previewPages"));
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidget(pages);
    scroll_->setAccessibleName(QStringLiteral("Document pages"));
    scroll_->setFocusPolicy(Qt::StrongFocus);
    // Ctrl + wheel zooms instead of scrolling.
    scroll_->viewport()->installEventFilter(this);
    // The pages hold the keyboard when the dialog opens: arrows and page up/down scroll them.
    setFocusProxy(scroll_);

    // The zoom bar.
    auto* zoomBar = new QWidget;
    zoomBar->setObjectName(QStringLiteral("previewZoomBar"));
    zoomBar->setAttribute(Qt::WA_StyledBackground);
    auto* zoomRow = new QHBoxLayout(zoomBar);
    zoomRow->setContentsMargins(8, 4, 8, 0);
    zoomRow->setSpacing(4);
    // Which page is in view, of how many: "Page 2 of 5".
    pageNumber_ = new QLabel;
    pageNumber_->setObjectName(QStringLiteral("previewPageNumber"));
    zoomRow->addWidget(pageNumber_);
    zoomRow->addStretch(1);
    auto* zoomOutButton = actionButton(QStringLiteral("zoom_out"), QStringLiteral("Zoom out"),
                                       QStringLiteral("previewZoomOut"));
    connect(zoomOutButton, &QToolButton::clicked, this, &DocumentPreview::zoomOut);
    zoomRow->addWidget(zoomOutButton);
    zoomLevel_ = new QLabel;
    zoomLevel_->setObjectName(QStringLiteral("previewZoomLevel"));
    zoomLevel_->setAccessibleName(QStringLiteral("Zoom level"));
    zoomLevel_->setMinimumWidth(
        QFontMetrics(zoomLevel_->font()).horizontalAdvance(QStringLiteral("0000 %")));
    zoomLevel_->setAlignment(Qt::AlignCenter);
    zoomRow->addWidget(zoomLevel_);
    auto* zoomInButton = actionButton(QStringLiteral("zoom_in"), QStringLiteral("Zoom in"),
                                      QStringLiteral("previewZoomIn"));
    connect(zoomInButton, &QToolButton::clicked, this, &DocumentPreview::zoomIn);
    zoomRow->addWidget(zoomInButton);
    auto* fitWidthButton =
        textButton(QStringLiteral("Fit width"), QStringLiteral("previewFitWidth"));
    connect(fitWidthButton, &QToolButton::clicked, this, &DocumentPreview::fitWidth);
    zoomRow->addWidget(fitWidthButton);
    auto* wholePageButton =
        textButton(QStringLiteral("Whole page"), QStringLiteral("previewWholePage"));
    connect(wholePageButton, &QToolButton::clicked, this, &DocumentPreview::wholePage);
    zoomRow->addWidget(wholePageButton);
    zoomRow->addStretch(1);

    // Ctrl + plus (also Ctrl + = where plus needs Shift) and Ctrl + minus, anywhere in the
    // preview.
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &DocumentPreview::zoomIn);
    }
    auto* zoomOutKeys = new QShortcut(QKeySequence(QKeySequence::ZoomOut), this);
    zoomOutKeys->setContext(Qt::WidgetWithChildrenShortcut);
    connect(zoomOutKeys, &QShortcut::activated, this, &DocumentPreview::zoomOut);
    // Page up and page down scroll the pages wherever the focus is in the preview.
    for (const auto& [key, action] :
         {std::pair{Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
          std::pair{Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, action = action] { scroll_->verticalScrollBar()->triggerAction(action); });
    }

    // The action bar, in its fixed order.
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("previewActions"));
    actions->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(actions);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(4);
    bar->addStretch(1);
    if (canPrint()) {
        printButton_ = actionButton(QStringLiteral("print"), QStringLiteral("Print"),
                                    QStringLiteral("previewPrint"));
        connect(printButton_, &QToolButton::clicked, this, &DocumentPreview::print);
        bar->addWidget(printButton_);
    }
    auto* shareButton = actionButton(QStringLiteral("share"), QStringLiteral("Share"),
                                     QStringLiteral("previewShare"));
    connect(shareButton, &QToolButton::clicked, this, &DocumentPreview::share);
    bar->addWidget(shareButton);

    format_ = new QComboBox;
    format_->setObjectName(QStringLiteral("previewFormat"));
    format_->setAccessibleName(QStringLiteral("Page format"));
    format_->setToolTip(QStringLiteral("Page format"));
    for (const FormatChoice& choice : kFormats) format_->addItem(QString::fromLatin1(choice.name));
    connect(format_, &QComboBox::currentIndexChanged, this, &DocumentPreview::rebuild);
    // The label in sight before the drop-down, its buddy: a screen reader announces the drop-down
    // with it ("Page format, A4"), and Alt+F reaches it.
    formatLabel_ = new QLabel(QStringLiteral("Page &format"));
    formatLabel_->setObjectName(QStringLiteral("previewFormatLabel"));
    formatLabel_->setAccessibleName(QStringLiteral("Page format"));
    formatLabel_->setBuddy(format_);
    bar->addSpacing(8);
    bar->addWidget(formatLabel_);
    bar->addWidget(format_);

    landscape_ = actionButton(QStringLiteral("rotate_90_degrees_ccw"), QStringLiteral("Landscape"),
                              QStringLiteral("previewLandscape"));
    landscape_->setCheckable(true);
    connect(landscape_, &QToolButton::toggled, this, &DocumentPreview::rebuild);
    bar->addWidget(landscape_);
    bar->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(zoomBar);
    layout->addWidget(actions);

    connect(renderWatcher_, &QFutureWatcher<RenderedPage>::resultReadyAt, this,
            &DocumentPreview::takeRendered);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DocumentPreview::showPageNumber);

    if (parent) followWindow();
    rebuild();
}

DocumentPreview::~DocumentPreview() {
    if (window_) window_->removeEventFilter(this);
    // A drawing still running finishes on its own copy of the bytes; its result is dropped.
    renderWatcher_->future().cancel();
}

bool DocumentPreview::canPrint() { return !QPrinterInfo::availablePrinters().isEmpty(); }

PageFormat DocumentPreview::pageFormat() const {
    if (fixedFormat_) return *fixedFormat_;
    const PageFormat chosen = kFormats[std::max(0, format_->currentIndex())].format();
    return landscape_->isChecked() ? chosen.landscape() : chosen;
}

int DocumentPreview::pageCount() const { return int(pages_.size()); }

QString DocumentPreview::message() const {
    return message_->isHidden() ? QString() : message_->text();
}

void DocumentPreview::rebuild() {
    showDocument(builder_ ? builder_(pageFormat()) : Document{{}, kUnableToDisplay});
    emit rebuilt();
}

void DocumentPreview::showDocument(const Document& document) {
    qDeleteAll(pages_);
    pages_.clear();
    ++generation_;
    pendingPages_ = 0;
    message_->hide();
    renderer_.reset();
    shown_ = document;
    if (!document.ok()) {
        showText(document.error);
        return;
    }
    renderer_ = print::PageRenderer::open(document.pdf);
    if (!renderer_) {
        showText(kUnableToDisplay);
        return;
    }
    for (int i = 0; i < renderer_->pageCount(); ++i) {
        if (renderer_->pagePointSize(i).isEmpty()) {
            showText(kUnableToDisplay);
            return;
        }
        auto* page = new QLabel;
        page->setObjectName(QStringLiteral("previewPage"));
        page->setAlignment(Qt::AlignCenter);
        page->setScaledContents(true);
        page->setAccessibleName(QStringLiteral("Page %1").arg(i + 1));
        pagesLayout_->insertWidget(pagesLayout_->count() - 1, page, 0, Qt::AlignHCenter);
        pages_.append(page);
    }
    renderedSize_ = QSize();
    applyZoom();
}

void DocumentPreview::showText(const QString& text) {
    qDeleteAll(pages_);
    pages_.clear();
    showPageNumber();
    ++generation_;
    pendingPages_ = 0;
    message_->setText(text);
    message_->show();
    QAccessibleEvent alert(message_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// ---- Zoom ----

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
    return window_ ? qRound(kWidthShare * window_->width()) : width();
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

// ---- Drawing the pages ----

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
        showText(kUnableToDisplay);
        return;
    }
    QImage image = page.image;
    image.setDevicePixelRatio(devicePixelRatioF());
    pages_[page.index]->setPixmap(QPixmap::fromImage(image));
    if (--pendingPages_ == 0) emit pagesRendered();
}

QSize DocumentPreview::sizeHint() const {
    // As tall as the dialog allows: the dialog bounds this by the window.
    return {width(), window_ ? window_->height() : 600};
}

void DocumentPreview::followWindow() {
    QWidget* top = window();
    if (top == this || top == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = top;
    window_->installEventFilter(this);
    setFixedWidth(startingPanel());
    applyZoom();
}

void DocumentPreview::showEvent(QShowEvent* event) {
    followWindow();
    QWidget::showEvent(event);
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

// ---- Print and share ----

namespace {

// The paper of a page format, in its portrait form.
QPageSize paperOf(const PageFormat& format) {
    return QPageSize(
        QSizeF(std::min(format.width, format.height), std::max(format.width, format.height)),
        QPageSize::Point);
}

bool isWide(const PageFormat& format) { return format.width > format.height; }

// Whether a printer's page is the paper and orientation of `format`.
bool isSheetOf(const QPageLayout& page, const PageFormat& format) {
    return page.pageSize().isEquivalentTo(paperOf(format)) &&
           (page.orientation() == QPageLayout::Landscape) == isWide(format);
}

// The page format of a printer's page: A4 and Letter as the preview offers them, any other paper
// at its own size (the documents keep their own margins), turned for landscape.
PageFormat formatOf(const QPageLayout& page) {
    PageFormat format;
    if (page.pageSize().isEquivalentTo(paperOf(PageFormat::a4()))) {
        format = PageFormat::a4();
    } else if (page.pageSize().isEquivalentTo(paperOf(PageFormat::letter()))) {
        format = PageFormat::letter();
    } else {
        const QSizeF points = page.pageSize().size(QPageSize::Point);
        format.width = std::min(points.width(), points.height());
        format.height = std::max(points.width(), points.height());
    }
    return page.orientation() == QPageLayout::Landscape ? format.landscape() : format;
}

// Sets the printer to the paper and orientation of `format`, with no margins of its own.
void setSheet(QPrinter& printer, const PageFormat& format) {
    printer.setPageLayout(
        QPageLayout(paperOf(format),
                    isWide(format) ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    // After the layout, which would set the mode back: the documents keep their own margins.
    printer.setFullPage(true);
}

}  // namespace

void DocumentPreview::preparePrinter(QPrinter& printer) const {
    printer.setDocName(shown_.name.isEmpty() ? QStringLiteral("Document") : shown_.name);
    printer.setCreator(QStringLiteral("Zelvari Software"));
    setSheet(printer, pageFormat());
}

void DocumentPreview::print() {
    if (handingOver()) return;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    QPrintDialog dialog(&printer, this);
    // The dialog opens on the preview's paper, also for a CUPS printer, whose own default Qt
    // would show.
    const PrintDialogPaper paper(dialog, printer.pageLayout());
    if (dialog.exec() != QDialog::Accepted) return;
    paper.settle(printer);
    printTo(printer);
}

bool DocumentPreview::handingOver() const { return submission_ && submission_->running(); }

bool DocumentPreview::printTo(QPrinter& printer) {
    if (handingOver()) return false;
    // The format the printer's page asks for: another paper or orientation chosen in the print
    // dialog lays the document out again for it, unless the document keeps its own format (the
    // printer is then set back to that).
    const PageFormat shownFormat = pageFormat();
    const bool laidOutAgain = !fixedFormat_ && !isSheetOf(printer.pageLayout(), shownFormat);
    const PageFormat format = laidOutAgain ? formatOf(printer.pageLayout()) : shownFormat;
    if (fixedFormat_ && !isSheetOf(printer.pageLayout(), shownFormat))
        setSheet(printer, shownFormat);
    // The pages on show, as the file holds them: the printer gets the preview's own PDF, or the
    // paper's own when the preview shows guides; for another format, the same builder's.
    const Document paper = paperBuilder_  ? paperBuilder_(format)
                           : laidOutAgain ? builder_(format)
                                          : shown_;
    if (!paper.ok() || paper.pdf.isEmpty()) {
        snack(paper.ok() ? QStringLiteral("Unable to print the document")
                         : QStringLiteral("Unable to print the document: %1").arg(paper.error),
              theme::failure);
        return false;
    }
    print::PrintOutcome outcome;
    QString destination = printer.printerName();
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // A PDF printer is a file: it gets the document's bytes.
        destination = QFileInfo(printer.outputFileName()).fileName();
        QSaveFile file(printer.outputFileName());
        if (file.open(QIODevice::WriteOnly) && file.write(paper.pdf) == paper.pdf.size() &&
            file.commit()) {
            outcome.pages = paper.pages;
        } else {
            outcome.error = file.errorString();
        }
    } else if (print::cupsAvailable()) {
        print::PrintJob job;
        job.printer = printer.printerName();
        job.name = printer.docName();
        // The paper the pages were laid out for, by the name the printer's page gives it when
        // that was chosen in the dialog (a queue's own paper names).
        job.media = (laidOutAgain ? printer.pageLayout().pageSize() : paperOf(format)).key();
        job.copies = printer.copyCount();
        if (printer.printRange() == QPrinter::PageRange) {
            job.firstPage = printer.fromPage();
            job.lastPage = printer.toPage();
        }
        // In the background: lp may wait on a scheduler across the network. The job lives on
        // its own, so that closing the preview does not stop a job half handed over.
        submission_ =
            new print::CupsSubmission(paper.pdf, paper.pages, job, QCoreApplication::instance());
        connect(submission_, &print::CupsSubmission::finished, submission_, &QObject::deleteLater);
        // Kept by the application, not by the preview, so that it runs after a close too.
        connect(submission_, &print::CupsSubmission::finished, QCoreApplication::instance(),
                [action = printedAction_](const print::PrintOutcome& done) {
                    if (done.ok() && action) action();
                });
        connect(submission_, &print::CupsSubmission::finished, this,
                [this, destination](const print::PrintOutcome& done) {
                    if (printButton_) printButton_->setEnabled(true);
                    reportPrinted(destination, done);
                });
        if (printButton_) printButton_->setEnabled(false);
        submission_->start();
        return true;
    } else {
        const bool range = printer.printRange() == QPrinter::PageRange;
        outcome = print::printPdf(paper.pdf, printer, range ? printer.fromPage() : 0,
                                  range ? printer.toPage() : 0);
    }
    if (outcome.ok() && printedAction_) printedAction_();
    return reportPrinted(destination, outcome);
}

bool DocumentPreview::reportPrinted(const QString& destination,
                                    const print::PrintOutcome& outcome) {
    if (!outcome.ok()) {
        snack(QStringLiteral("Unable to print the document: %1").arg(outcome.error),
              theme::failure);
        return false;
    }
    snack(QStringLiteral("Sent to %1: %2 %3")
              .arg(destination)
              .arg(outcome.pages)
              .arg(outcome.pages == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
    emit printed();
    return true;
}

void DocumentPreview::keepDocumentsFormat(const PageFormat& format) {
    fixedFormat_ = format;
    formatLabel_->hide();
    format_->hide();
    landscape_->hide();
}

void DocumentPreview::setPaperBuilder(DocumentBuilder builder) {
    paperBuilder_ = std::move(builder);
}

void DocumentPreview::setPrintedAction(std::function<void()> action) {
    printedAction_ = std::move(action);
}

void DocumentPreview::share() {
    const Document document = (paperBuilder_ ? paperBuilder_ : builder_)(pageFormat());
    if (!document.ok()) {
        showDocument(document);
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Share"), QDir(folder).filePath(QStringLiteral("document.pdf")),
        QStringLiteral("PDF document (*.pdf)"));
    if (path.isEmpty()) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.pdf) != document.pdf.size() ||
        !file.commit()) {
        snack(QStringLiteral("Could not save %1: %2")
                  .arg(QDir::toNativeSeparators(path), file.errorString()),
              theme::failure);
    }
}

// ---- The two dialogs ----

namespace {

// The builder a kind chooses: "result" the result document of the subject's program id, any
// other kind the participant list of the subject's program (read from the program box when the
// subject is an id: the builder then fails like any builder missing its record).
DocumentBuilder programDocument(const QString& kind, const PrintPreview::Subject& subject) {
    const auto* program = std::get_if<ProgramObj>(&subject);
    const QString id = program ? program->id : std::get<QString>(subject);
    if (kind == QLatin1String("result"))
        return [id](const PageFormat& format) { return generateResultPrint(format, id); };
    if (program)
        return [program = *program](const PageFormat& format) {
            return generateParticipantPrint(format, program);
        };
    return [id](const PageFormat& format) {
        const auto found =
            DB::program ? readRecord<ProgramObj>(*DB::program, id.toStdString()) : std::nullopt;
        if (!found)
            return Document{{}, QStringLiteral("Program %1 is not in the program box").arg(id)};
        return generateParticipantPrint(format, *found);
    };
}

}  // namespace

PrintPreview::PrintPreview(const QString& kind, Subject subject, QWidget* parent)
    : PrintPreview(kind, subject, programDocument(kind, subject), parent) {}

TeamPrintPreview::TeamPrintPreview(const QString& sectionFilter,
                                   std::shared_ptr<const Standings> standings, QWidget* parent)
    : TeamPrintPreview(
          sectionFilter, standings,
          [standings, sectionFilter](const PageFormat& format) {
              return generateTeamScorePrint(format, standings ? *standings : Standings{},
                                            sectionFilter);
          },
          parent) {}

DialogOverlay* showPrintPreview(const QString& kind, const QString& programId) {
    return showInDialog(new PrintPreview(kind, programId));
}

DialogOverlay* showPrintPreview(const QString& kind, const ProgramObj& program) {
    return showInDialog(new PrintPreview(kind, program));
}

DialogOverlay* showTeamsPrintPreview(const QString& sectionFilter,
                                     std::shared_ptr<const Standings> standings) {
    return showInDialog(new TeamPrintPreview(sectionFilter, std::move(standings)));
}

PrintPreview::PrintPreview(const QString& kind, Subject subject, DocumentBuilder builder,
                           QWidget* parent)
    : DocumentPreview(std::move(builder), parent), kind_(kind), subject_(std::move(subject)) {
    setObjectName(QStringLiteral("printPreview"));
}

TeamPrintPreview::TeamPrintPreview(const QString& sectionFilter,
                                   std::shared_ptr<const Standings> standings,
                                   DocumentBuilder builder, QWidget* parent)
    : DocumentPreview(std::move(builder), parent),
      sectionFilter_(sectionFilter),
      standings_(std::move(standings)) {
    setObjectName(QStringLiteral("teamPrintPreview"));
}
