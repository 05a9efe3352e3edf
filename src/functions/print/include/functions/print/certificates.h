#pragma once
// The certificates as PDF, drawn on the documents' canvas (Pango on cairo), one page per
// certificate in the page format of the certificate layout:
// - designed paper: the whole certificate (border, header image, title, the student's name large,
//   the team's full name, the place in words and/or the grade, the program and its section, the
//   date, the number, two signature lines, "Duplicate" on a reprint when the layout asks for it);
// - pre-printed forms: only the texts of the visible fields, each in its box at its millimetre
//   position, size and alignment. For the screen, CertificateView::Preview draws them over a
//   faint millimetre grid with each field's box; the file and the paper hold only the texts.
// The alignment page is one page of the millimetre grid with every visible field's box and name.
//
// The builders take what they print (no box reads), so they may run on a worker thread once
// prepareCertificateDrawing() has run on the thread of the application (generateCertificates
// runs it there too).

#include <QDate>
#include <QString>
#include <vector>

#include "functions/certificates/certificates.h"
#include "functions/print/documents.h"

enum class CertificateView { Paper, Preview };

// Loads what every certificate shares (the header image) on the calling thread, the
// application's, so that workers find it loaded; false when the header image cannot be loaded.
bool prepareCertificateDrawing();

// The certificates given, in order, for `printedOn` (the date printed when the layout's date text
// is empty). `title` names the run in the file's description ("Certificates – Elocution").
Document generateCertificates(const CertificateLayout& layout,
                              const std::vector<const Certificate*>& certificates,
                              const QDate& printedOn, const QString& title,
                              CertificateView view = CertificateView::Paper);

// The alignment page of the layout's pre-printed form.
Document generateAlignmentPage(const CertificateLayout& layout);

// The page of the layout in points.
QSizeF certificatePageSize(const CertificateLayout& layout);

// The date as certificates print it: the layout's date text, else `printedOn` ("1 January 2027").
QString certificateDate(const CertificateLayout& layout, const QDate& printedOn);

// The text a certificate prints in the field `id` ("" when it prints nothing there: the
// duplicate mark of a first print, or of any print when the layout does not ask for it).
QString certificateFieldText(const CertificateLayout& layout, const Certificate& certificate,
                             FieldId id, const QDate& printedOn);
