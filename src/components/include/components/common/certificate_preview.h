#pragma once
// The print preview of a run of certificates: the certificates the office's rule gives in the
// programs asked for, in that order, by the stored certificate layout (its paper and page
// format; the preview offers no other format). Above the pages, a line says how many the run
// holds, and one red line (an alert) names each participant left out for want of a name and each
// program that could not be read. The preview shows kPreviewedCertificates pages at a time, with
// the grid and boxes on pre-printed forms, so that it opens at once however long the run: a longer
// run shows its first part, and "Previous 30" and "Next 30" beside the line step through the
// others ("10332 certificates: 31 to 60 are shown; Print and Share hand over all 10332."); print
// and share hand over every certificate, texts only, drawn on a worker thread from the moment the
// preview opens (so that a run of thousands does not hold the window). Once printed, each
// certificate's first and last printed times are kept in the number box, and a later print of it is
// a reprint.
//
// Object names: "certificatePreview", "certificateCount", "certificatesPrevious" and
// "certificatesNext" (hidden for a run of one part), "certificateProblems" (a label, hidden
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
class QPushButton;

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

    // As tall as the preview alone asks to be, so that the lines above it take from its pages
    // and not from its actions.
    QSize sizeHint() const override;

    // Shows the part of the run that begins at certificate `first` (from 0), held to the parts
    // there are.
    void showFrom(int first);
    // The first certificate on show (from 0).
    int firstShown() const { return first_; }

private:
    int printableCount() const;
    // The line above the pages and the buttons beside it, for the part on show.
    void showCount();
    void readList();
    // Starts drawing the paper of the run as listed now on a thread of its own.
    void startPaper();
    // Gives the preview's print jobs what a printing of the run keeps (the numbers of its
    // printable certificates), for the run as read last.
    void keepPrintingOfRun();

    QStringList programIds_;
    CertificateLayout layout_;
    std::shared_ptr<CertificateList> list_;
    QString title_;
    QDate today_;
    std::shared_future<Document> paper_;
    int first_ = 0;
    QLabel* count_;
    QLabel* problems_;
    QPushButton* previous_;
    QPushButton* next_;
    DocumentPreview* preview_ = nullptr;
};

// Opens the preview of the certificates of `programIds` over the current screen.
DialogOverlay* showCertificatePreview(const QStringList& programIds, const QString& title);

// Opens the alignment page of `layout` in a preview of its own page format.
DialogOverlay* showAlignmentPage(const CertificateLayout& layout);
