#pragma once
// The print preview of a run of certificates: the certificates the office's rule gives in the
// programs asked for, in that order, by the stored certificate layout (its paper and page
// format; the preview offers no other format). Above the pages, a line says how many the run
// holds, and one red line (an alert) names each participant left out for want of a name and each
// program that could not be read. The preview shows the first kPreviewedCertificates pages, with
// the grid and boxes on pre-printed forms, so that it opens at once however long the run; print
// and share hand over every certificate, texts only, drawn on a worker thread from the moment the
// preview opens (so that a run of thousands does not hold the window). Once printed, each
// certificate's first and last printed times are kept in the number box, and a later print of it is
// a reprint.
//
// Object names: "certificatePreview", "certificateCount", "certificateProblems" (a label, hidden
// without problems), and the DocumentPreview's own.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <future>
#include <memory>

#include "components/common/print_preview.h"
#include "functions/certificates/certificates.h"

class DialogOverlay;
class QLabel;

inline constexpr int kPreviewedCertificates = 30;

class CertificatePreview : public QWidget {
    Q_OBJECT
public:
    // `title` names the run ("Certificates – Elocution") in the file's description.
    CertificatePreview(const QStringList& programIds, const QString& title,
                       QWidget* parent = nullptr);
    // Waits for the paper's drawing when it is not done yet: no worker outlives the preview.
    ~CertificatePreview() override;

    DocumentPreview* preview() const { return preview_; }
    const CertificateList& list() const { return *list_; }

    // Keeps the printing of every printable certificate of the run at `when` and reads the run
    // again, so that a second print is a reprint. A failed write shows a red message bar.
    void notePrinted(const QDateTime& when);

    // As tall as the preview alone asks to be, so that the lines above it take from its pages
    // and not from its actions.
    QSize sizeHint() const override;

private:
    void readList();
    // Starts drawing the paper of the run as listed now on a thread of its own.
    void startPaper();

    QStringList programIds_;
    CertificateLayout layout_;
    std::shared_ptr<CertificateList> list_;
    QString title_;
    QDate today_;
    std::shared_future<Document> paper_;
    QLabel* count_;
    QLabel* problems_;
    DocumentPreview* preview_;
};

// Opens the preview of the certificates of `programIds` over the current screen.
DialogOverlay* showCertificatePreview(const QStringList& programIds, const QString& title);

// Opens the alignment page of `layout` in a preview of its own page format.
DialogOverlay* showAlignmentPage(const CertificateLayout& layout);
