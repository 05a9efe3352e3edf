#include "components/common/print_preview.h"

#include <QAccessible>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "components/common/icons.h"
#include "components/common/navigation.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "models/db.h"

namespace {

constexpr double kWidthShare = 0.3;  // of the window's width
constexpr int kPagePadding = 12;
const QString kUnableToDisplay = QStringLiteral("Unable to display the document");

// The page formats offered, in the selector's order.
struct FormatChoice {
    const char* name;
    PageFormat (*format)();
};
constexpr std::array<FormatChoice, 2> kFormats{
    {{"A4", &PageFormat::a4}, {"Letter", &PageFormat::letter}}};

// A page of `pdf` as an opaque image of `size` device pixels: the renderer leaves the paper
// transparent, so it is laid on white. Null when the page cannot be rendered.
QImage renderPage(QPdfDocument& pdf, int page, QSize size) {
    const QImage ink = pdf.render(page, size);
    if (ink.isNull()) return {};
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, ink);
    return paper;
}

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

}  // namespace

// ---- DocumentPreview ----

DocumentPreview::DocumentPreview(DocumentBuilder builder, QWidget* parent)
    : QWidget(parent),
      builder_(std::move(builder)),
      pdf_(new QPdfDocument(this)),
      bytes_(new QBuffer(this)) {
    setObjectName(QStringLiteral("documentPreview"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#previewPages, #previewPages > QWidget > QWidget"
                       " { background: #9E9E9E; }"
                       "#previewActions { background: white; }"));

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
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(pages);
    scroll_->setAccessibleName(QStringLiteral("Document pages"));

    // The action bar, in its fixed order.
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("previewActions"));
    actions->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(actions);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(4);
    bar->addStretch(1);
    if (canPrint()) {
        auto* printButton = actionButton(QStringLiteral("print"), QStringLiteral("Print"),
                                         QStringLiteral("previewPrint"));
        connect(printButton, &QToolButton::clicked, this, &DocumentPreview::print);
        bar->addWidget(printButton);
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
    layout->addWidget(actions);

    connect(pdf_, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Error) {
            showText(kUnableToDisplay);
        } else if (status == QPdfDocument::Status::Ready) {
            if (pdf_->pageCount() <= 0) {
                showText(kUnableToDisplay);
                return;
            }
            for (int i = 0; i < pdf_->pageCount(); ++i) {
                auto* page = new QLabel;
                page->setObjectName(QStringLiteral("previewPage"));
                page->setAlignment(Qt::AlignCenter);
                page->setAccessibleName(QStringLiteral("Page %1").arg(i + 1));
                pagesLayout_->insertWidget(pagesLayout_->count() - 1, page);
                pages_.append(page);
            }
            renderedWidth_ = 0;
            renderPages();
        }
    });

    if (parent) followWindow();
    rebuild();
}

DocumentPreview::~DocumentPreview() {
    if (window_) window_->removeEventFilter(this);
}

bool DocumentPreview::canPrint() { return !QPrinterInfo::availablePrinters().isEmpty(); }

PageFormat DocumentPreview::pageFormat() const {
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
    message_->hide();
    pdf_->close();
    bytes_->close();
    if (!document.ok()) {
        showText(document.error);
        return;
    }
    bytes_->setData(document.pdf);
    bytes_->open(QIODevice::ReadOnly);
    pdf_->load(bytes_);  // the pages follow from statusChanged
}

void DocumentPreview::showText(const QString& text) {
    qDeleteAll(pages_);
    pages_.clear();
    message_->setText(text);
    message_->show();
    QAccessibleEvent alert(message_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void DocumentPreview::renderPages() {
    const int width = scroll_->viewport()->width() - 2 * kPagePadding;
    if (pages_.isEmpty() || width <= 0 || width == renderedWidth_) return;
    renderedWidth_ = width;
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < pages_.size(); ++i) {
        const QSizeF points = pdf_->pagePointSize(i);
        if (points.isEmpty()) {
            showText(kUnableToDisplay);
            return;
        }
        const QSize pixels(qRound(width * dpr),
                           qRound(width * dpr * points.height() / points.width()));
        QImage page = renderPage(*pdf_, i, pixels);
        if (page.isNull()) {
            showText(kUnableToDisplay);
            return;
        }
        page.setDevicePixelRatio(dpr);
        pages_[i]->setPixmap(QPixmap::fromImage(page));
    }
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
    setFixedWidth(qRound(kWidthShare * window_->width()));
}

void DocumentPreview::showEvent(QShowEvent* event) {
    followWindow();
    QWidget::showEvent(event);
}

bool DocumentPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        setFixedWidth(qRound(kWidthShare * window_->width()));
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    renderPages();
}

void DocumentPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Document"));
    printer.setFullPage(true);  // the documents keep their own margins
    const PageFormat current = pageFormat();
    const bool wide = current.width > current.height;
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(std::min(current.width, current.height),
                                                       std::max(current.width, current.height)),
                                                QPageSize::Point),
                                      wide ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF()));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;

    // Laid out again for the paper the printer dialog settled on.
    const QSizeF paper = printer.pageLayout().fullRectPoints().size();
    PageFormat format = current;
    format.width = paper.width();
    format.height = paper.height();
    const Document document = builder_(format);
    if (!document.ok()) {
        showDocument(document);
        return;
    }
    QBuffer bytes;
    bytes.setData(document.pdf);
    bytes.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&bytes);  // a buffer is read at once: the status is final on return
    QPainter painter;
    if (pdf.status() != QPdfDocument::Status::Ready || !painter.begin(&printer)) {
        snack(QStringLiteral("Unable to print the document"), theme::failure);
        return;
    }
    for (int i = 0; i < pdf.pageCount(); ++i) {
        if (i > 0) printer.newPage();
        const QRect target = painter.viewport();
        const QImage page = renderPage(pdf, i, target.size());
        if (page.isNull()) {
            painter.end();
            snack(QStringLiteral("Unable to print the document"), theme::failure);
            return;
        }
        painter.drawImage(target, page);
    }
    painter.end();
}

void DocumentPreview::share() {
    const Document document = builder_(pageFormat());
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

DialogOverlay* showDialog(QWidget* content) {
    Navigator* nav = Navigator::instance();
    if (!nav) {
        delete content;
        return nullptr;
    }
    return nav->showDialog(content);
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
    return showDialog(new PrintPreview(kind, programId));
}

DialogOverlay* showPrintPreview(const QString& kind, const ProgramObj& program) {
    return showDialog(new PrintPreview(kind, program));
}

DialogOverlay* showTeamsPrintPreview(const QString& sectionFilter,
                                     std::shared_ptr<const Standings> standings) {
    return showDialog(new TeamPrintPreview(sectionFilter, std::move(standings)));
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
