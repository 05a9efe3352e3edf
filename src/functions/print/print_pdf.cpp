/*
 * Sends a finished PDF to paper in one of two ways. printPdf has Poppler draw the pages on a Qt
 * device and returns the outcome directly. CupsSubmission pipes the bytes to the lp program and
 * reports later through its finished signal. There, start() sets up the process, and its exit, a
 * failed start or a timeout all end in finish(), where the first outcome wins.
 */
#include "functions/print/print_pdf.h"

#include <poppler-qt6.h>

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

#include "upright_images.h"

namespace print {

PrintOutcome printPdf(const QByteArray& pdf, QPagedPaintDevice& device, int firstPage,
                      int lastPage) {
    PrintOutcome outcome;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    // A locked document still needs a password, so its pages could not be rendered.
    if (!document || document->isLocked() || document->numPages() == 0) {
        outcome.error = QStringLiteral("The document cannot be read for printing");
        return outcome;
    }
    document->setRenderBackend(Poppler::Document::QPainterBackend);
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);

    QPainter painter(&device);
    if (!painter.isActive()) {
        outcome.error = QStringLiteral("The printer cannot be drawn on");
        return outcome;
    }
    // Poppler draws a PDF's images under a mirroring scale, which Qt's Windows print engine
    // draws unmirrored: there the pages go through UprightImages (text as outlines, still
    // vectors); every other engine takes them as they are, text and all.
    const bool uprightImages =
        device.paintEngine() && device.paintEngine()->type() == QPaintEngine::Windows;
    const double dpiX = device.logicalDpiX();
    const double dpiY = device.logicalDpiY();
    // Page numbers count from 1 and the loop from 0: pages 2 to 3 run as i = 1 and 2. A first page
    // of 0 starts at the beginning, and a last page of 0 or below the first runs to the end.
    const int first = firstPage > 0 ? firstPage - 1 : 0;
    const int end = lastPage >= firstPage && lastPage > 0 ? std::min(lastPage, document->numPages())
                                                          : document->numPages();
    for (int i = first; i < end; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        // The painter already stands on the device's first page, so a new one is begun only from
        // the second on.
        if (!page || (i > first && !device.newPage())) {
            outcome.error = QStringLiteral("Page %1 cannot be printed").arg(i + 1);
            break;
        }
        // The page in device pixels at the device's resolution, fitted to the device's page.
        const QSizeF points = page->pageSizeF();
        const double width = points.width() * dpiX / 72.0;
        const double height = points.height() * dpiY / 72.0;
        // The smaller ratio keeps the whole page visible and its proportions intact; a page
        // smaller than the paper is enlarged.
        const double scale = std::min(device.width() / width, device.height() / height);
        painter.save();
        // Centres the page. This comes before the scaling, so the offsets are in unscaled device
        // pixels.
        painter.translate((device.width() - width * scale) / 2,
                          (device.height() - height * scale) / 2);
        painter.scale(scale, scale);
        bool drawn = false;
        if (uprightImages) {
            UprightImages upright(painter);
            // Declared after the device it paints on, so it is destroyed first, and both are gone
            // before the outer painter is restored.
            QPainter pagePainter(&upright);
            drawn = page->renderToPainter(&pagePainter, dpiX, dpiY);
        } else {
            drawn = page->renderToPainter(&painter, dpiX, dpiY);
        }
        painter.restore();
        if (!drawn) {
            outcome.error = QStringLiteral("Page %1 cannot be printed").arg(i + 1);
            break;
        }
        // Counts drawn pages only; after a failure the outcome carries both this count and the
        // error.
        ++outcome.pages;
    }
    // An error from a page is kept, as it says more than the failed end.
    if (!painter.end() && outcome.error.isEmpty())
        outcome.error = QStringLiteral("The printer did not take the document");
    return outcome;
}

namespace {

QString lpProgram() { return QStandardPaths::findExecutable(QStringLiteral("lp")); }

}  // namespace

bool cupsAvailable() {
#ifdef Q_OS_WIN
    return false;
#else
    return !lpProgram().isEmpty();
#endif
}

CupsSubmission::CupsSubmission(QByteArray pdf, int pages, PrintJob job, QObject* parent)
    : QObject(parent), pdf_(std::move(pdf)), pages_(pages), job_(std::move(job)) {}

CupsSubmission::~CupsSubmission() {
    // Ends a running lp with its owner, waiting at most one second for it.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void CupsSubmission::start() {
    // An object submits once; later calls do nothing.
    if (started_) return;
    started_ = true;
    const QString lp = lpProgram();
    if (lp.isEmpty()) {
        finish({0, QStringLiteral("CUPS is not available")});
        return;
    }
    QStringList arguments{QStringLiteral("-d"), job_.printer,
                          QStringLiteral("-t"), job_.name,
                          QStringLiteral("-n"), QString::number(std::max(1, job_.copies))};
    if (!job_.media.isEmpty())
        arguments << QStringLiteral("-o") << QStringLiteral("media=") + job_.media;
    // The page count reported on success; copies are not multiplied in.
    int sent = pages_;
    if (job_.firstPage > 0 && job_.lastPage >= job_.firstPage) {
        arguments << QStringLiteral("-P")
                  << QStringLiteral("%1-%2").arg(job_.firstPage).arg(job_.lastPage);
        // The range is cut to the document: pages 4 to 9 of 5 give 5 - 4 + 1 = 2, and a range
        // wholly past the end gives 0.
        sent = std::max(0, std::min(job_.lastPage, pages_) - job_.firstPage + 1);
    }
    // The document on standard input: nothing is written to disk on the way.
    arguments << QStringLiteral("--") << QStringLiteral("-");
    process_ = new QProcess(this);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is handled here, because QProcess emits no finished signal for it; a
        // crash arrives in the handler below.
        if (error == QProcess::FailedToStart) finish({0, QStringLiteral("lp cannot be started")});
    });
    connect(
        process_, &QProcess::finished, this,
        [this, sent](int exitCode, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && exitCode == 0) {
                finish({sent, {}});
                return;
            }
            // What lp wrote to standard error becomes the message, with a general text when it
            // wrote nothing.
            const QString reason =
                QString::fromLocal8Bit(process_->readAllStandardError()).trimmed();
            finish({0, reason.isEmpty() ? QStringLiteral("CUPS did not take the job") : reason});
        });
    // lp hands a job over in moments; one that hangs (a scheduler that does not answer) is ended.
    QTimer::singleShot(15000, this, [this] {
        if (done_) return;
        // Recorded before the kill, so that the finished signal the kill causes cannot replace
        // this outcome.
        finish({0, QStringLiteral("CUPS did not take the job")});
        process_->kill();
    });
    // Started only after the handlers are connected, since a failed start may be reported during
    // this call.
    process_->start(lp, arguments);
    if (process_->state() == QProcess::NotRunning) return;  // finish() has the reason
    process_->write(pdf_);
    // lp reads until its input ends. The channel closes once the buffered bytes have been written.
    process_->closeWriteChannel();
}

void CupsSubmission::finish(PrintOutcome outcome) {
    // Exit, start error and timeout can each get here; only the first is reported, so finished is
    // emitted at most once.
    if (done_) return;
    done_ = true;
    pdf_.clear();
    // From the event loop, even when lp cannot start at all: the caller has returned by then.
    QMetaObject::invokeMethod(
        this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
}

}  // namespace print
