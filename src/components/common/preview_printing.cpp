// The way from the preview to paper and file: the print dialog on the preview's paper, the
// printer (a PDF file, a CUPS queue through lp, or poppler drawing the pages on the printer's
// painter), the question before a sheet that would mislead, and Save as PDF.

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "components/common/document_preview.h"
#include "components/common/question.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "functions/print/print_pdf.h"
#include "preview_parts.h"
#include "print_dialog_paper.h"

bool preview::printerInstalled() { return !QPrinterInfo::availablePrinters().isEmpty(); }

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

namespace {

// A document's name as a file name a person reads: the characters no file system takes
// (separators, the reserved ones of Windows, controls) become "-", the ends are trimmed of
// spaces and dots, a name Windows keeps for a device is prefixed, and a long one is cut.
QString readableFileName(const QString& name) {
    static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        out += (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                kRefused.contains(c))
                   ? QLatin1Char('-')
                   : c;
    }
    while (!out.isEmpty() && (out.back() == QLatin1Char(' ') || out.back() == QLatin1Char('.')))
        out.chop(1);
    while (!out.isEmpty() && (out.front() == QLatin1Char(' ') || out.front() == QLatin1Char('.')))
        out.remove(0, 1);
    if (out.size() > 150) out = out.left(150).trimmed();
    if (out.isEmpty()) out = QStringLiteral("Document");
    static const QStringList kDevices{QStringLiteral("con"), QStringLiteral("prn"),
                                      QStringLiteral("aux"), QStringLiteral("nul")};
    const QString stem = out.section(QLatin1Char('.'), 0, 0).trimmed().toLower();
    const bool numbered =
        stem.size() == 4 &&
        (stem.startsWith(QLatin1String("com")) || stem.startsWith(QLatin1String("lpt"))) &&
        stem[3].isDigit();
    if (kDevices.contains(stem) || numbered) out.prepend(QLatin1Char('_'));
    return out + QStringLiteral(".pdf");
}

}  // namespace

void DocumentPreview::preparePrinter(QPrinter& printer) const {
    printer.setDocName(shown_.name.isEmpty() ? QStringLiteral("Document") : shown_.name);
    printer.setCreator(QStringLiteral("Zelvari Software"));
    setSheet(printer, pageFormat());
}

void DocumentPreview::print() {
    if (handingOver() || building_) return;
    if (shown_.askBeforePrinting && !printingAsked_) {
        printAsked();
        return;
    }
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
    const Document paper = laidOutAgain ? paperFor(format) : paperFor(shownFormat);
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
                    printButton_->setEnabled(canPrint() && !building_);
                    reportPrinted(destination, done);
                });
        printButton_->setEnabled(false);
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
    // It stays long enough to be read, so that nobody presses Print again to be sure.
    lastingSnack(QStringLiteral("Sent to %1: %2 %3")
                     .arg(destination)
                     .arg(outcome.pages)
                     .arg(outcome.pages == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
    emit printed();
    return true;
}

void DocumentPreview::printAsked() {
    QPointer<DocumentPreview> self(this);
    ask(shown_.notice + QStringLiteral(". Print this sheet anyway?"),
        QStringLiteral("Print anyway"), QStringLiteral("Cancel"), [self](bool yes) {
            if (!self || !yes) return;
            self->printingAsked_ = true;
            self->print();
        });
}

Document DocumentPreview::paperFor(const PageFormat& format) const {
    if (paperBuilder_) return paperBuilder_(format);
    if (shown_.ok() && !shown_.pdf.isEmpty() && !building_ &&
        (fixedFormat_ ||
         (format.width == pageFormat().width && format.height == pageFormat().height)))
        return shown_;
    // Another paper than the one on show: read and laid out again, here.
    return builder_ ? builder_(format)() : Document{{}, QStringLiteral("No document")};
}

QString DocumentPreview::proposedFile() const {
    // The user's Documents folder, or the home folder where there is none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    return QDir(folder).filePath(
        readableFileName(shown_.name.isEmpty() ? QStringLiteral("Document") : shown_.name));
}

void DocumentPreview::save() {
    if (building_) return;
    if (!shown_.ok() && !paperBuilder_) return;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), proposedFile(),
                                     QStringLiteral("PDF document (*.pdf)"));
    if (path.isEmpty()) return;
    saveTo(path);
}

bool DocumentPreview::saveTo(const QString& path) {
    const Document document = paperFor(pageFormat());
    if (!document.ok()) {
        snack(QStringLiteral("Could not save %1: %2")
                  .arg(QDir::toNativeSeparators(path), document.error),
              theme::failure);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.pdf) != document.pdf.size() ||
        !file.commit()) {
        snack(QStringLiteral("Could not save %1: %2")
                  .arg(QDir::toNativeSeparators(path), file.errorString()),
              theme::failure);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    lastingSnack(QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()),
                 QStringLiteral("Open folder"),
                 [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    emit saved(path);
    return true;
}
