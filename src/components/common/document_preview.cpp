// The preview panel: its parts, and building and showing the document. The pages on screen are in
// preview_pages.cpp, the way to paper and file in preview_printing.cpp.

#include "components/common/document_preview.h"

#include <QAccessible>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <array>

#include "components/common/icons.h"
#include "components/common/navigation.h"
#include "components/common/notice.h"
#include "components/common/theme.h"
#include "functions/print/page_renderer.h"
#include "preview_parts.h"

namespace {

constexpr int kPagePadding = preview::kPagePadding;
const QString kUnableToDisplay = QStringLiteral("Unable to display the document");
const QString kPreparing = QStringLiteral("Preparing the document\u2026");

// The page formats offered, in the selector's order.
struct FormatChoice {
    const char* name;
    PageFormat (*format)();
};
// The position in this table is also the index in the drop-down, which pageFormat() uses to look
// the format up again.
constexpr std::array<FormatChoice, 2> kFormats{
    {{"A4", &PageFormat::a4}, {"Letter", &PageFormat::letter}}};

// A flat button of the zoom bar and the actions: an icon, with its text beside it when given.
QToolButton* barButton(const QString& icon, const QString& name, const QString& objectName,
                       bool withText = false) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    if (!icon.isEmpty()) button->setIcon(iconOf(icon, theme::primary));
    button->setIconSize(QSize(24, 24));
    // A button without an icon shows its name, or it would be blank. One with only an icon still
    // gives its name through the tool tip and to screen readers.
    if (withText || icon.isEmpty()) button->setText(name);
    button->setToolButtonStyle(icon.isEmpty() ? Qt::ToolButtonTextOnly
                               : withText     ? Qt::ToolButtonTextBesideIcon
                                              : Qt::ToolButtonIconOnly);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    // Tool buttons take the focus by Tab alone unless told otherwise; here a click gives it to
    // them as well.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Gives both kinds of source the same two-step form, and empties the source in doing so. A plain
// builder does all its work in the first step, and the writer just hands out the finished
// document. A source with neither builder yields an empty function, which rebuild() checks for.
StagedBuilder DocumentSource::staged() && {
    if (!plain_) return std::move(staged_);
    return [builder = std::move(plain_)](const PageFormat& format) -> DocumentWriter {
        return [document = builder(format)] { return document; };
    };
}

// The source is asked whether it is staged before staged() moves its builder out. Members are
// initialised in the order the class declares them, so staged_ has to be declared ahead of
// builder_.
DocumentPreview::DocumentPreview(DocumentSource source, QWidget* parent)
    : QWidget(parent),
      staged_(source.isStaged()),
      builder_(std::move(source).staged()),
      renderWatcher_(new QFutureWatcher<RenderedPage>(this)),
      buildWatcher_(new QFutureWatcher<Document>(this)) {
    setObjectName(QStringLiteral("documentPreview"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#previewPages, #previewPages > QWidget > QWidget"
                       " { background: #9E9E9E; }"
                       "#previewActions, #previewZoomBar { background: white; }"));

    notice_ = new Notice;
    notice_->setObjectName(QStringLiteral("previewNotice"));
    notice_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(notice_);
    layout->addWidget(makePages(), 1);
    layout->addWidget(makeZoomBar());
    layout->addWidget(makeActions());
    addShortcuts();

    connect(renderWatcher_, &QFutureWatcher<RenderedPage>::resultReadyAt, this,
            &DocumentPreview::takeRendered);
    connect(buildWatcher_, &QFutureWatcher<Document>::finished, this, [this] {
        // A future that was cancelled finishes too, but may hold no result to take.
        if (buildWatcher_->future().resultCount() == 0) return;
        // The building state ends before the document is shown and rebuilt() is emitted, so
        // whoever listens finds the panel ready.
        setBuilding(false);
        showDocument(buildWatcher_->result());
        emit rebuilt();
    });

    // Without a parent the preview is its own window and has none to follow yet; showEvent() sees
    // to it later.
    if (parent) followWindow();
    // Comes last because it uses the message, the buttons and the format controls made above.
    rebuild();
}

DocumentPreview::~DocumentPreview() {
    if (window_) window_->removeEventFilter(this);
    // A drawing or a build still running finishes on its own; its result is dropped.
    renderWatcher_->future().cancel();
    // The watcher is a child, deleted only after this body has run. With the connection cut, a
    // build that finishes in between cannot call into a panel half taken down.
    buildWatcher_->disconnect(this);
}

QWidget* DocumentPreview::makePages() {
    // Pages, one below the other, or a message in their place.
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
    // This stretch has to stay the last item: showDocument() inserts each page just before it. It
    // also keeps a short document at the top.
    pagesLayout_->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("previewPages"));
    // The widget inside is stretched to the viewport, which lets a narrow page be centred and a
    // message fill the space.
    scroll_->setWidgetResizable(true);
    // With the bar always there, the width left for the pages does not change when a document
    // becomes long enough to scroll.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidget(pages);
    scroll_->setAccessibleName(QStringLiteral("Document pages"));
    scroll_->setFocusPolicy(Qt::StrongFocus);
    // Ctrl + wheel zooms instead of scrolling.
    scroll_->viewport()->installEventFilter(this);
    // The pages hold the keyboard when the dialog opens: arrows and page up/down scroll them.
    setFocusProxy(scroll_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DocumentPreview::showPageNumber);
    return scroll_;
}

QWidget* DocumentPreview::makeZoomBar() {
    auto* zoomBar = new QWidget;
    zoomBar->setObjectName(QStringLiteral("previewZoomBar"));
    zoomBar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(zoomBar);
    row->setContentsMargins(8, 4, 8, 0);
    row->setSpacing(4);
    // Which page is in view, of how many: "Page 2 of 5".
    pageNumber_ = new QLabel;
    pageNumber_->setObjectName(QStringLiteral("previewPageNumber"));
    row->addWidget(pageNumber_);
    row->addStretch(1);
    auto* zoomOut = barButton(QStringLiteral("zoom_out"), QStringLiteral("Zoom out"),
                              QStringLiteral("previewZoomOut"));
    connect(zoomOut, &QToolButton::clicked, this, &DocumentPreview::zoomOut);
    row->addWidget(zoomOut);
    zoomLevel_ = new QLabel;
    zoomLevel_->setObjectName(QStringLiteral("previewZoomLevel"));
    zoomLevel_->setAccessibleName(QStringLiteral("Zoom level"));
    // Room for the widest text expected, so the buttons on both sides stay put as the level goes
    // from two digits to three.
    zoomLevel_->setMinimumWidth(
        QFontMetrics(zoomLevel_->font()).horizontalAdvance(QStringLiteral("0000 %")));
    zoomLevel_->setAlignment(Qt::AlignCenter);
    row->addWidget(zoomLevel_);
    auto* zoomIn = barButton(QStringLiteral("zoom_in"), QStringLiteral("Zoom in"),
                             QStringLiteral("previewZoomIn"));
    connect(zoomIn, &QToolButton::clicked, this, &DocumentPreview::zoomIn);
    row->addWidget(zoomIn);
    auto* fitWidth = barButton({}, QStringLiteral("Fit width"), QStringLiteral("previewFitWidth"));
    connect(fitWidth, &QToolButton::clicked, this, &DocumentPreview::fitWidth);
    row->addWidget(fitWidth);
    auto* wholePage =
        barButton({}, QStringLiteral("Whole page"), QStringLiteral("previewWholePage"));
    connect(wholePage, &QToolButton::clicked, this, &DocumentPreview::wholePage);
    row->addWidget(wholePage);
    row->addStretch(1);
    return zoomBar;
}

QWidget* DocumentPreview::makeActions() {
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("previewActions"));
    actions->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(actions);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(4);
    bar->addStretch(1);

    // Print stays in its place without a printer, saying why it cannot be used.
    printButton_ = barButton(QStringLiteral("print"), QStringLiteral("Print\u2026"),
                             QStringLiteral("previewPrint"), true);
    if (!canPrint()) {
        printButton_->setEnabled(false);
        printButton_->setToolTip(noPrinterText());
        printButton_->setAccessibleDescription(noPrinterText());
    }
    connect(printButton_, &QToolButton::clicked, this, &DocumentPreview::print);
    bar->addWidget(printButton_);
    saveButton_ = barButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Save as PDF\u2026"),
                            QStringLiteral("previewSave"), true);
    connect(saveButton_, &QToolButton::clicked, this, &DocumentPreview::save);
    bar->addWidget(saveButton_);

    format_ = new QComboBox;
    format_->setObjectName(QStringLiteral("previewFormat"));
    format_->setAccessibleName(QStringLiteral("Page format"));
    format_->setToolTip(QStringLiteral("Page format"));
    for (const FormatChoice& choice : kFormats) format_->addItem(QString::fromLatin1(choice.name));
    // Connected after the formats are added: the first one added changes the current index, and
    // would start a rebuild while the panel is still being put together.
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

    landscape_ = barButton(QStringLiteral("rotate_90_degrees_ccw"), QStringLiteral("Landscape"),
                           QStringLiteral("previewLandscape"));
    landscape_->setCheckable(true);
    connect(landscape_, &QToolButton::toggled, this, &DocumentPreview::rebuild);
    bar->addWidget(landscape_);

    auto* close = barButton(QStringLiteral("close"), QStringLiteral("Close"),
                            QStringLiteral("previewClose"), true);
    connect(close, &QToolButton::clicked, this, &DocumentPreview::closeDialog);
    bar->addSpacing(8);
    bar->addWidget(close);
    bar->addStretch(1);
    return actions;
}

void DocumentPreview::addShortcuts() {
    // Ctrl + plus (also Ctrl + = where plus needs Shift) and Ctrl + minus, anywhere in the
    // preview.
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)}) {
        auto* shortcut = new QShortcut(keys, this);
        // These keys work while the focus is in the preview or one of its children, and leave the
        // rest of the window alone.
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
        // The action is captured under a name of its own because C++17 does not let a lambda
        // capture a structured binding directly.
        connect(shortcut, &QShortcut::activated, this,
                [this, action = action] { scroll_->verticalScrollBar()->triggerAction(action); });
    }
}

bool DocumentPreview::canPrint() { return preview::printerInstalled(); }

QString DocumentPreview::noPrinterText() {
    return QStringLiteral("No printer is installed on this computer");
}

// A fixed format wins over the controls. Otherwise the drop-down's index picks the table entry,
// with -1, nothing selected, taken as the first; index 1 with landscape checked gives Letter
// turned on its side.
PageFormat DocumentPreview::pageFormat() const {
    if (fixedFormat_) return *fixedFormat_;
    const PageFormat chosen = kFormats[std::max(0, format_->currentIndex())].format();
    return landscape_->isChecked() ? chosen.landscape() : chosen;
}

int DocumentPreview::pageCount() const { return int(pages_.size()); }

// Asks whether the label was hidden itself, not whether it is visible, so the message is also
// reported while the preview is not on screen.
QString DocumentPreview::message() const {
    return message_->isHidden() ? QString() : message_->text();
}

QString DocumentPreview::notice() const {
    return notice_->isHidden() ? QString() : notice_->text();
}

// Runs at construction and at each change of format or orientation. The builder is called on this
// thread with the present format and returns a writer. A plain source's writer is called at once,
// a staged one's on the thread pool, and either way rebuilt() is emitted after the document is
// shown, an error included.
void DocumentPreview::rebuild() {
    if (!builder_) {
        showDocument(Document{{}, kUnableToDisplay});
        emit rebuilt();
        return;
    }
    // The boxes are read here, on their thread; the layout, however long its texts, elsewhere.
    DocumentWriter write = builder_(pageFormat());
    if (!staged_) {
        showDocument(write());
        emit rebuilt();
        return;
    }
    // From here until the build finishes, the former pages stay in view. The writer is moved into
    // the task, so the task itself uses no member of this panel and can outlast it.
    setBuilding(true);
    // A newer build replaces the future watched: the one it overtakes is never shown.
    buildWatcher_->setFuture(QtConcurrent::run([write = std::move(write)] { return write(); }));
}

void DocumentPreview::setBuilding(bool building) {
    building_ = building;
    // Both actions are off during a build, when the pages in view may still be those of the former
    // format. Print also needs a printer and no handing over in progress, so the end of a build
    // alone does not enable it.
    printButton_->setEnabled(!building && canPrint() && !handingOver());
    saveButton_->setEnabled(!building);
    // The message appears only when there are no pages to keep showing, as on the first build or
    // after an error.
    if (building && pages_.isEmpty()) {
        message_->setText(kPreparing);
        message_->show();
    }
}

// Takes down everything that belonged to the former document before looking at the new one, so
// each early return below leaves a message and no old pages. The order of checks is the document's
// own error, then whether its PDF opens, then the size of each page.
void DocumentPreview::showDocument(const Document& document) {
    qDeleteAll(pages_);
    pages_.clear();
    // Raised whenever the set of pages changes, so that work begun for an earlier set can be told
    // from work for this one.
    ++generation_;
    pendingPages_ = 0;
    message_->hide();
    renderer_.reset();
    shown_ = document;
    // A document that failed shows its error alone; an empty text hides any notice left from
    // before.
    showNotice(document.ok() ? document.notice : QString());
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
        // One page without a size turns down the whole document. If it is the third of five,
        // showText() deletes the two labels already made.
        if (renderer_->pagePointSize(i).isEmpty()) {
            showText(kUnableToDisplay);
            return;
        }
        auto* page = new QLabel;
        page->setObjectName(QStringLiteral("previewPage"));
        page->setAlignment(Qt::AlignCenter);
        page->setScaledContents(true);
        page->setAccessibleName(QStringLiteral("Page %1").arg(i + 1));
        // The layout starts with the message and the stretch, so the first page goes in at 1, the
        // second at 2, and so on, in reading order before the stretch.
        pagesLayout_->insertWidget(pagesLayout_->count() - 1, page, 0, Qt::AlignHCenter);
        pages_.append(page);
    }
    // An invalid size matches no real page, so nothing remembered from the last document holds
    // when applyZoom() runs.
    renderedSize_ = QSize();
    applyZoom();
}

void DocumentPreview::showText(const QString& text) {
    qDeleteAll(pages_);
    pages_.clear();
    // Called once the list is empty, so the page number is worked out without the deleted pages.
    showPageNumber();
    ++generation_;
    pendingPages_ = 0;
    message_->setText(text);
    message_->show();
    // The alert is sent after the text is set and shown, so a screen reader finds the new message
    // in place.
    QAccessibleEvent alert(message_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void DocumentPreview::showNotice(const QString& text) {
    if (text.isEmpty()) {
        notice_->hide();
        return;
    }
    // Has to be worked out before setText(), after which the texts would always be equal.
    const bool news = notice_->isHidden() || notice_->text() != text;
    notice_->setText(text);
    // Shown anew, it is read out as an alert; the same notice after a change of format is not.
    if (news) {
        // Showing a widget already in view does nothing, so it is hidden first to be shown anew.
        notice_->hide();
        notice_->show();
    }
}

// Closes the dialog that holds the preview; when the navigator closes none, the preview's window
// is closed instead.
void DocumentPreview::closeDialog() {
    if (!Navigator::closeDialogOf(this)) window()->close();
}

QSize DocumentPreview::sizeHint() const {
    // As tall as the window less a message bar's room above and below the centred dialog, so
    // that the bars it shows (a printing sent, a file saved, 8 s each) leave its actions in sight.
    constexpr int kBarRoom = 72;
    // In a window 900 high the preview asks for 900 - 144 = 756. Before it has a window to follow,
    // it asks for 600.
    return {width(), window_ ? window_->height() - 2 * kBarRoom : 600};
}

// Called at construction and at every show, as the preview may be put into another window in
// between. It does nothing while the preview is its own window or the window is the same;
// otherwise it moves the event filter over, so that just one window is watched.
void DocumentPreview::followWindow() {
    QWidget* top = window();
    if (top == this || top == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = top;
    window_->installEventFilter(this);
    setFixedWidth(startingPanel());
    // The panel's width has just changed, so the zoom is applied again.
    applyZoom();
}

void DocumentPreview::showEvent(QShowEvent* event) {
    followWindow();
    QWidget::showEvent(event);
}

// From now on pageFormat() returns this format and the controls for choosing one are gone. No
// rebuild is started here.
void DocumentPreview::keepDocumentsFormat(const PageFormat& format) {
    fixedFormat_ = format;
    formatLabel_->hide();
    format_->hide();
    landscape_->hide();
}

// Replaces any earlier paper builder and builds nothing; rebuild() goes on using builder_ for the
// pages on screen.
void DocumentPreview::setPaperBuilder(DocumentBuilder builder) {
    paperBuilder_ = std::move(builder);
}

void DocumentPreview::setPrintedAction(std::function<void()> action) {
    printedAction_ = std::move(action);
}
