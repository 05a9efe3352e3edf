#pragma once
// Sends a built document's PDF to a printer: the same bytes the preview shows and the file holds,
// so screen, paper and file cannot differ. Where the platform prints through CUPS the PDF itself
// is the job; elsewhere its pages are drawn on the printer's painter as vector drawing through
// poppler's Qt 6 binding, so memory does not grow with the printer's resolution.

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

namespace print {

struct PrintOutcome {
    int pages = 0;  // pages sent
    QString error;  // empty when every page was sent
    bool ok() const { return error.isEmpty(); }
};

// Draws every page of `pdf` on `device`, one device page each, and ends the painting. The caller
// sets the device's page size and orientation to the document's (the preview's format); a page
// of another size is scaled to fit the device's page, centred, keeping its proportions.
PrintOutcome printPdf(const QByteArray& pdf, QPagedPaintDevice& device);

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
// Hands the PDF of `pages` pages to CUPS as one job (through lp, which reaches the server that
// CUPS_SERVER or the client's configuration names). Waits at most a few seconds for lp to take it.
PrintOutcome submitToCups(const QByteArray& pdf, int pages, const PrintJob& job);

}  // namespace print
