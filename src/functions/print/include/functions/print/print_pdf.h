#pragma once
// Sends a built document's PDF to a printer: the same bytes the preview shows and the file holds,
// so screen, paper and file cannot differ. Where the platform prints through CUPS the PDF itself
// is the job; elsewhere its pages are drawn on the printer's painter as vector drawing through
// poppler's Qt 6 binding, so memory does not grow with the printer's resolution.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

class QPagedPaintDevice;

namespace print {

struct PrintOutcome {
    int pages = 0;  // pages sent
    QString error;  // empty when every page was sent
    bool ok() const { return error.isEmpty(); }
};

// Draws the pages of `pdf` from `firstPage` to `lastPage` (counted from 1; 0 and 0 for all of
// them) on `device`, one device page each, and ends the painting. The caller sets the device's
// page size and orientation to the document's (the preview's format); a page of another size is
// scaled to fit the device's page, centred, keeping its proportions.
PrintOutcome printPdf(const QByteArray& pdf, QPagedPaintDevice& device, int firstPage = 0,
                      int lastPage = 0);

// A print job for a CUPS queue.
struct PrintJob {
    QString printer;  // the queue's name
    QString name;     // the job's name, as the queue lists it
    QString media;    // the paper ("A4", "Letter"), as CUPS names it
    int copies = 1;
    int firstPage = 0;  // a range of pages, counted from 1; 0 for all of them
    int lastPage = 0;
};

// Whether print jobs can go to CUPS as they are (its lp command is at hand).
bool cupsAvailable();

// Hands the PDF of `pages` pages to CUPS as one job, through lp (which reaches the server that
// CUPS_SERVER or the client's configuration names), without waiting for it: finished() comes
// once, from the event loop, when lp has ended, with the pages sent or why CUPS did not take the
// job (lp that has not ended within 15 s is stopped, and that is a failure).
class CupsSubmission : public QObject {
    Q_OBJECT
public:
    CupsSubmission(QByteArray pdf, int pages, PrintJob job, QObject* parent = nullptr);
    ~CupsSubmission() override;

    // Starts lp; finished() follows, also when lp cannot be started.
    void start();
    bool running() const { return started_ && !done_; }

signals:
    void finished(const print::PrintOutcome& outcome);

private:
    void finish(PrintOutcome outcome);

    QByteArray pdf_;
    int pages_;
    PrintJob job_;
    QProcess* process_ = nullptr;
    bool started_ = false;
    bool done_ = false;
};

}  // namespace print
