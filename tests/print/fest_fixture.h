#pragma once
// Fixture boxes for the document tests: a store in a temporary folder whose boxes DB points at
// (the certificate boxes too), with helpers that write records as the downloads store them, and a
// reader of the built PDF through Qt Pdf or poppler (page sizes, the text of every page, rendered
// pages).

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FestBoxes : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // A record map of text fields, in the order given.
    static boxstore::Value record(std::initializer_list<std::pair<const char*, QString>> fields);

    void addProgram(const QString& id, const QString& name, const QString& section,
                    const QString& type = QStringLiteral("s"),
                    const QString& announced = QStringLiteral("0"));
    void addStudent(const QString& id, const QString& name, const QString& team,
                    const QString& morvaneId);
    void addTeam(const QString& campusId, const QString& name);
    void addParticipation(const QString& id, const QString& programId, const QString& studentId,
                          const QString& rank = QStringLiteral("0"),
                          const QString& grade = QStringLiteral("nograde"));
    void setPoint(const QString& key, const QString& text);
    // Closes the store and opens the same box files again, as a restart of the application does.
    void reopen();

protected:
    void openBoxes();

    std::unique_ptr<QTemporaryDir> dir_;  // a fresh one at every SetUp()
    std::unique_ptr<boxstore::Store> store_;
};

// A built PDF as a reader sees it.
struct PdfPage {
    QSizeF size;  // points
    QString text;
    QRectF textBounds;  // points, from the top left corner
};

struct PdfContent {
    std::vector<PdfPage> pages;
    QString error;
};

PdfContent readPdf(const QByteArray& pdf);
// Whether readPdf() and renderPage() read as pdfium does (Qt Pdf, as Chrome and Edge read the
// documents); otherwise they read as poppler does (its Qt binding, the Windows preview's reader).
#ifdef ZELVARI_TEST_QT_PDF
constexpr bool kReaderIsPdfium = true;
#else
constexpr bool kReaderIsPdfium = false;
#endif
// Page `page` rendered at `scale` pixels per point on white.
QImage renderPage(const QByteArray& pdf, int page, double scale);
// The text of the PDF as poppler's pdftotext gives it (one page, counted from 1, or all of
// them), or nothing when pdftotext cannot run.
std::optional<QString> pdfToText(const QByteArray& pdf, int page = 0);
// The fields pdfinfo prints ("Title", "Author", "Pages", "Page size" ...), empty when it cannot
// run.
std::map<QString, QString> pdfInfo(const QByteArray& pdf);
// The structure tree as pdfinfo -struct prints it, one element name a line (indented by depth
// with two spaces each), empty when it cannot run.
QStringList pdfStructure(const QByteArray& pdf);
// The base names of the fonts the PDF carries ("LiberationSans", without the subset prefix).
QStringList pdfFontNames(const QByteArray& pdf);
