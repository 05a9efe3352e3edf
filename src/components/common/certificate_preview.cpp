#include "components/common/certificate_preview.h"

#include <boxstore/error.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <future>
#include <memory>

#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "functions/print/certificates.h"
#include "models/db.h"

namespace {

// The layout's page as a page format, so that the printer is readied for it.
PageFormat formatOf(const CertificateLayout& layout) {
    const QSizeF page = certificatePageSize(layout);
    PageFormat format;
    format.width = page.width();
    format.height = page.height();
    return format;
}

}  // namespace

CertificatePreview::CertificatePreview(const QStringList& programIds, const QString& title,
                                       QWidget* parent)
    : QWidget(parent),
      programIds_(programIds),
      layout_(storedLayout(DB::certificateLayout).layout),
      list_(std::make_shared<CertificateList>()),
      title_(title),
      today_(QDate::currentDate()) {
    setObjectName(QStringLiteral("certificatePreview"));
    prepareCertificateDrawing();
    readList();
    startPaper();

    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("certificateCount"));
    count_->setWordWrap(true);
    problems_ = new QLabel;
    problems_->setObjectName(QStringLiteral("certificateProblems"));
    problems_->setWordWrap(true);
    problems_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::failure.name()));

    const auto list = list_;
    const CertificateLayout layout = layout_;
    const QDate today = today_;
    // The pages of the part of the run on show.
    preview_ = new DocumentPreview([this, list, layout, today, title](const PageFormat&) {
        const auto all = list->printable();
        const std::size_t from = std::min(all.size(), std::size_t(first_));
        const std::size_t to = std::min(all.size(), from + std::size_t(kPreviewedCertificates));
        const std::vector<const Certificate*> shown(all.begin() + std::ptrdiff_t(from),
                                                    all.begin() + std::ptrdiff_t(to));
        return generateCertificates(layout, shown, today, title, CertificateView::Preview);
    });
    preview_->keepDocumentsFormat(formatOf(layout));
    // Print and share wait for the worker, which has usually long finished by then.
    preview_->setPaperBuilder([this](const PageFormat&) { return paper_.get(); });
    keepPrintingOfRun();
    // The printing itself is kept by the action startPaper() gives the job; here the run is read
    // again, so that a second print is a reprint.
    connect(preview_, &DocumentPreview::printed, this, [this] {
        readList();
        startPaper();
    });

    // A long run shows a part at a time; the two buttons step through the parts.
    previous_ = textButton(QStringLiteral("Previous %1").arg(kPreviewedCertificates),
                           QStringLiteral("certificatesPrevious"));
    next_ = textButton(QStringLiteral("Next %1").arg(kPreviewedCertificates),
                       QStringLiteral("certificatesNext"));
    connect(previous_, &QPushButton::clicked, this,
            [this] { showFrom(first_ - kPreviewedCertificates); });
    connect(next_, &QPushButton::clicked, this,
            [this] { showFrom(first_ + kPreviewedCertificates); });
    showCount();
    problems_->setText(list_->problems.join(QLatin1Char('\n')));
    problems_->setAccessibleName(problems_->text());
    problems_->setVisible(!list_->problems.isEmpty());

    // The pages take the whole width the dialog gives (the preview grows to the window's width
    // less the dialog's margin); only the lines above them keep a margin of their own.
    for (QLabel* line : {count_, problems_}) line->setContentsMargins(12, 0, 12, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(6);
    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(0, 0, 12, 0);
    countRow->addWidget(count_, 1);
    countRow->addWidget(previous_);
    countRow->addWidget(next_);
    column->addLayout(countRow);
    column->addWidget(problems_);
    column->addWidget(preview_, 1);

    if (!list_->problems.isEmpty()) {
        QAccessibleEvent alert(problems_, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

QSize CertificatePreview::sizeHint() const { return preview_->sizeHint(); }

CertificatePreview::~CertificatePreview() {
    if (paper_.valid()) paper_.wait();
}

int CertificatePreview::printableCount() const { return int(list_->printable().size()); }

void CertificatePreview::showFrom(int first) {
    const int last = std::max(0, printableCount() - 1);
    first = std::clamp(first, 0, last - last % kPreviewedCertificates);
    if (first == first_) return;
    first_ = first;
    preview_->rebuild();
    // The part begins at its first page.
    if (auto* pages = preview_->findChild<QScrollArea*>(QStringLiteral("previewPages")))
        pages->verticalScrollBar()->setValue(0);
    showCount();
}

void CertificatePreview::showCount() {
    const int printable = printableCount();
    QString count = printable == 1 ? QStringLiteral("1 certificate")
                                   : QStringLiteral("%1 certificates").arg(printable);
    const bool parted = printable > kPreviewedCertificates;
    if (parted)
        count += QStringLiteral(": %1 to %2 are shown; Print and Share hand over all %3.")
                     .arg(first_ + 1)
                     .arg(std::min(printable, first_ + kPreviewedCertificates))
                     .arg(printable);
    count_->setText(count);
    previous_->setVisible(parted);
    next_->setVisible(parted);
    previous_->setEnabled(first_ > 0);
    next_->setEnabled(first_ + kPreviewedCertificates < printable);
}

void CertificatePreview::readList() { *list_ = certificatesToPrint(programIds_, layout_.rule); }

void CertificatePreview::keepPrintingOfRun() {
    // What a printing of the run keeps: every printable certificate's number, printed when the
    // job was handed over. The job runs it when it ends, even after the preview has closed.
    std::vector<std::pair<QString, std::int64_t>> numbers;
    for (const Certificate* c : list_->printable()) numbers.emplace_back(c->numberKey, c->number);
    preview_->setPrintedAction([numbers = std::move(numbers)] {
        if (!DB::certificateNumbers) return;
        try {
            recordPrinted(*DB::certificateNumbers, numbers, QDateTime::currentDateTime());
        } catch (const boxstore::BoxError& e) {
            snack(QStringLiteral("The printing of the certificates could not be kept: %1")
                      .arg(QString::fromUtf8(e.what())),
                  theme::failure);
        }
    });
}

void CertificatePreview::startPaper() {
    // The worker draws from its own copy of the run; the preview waits for it only to print, to
    // share, or when it closes before the drawing is done.
    auto task = std::make_shared<std::packaged_task<Document()>>(
        [list = *list_, layout = layout_, today = today_, title = title_] {
            return generateCertificates(layout, list.printable(), today, title);
        });
    paper_ = task->get_future().share();
    // On a thread of Qt's pool rather than a std::thread of its own: with MinGW's threads, the
    // end of a std::thread ran the thread_local destructors of the libraries it had used after
    // their storage was freed (Qt's regular-expression stack among them), and the Windows build
    // crashed as soon as the certificates were drawn.
    QThreadPool::globalInstance()->start([task] { (*task)(); });
    if (preview_) keepPrintingOfRun();
}

DialogOverlay* showCertificatePreview(const QStringList& programIds, const QString& title) {
    return showInDialog(new CertificatePreview(programIds, title));
}

DialogOverlay* showAlignmentPage(const CertificateLayout& layout) {
    auto* preview =
        new DocumentPreview([layout](const PageFormat&) { return generateAlignmentPage(layout); });
    preview->setObjectName(QStringLiteral("alignmentPagePreview"));
    preview->keepDocumentsFormat(formatOf(layout));
    return showInDialog(preview);
}
