#include "functions/print/print_pdf.h"

#include <poppler-qt6.h>

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

namespace print {

PrintOutcome printPdf(const QByteArray& pdf, QPagedPaintDevice& device) {
    PrintOutcome outcome;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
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
    const double dpiX = device.logicalDpiX();
    const double dpiY = device.logicalDpiY();
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page || (i > 0 && !device.newPage())) {
            outcome.error = QStringLiteral("Page %1 cannot be printed").arg(i + 1);
            break;
        }
        // The page in device pixels at the device's resolution, fitted to the device's page.
        const QSizeF points = page->pageSizeF();
        const double width = points.width() * dpiX / 72.0;
        const double height = points.height() * dpiY / 72.0;
        const double scale = std::min(device.width() / width, device.height() / height);
        painter.save();
        painter.translate((device.width() - width * scale) / 2,
                          (device.height() - height * scale) / 2);
        painter.scale(scale, scale);
        const bool drawn = page->renderToPainter(&painter, dpiX, dpiY);
        painter.restore();
        if (!drawn) {
            outcome.error = QStringLiteral("Page %1 cannot be printed").arg(i + 1);
            break;
        }
        ++outcome.pages;
    }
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

PrintOutcome submitToCups(const QByteArray& pdf, int pages, const PrintJob& job) {
    PrintOutcome outcome;
    const QString lp = lpProgram();
    if (lp.isEmpty()) {
        outcome.error = QStringLiteral("CUPS is not available");
        return outcome;
    }
    QStringList arguments{QStringLiteral("-d"), job.printer,
                          QStringLiteral("-t"), job.name,
                          QStringLiteral("-n"), QString::number(std::max(1, job.copies))};
    if (!job.media.isEmpty())
        arguments << QStringLiteral("-o") << QStringLiteral("media=") + job.media;
    int sent = pages;
    if (job.firstPage > 0 && job.lastPage >= job.firstPage) {
        arguments << QStringLiteral("-P")
                  << QStringLiteral("%1-%2").arg(job.firstPage).arg(job.lastPage);
        sent = std::max(0, std::min(job.lastPage, pages) - job.firstPage + 1);
    }
    // The document on standard input: nothing is written to disk on the way.
    arguments << QStringLiteral("--") << QStringLiteral("-");
    QProcess process;
    process.start(lp, arguments);
    if (!process.waitForStarted(5000)) {
        outcome.error = QStringLiteral("lp cannot be started");
        return outcome;
    }
    process.write(pdf);
    process.closeWriteChannel();
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        outcome.error = reason.isEmpty() ? QStringLiteral("CUPS did not take the job") : reason;
        if (process.state() != QProcess::NotRunning) process.kill();
        return outcome;
    }
    outcome.pages = sent;
    return outcome;
}

}  // namespace print
