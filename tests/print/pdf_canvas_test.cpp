// The drawing surface read back through poppler and pdfium: text exact in every script, pages of
// their own sizes, the document's description, and free-positioned text that shrinks to fit its
// box.

#include "functions/print/pdf_canvas.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>

#include "fest_fixture.h"

namespace {

using print::Align;
using print::DocumentInfo;
using print::Face;
using print::PdfCanvas;
using print::TextBlock;
using print::TextStyle;

// Names as the fest's boxes hold them, by script. pdftotext reads a page in the direction most of
// its letters run, so each script gets a document of its own, as a list of one script would.
const std::vector<std::vector<const char*>> kNamesByScript = {
    {"ശ്രീലക്ഷ്മി ബഷീർ",  // conjuncts and a pre-base vowel sign
     "ക്ഷേത്ര പ്രസാദ്", "മുഹമ്മദ് ഫൈസൽ കെ."},
    {"الأمين",  // the lam-alef ligature
     "كلية النور 2", "فاطمة عبد الرحمن", "عبد الله لالا",
     "مُحَمَّد عَلِيّ"},  // vowel signs, raised and lowered over their letters
    {"Zoë Ångström-Núñez", "Row 12 · 2024", "ÆSOP ﬁeld"},
};

// Text as compared: NFC, without the direction marks pdftotext puts around a right-to-left line.
std::string normalised(QString text) {
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    text.remove(marks);
    return text.normalized(QString::NormalizationForm_C).trimmed().toStdString();
}

// A name as pdfium gives it: it writes the Latin ligature letters U+FB00 to U+FB06 ("ﬁ") as the
// letters they join, whatever the file says.
std::string pdfiumFolded(const std::string& name) {
    QString folded;
    for (QChar c : QString::fromStdString(name))
        folded += c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06
                      ? QString(c).normalized(QString::NormalizationForm_KC)
                      : QString(c);
    return folded.toStdString();
}

// The lines of a text that hold anything.
std::vector<std::string> lines(const QString& text) {
    std::vector<std::string> out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) out.push_back(normalised(line));
    }
    return out;
}

TEST(PdfCanvas, EveryScriptComesBackFromTheTextLayer) {
    for (const auto& names : kNamesByScript) {
        SCOPED_TRACE(names.front());
        PdfCanvas canvas(DocumentInfo{});
        canvas.beginPage(595, 842);
        double y = 40;
        std::vector<std::string> expected;
        for (const char* name : names) {
            for (Align align : {Align::Left, Align::Centre, Align::Right}) {
                TextStyle style;
                style.align = align;
                canvas.drawText(QRectF(40, y, 515, 30), QString::fromUtf8(name), style);
                expected.push_back(normalised(QString::fromUtf8(name)));
                y += 30;
            }
        }
        const QByteArray pdf = canvas.finish();
        ASSERT_FALSE(pdf.isEmpty()) << canvas.error().toStdString();
        const auto text = pdfToText(pdf);
        ASSERT_TRUE(text) << "pdftotext cannot run";
        EXPECT_EQ(lines(*text), expected);
        // Letters, never the presentation forms of Arabic.
        for (QChar c : *text) EXPECT_FALSE(c.unicode() >= 0xFB50 && c.unicode() <= 0xFEFC);
        // pdfium (Chrome, Edge, Qt Pdf) takes a line's glyphs in the order the page writes them
        // and reorders right-to-left words itself; it reads the same names. Poppler's Qt binding,
        // the reader where Qt Pdf is missing, reads them as pdftotext does.
        const PdfContent read = readPdf(pdf);
        ASSERT_EQ(read.pages.size(), 1u) << read.error.toStdString();
        std::vector<std::string> folded;
        for (const std::string& name : expected)
            folded.push_back(kReaderIsPdfium ? pdfiumFolded(name) : name);
        EXPECT_EQ(lines(read.pages[0].text), folded);
    }
}

TEST(PdfCanvas, PagesKeepTheirSizesAndTheFileItsDescription) {
    DocumentInfo info;
    info.title = QStringLiteral("Result – Elocution English (Minor)");
    info.subject = QStringLiteral("Result of the program E12");
    info.created = QDateTime(QDate(2026, 12, 24), QTime(9, 30), Qt::UTC);
    PdfCanvas canvas(info);
    canvas.beginPage(595.275590551181, 841.8897637795275);
    canvas.drawText(QRectF(20, 20, 400, 40), QStringLiteral("first"), TextStyle{});
    canvas.beginPage(792, 612);
    canvas.drawText(QRectF(20, 20, 400, 40), QStringLiteral("second"), TextStyle{});
    EXPECT_EQ(canvas.pageCount(), 2);
    const QByteArray pdf = canvas.finish();
    ASSERT_FALSE(pdf.isEmpty());

    const PdfContent content = readPdf(pdf);
    ASSERT_EQ(content.pages.size(), 2u);
    EXPECT_NEAR(content.pages[0].size.width(), 595.28, 0.01);
    EXPECT_NEAR(content.pages[0].size.height(), 841.89, 0.01);
    EXPECT_NEAR(content.pages[1].size.width(), 792, 0.01);
    EXPECT_NEAR(content.pages[1].size.height(), 612, 0.01);

    auto fields = pdfInfo(pdf);
    ASSERT_FALSE(fields.empty()) << "pdfinfo cannot run";
    EXPECT_EQ(fields["Title"], info.title);
    EXPECT_EQ(fields["Author"], QStringLiteral("Zelvari Software"));
    EXPECT_EQ(fields["Subject"], info.subject);
    EXPECT_TRUE(fields["CreationDate"].startsWith(QStringLiteral("2026-12-24T09:30")))
        << fields["CreationDate"].toStdString();
    // The language sits in the catalog, which pdfinfo does not print.
    EXPECT_TRUE(pdf.contains("/Lang (en)"));
    // Only the vendored faces, embedded as subsets.
    for (const QString& font : pdfFontNames(pdf))
        EXPECT_TRUE(font.startsWith(QStringLiteral("Liberation")) ||
                    font.startsWith(QStringLiteral("Noto")) ||
                    font.startsWith(QStringLiteral("Playfair")))
            << font.toStdString();
}

// A line of any script is as tall as a Latin line; wrapping adds whole lines.
TEST(PdfCanvas, LinesAreTheFacesLineWhateverTheScript) {
    TextStyle body;
    TextBlock latin(QStringLiteral("Anandu Nair"), body);
    TextBlock malayalam(QStringLiteral("ശ്രീലക്ഷ്മി മേനോൻ"), body);
    TextBlock arabic(QStringLiteral("فاطمة عبد الرحمن"), body);
    const double line = latin.fit(300);
    EXPECT_NEAR(line, 12 * 0.925, 1e-6);
    EXPECT_DOUBLE_EQ(malayalam.fit(300), line);
    EXPECT_DOUBLE_EQ(arabic.fit(300), line);
    TextBlock wrapped(QStringLiteral("Abdurahman Kunhimuhammed Puthanpurayil"), body);
    EXPECT_DOUBLE_EQ(wrapped.fit(wrapped.naturalWidth() + 1), line);
    const double widestWord = TextBlock(QStringLiteral("Kunhimuhammed"), body).naturalWidth();
    EXPECT_DOUBLE_EQ(wrapped.fit(widestWord + 1), 3 * line);
    EXPECT_EQ(wrapped.lineCount(), 3);
    TextBlock broken(QStringLiteral("one\ntwo"), body);
    EXPECT_DOUBLE_EQ(broken.fit(500), 2 * line);
}

TEST(PdfCanvas, FittedTextShrinksUntilItFitsItsBox) {
    PdfCanvas canvas(DocumentInfo{});
    canvas.beginPage(842, 595);
    TextStyle large;
    large.face = Face::Title;
    large.size = 28;
    large.wrap = false;
    large.align = Align::Centre;
    const QString name = QStringLiteral("Muhammed Basheer Puthanpurayil ശ്രീലക്ഷ്മി");
    const double natural = TextBlock(name, large).naturalWidth();
    const double unfitted = canvas.drawText(QRectF(250, 100, natural / 2, 200), name, large);
    const double fitted = canvas.drawText(QRectF(100, 300, natural * 0.7, 200), name, large, true);
    EXPECT_DOUBLE_EQ(unfitted, TextBlock(name, large).fit(natural / 2));
    EXPECT_LT(fitted, unfitted);  // a smaller size gives a shorter line
    const QByteArray pdf = canvas.finish();
    const auto text = pdfToText(pdf);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->count(QStringLiteral("Muhammed Basheer")), 2) << text->toStdString();
    // The fitted line stays within its box: nothing is drawn right of it.
    const QImage page = renderPage(pdf, 0, 1);
    const int right = int(100 + natural * 0.7) + 2;
    for (int x = right; x < page.width(); ++x)
        for (int y = 300; y < 360; ++y)
            ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

// A text far longer than its box (a megabyte of one word, or of words with line breaks) is cut
// to about what the box can show, fitted or not, wrapping or not; a fitted, wrapping text ends in
// an ellipsis in the box.
TEST(PdfCanvas, ATextFarLongerThanItsBoxIsCutToWhatTheBoxShows) {
    struct Case {
        const char* what;
        QString text;
        bool wrap;
        bool fit;
    };
    const QString word(1 << 20, QLatin1Char('x'));
    const QString lines = QStringLiteral("Anandu Nair\n").repeated((1 << 20) / 12);
    const Case cases[] = {
        {"a word, wrapped and fitted", word, true, true},
        {"a word on one line, fitted", word, false, true},
        {"lines, wrapped", lines, true, false},
        {"lines, not wrapped, fitted", lines, false, true},
    };
    for (const Case& c : cases) {
        PdfCanvas canvas(DocumentInfo{});
        canvas.beginPage(842, 595);
        TextStyle style;
        style.wrap = c.wrap;
        const QRectF box(100, 100, 300, 120);
        const double height = canvas.drawText(box, c.text, style, c.fit);
        EXPECT_GT(height, 0) << c.what;
        const QByteArray pdf = canvas.finish();
        const auto text = pdfToText(pdf);
        ASSERT_TRUE(text) << c.what;
        EXPECT_LT(text->size(), 100000) << c.what;
        if (c.wrap && c.fit) {
            EXPECT_LE(height, box.height() + 1e-6) << c.what;
            EXPECT_TRUE(text->contains(QChar(0x2026))) << c.what;
        }
    }
}

// The faces are read from one cached copy each, named by content, that later runs reuse.
TEST(PdfCanvas, FacesComeFromTheUsersCacheNamedByTheirContent) {
    PdfCanvas canvas(DocumentInfo{});
    canvas.beginPage(595, 842);
    canvas.drawText(QRectF(20, 20, 400, 40), QStringLiteral("Anandu ശ്രീ فاطمة"), TextStyle{});
    ASSERT_FALSE(canvas.finish().isEmpty());
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                     QStringLiteral("/fonts"));
    for (const char* name : {"LiberationSans-Regular.ttf", "NotoSansMalayalam-Regular.ttf",
                             "NotoSansArabic-Regular.ttf", "PlayfairDisplay-Regular.ttf"}) {
        SCOPED_TRACE(name);
        QFile resource(QStringLiteral(":/fonts/") + QLatin1String(name));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        const QByteArray bytes = resource.readAll();
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
        QFile copy(cache.filePath(hash + QLatin1Char('-') + QLatin1String(name)));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
        EXPECT_EQ(copy.readAll(), bytes);
    }
}

// The columns of the page, in pixels, that hold ink between two rows.
std::pair<int, int> inkColumns(const QImage& page, int top, int bottom) {
    int first = page.width(), last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) != qRgb(255, 255, 255))
                first = std::min(first, x), last = std::max(last, x);
    return {first, last};
}

// A fitted single line keeps its alignment across the box, whether it kept its size or was made
// smaller for the box's height.
TEST(PdfCanvas, FittedLineKeepsItsAlignment) {
    struct Case {
        Align align;
        double boxHeight;  // 40: fits as it is; 8: made smaller for the height
    };
    const Case cases[] = {
        {Align::Centre, 40}, {Align::Right, 40}, {Align::Centre, 8}, {Align::Right, 8}};
    const QRectF box(100, 0, 400, 0);
    PdfCanvas canvas(DocumentInfo{});
    canvas.beginPage(600, 60.0 * std::size(cases));
    double y = 10;
    for (const Case& c : cases) {
        TextStyle style;
        style.size = 14;
        style.wrap = false;
        style.align = c.align;
        canvas.drawText(QRectF(box.left(), y, box.width(), c.boxHeight),
                        QStringLiteral("Anandu Nair"), style, true);
        y += 60;
    }
    const QByteArray pdf = canvas.finish();
    const QImage page = renderPage(pdf, 0, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto [first, last] = inkColumns(page, int(10 + 60 * i), int(10 + 60 * i + 40));
        ASSERT_GE(last, first);
        if (cases[i].align == Align::Centre) {
            EXPECT_NEAR((first + last) / 2.0, box.center().x(), 3);
        } else {
            EXPECT_NEAR(last, box.right(), 3);
            EXPECT_GT(first, box.left() + box.width() / 2);
        }
    }
}

TEST(PdfCanvas, AnImageDrawnOnEveryPageIsStoredOnce) {
    QImage image(800, 160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    auto build = [&](int pages) {
        PdfCanvas canvas(DocumentInfo{});
        for (int i = 0; i < pages; ++i) {
            canvas.beginPage(595, 842);
            canvas.drawImage(QRectF(20, 20, 555, 111), image);
        }
        return canvas.finish();
    };
    const QByteArray one = build(1), three = build(3);
    EXPECT_LT(three.size(), one.size() * 1.1);
    const QImage page = renderPage(three, 2, 1);
    EXPECT_NE(page.pixel(300, 60), qRgb(255, 255, 255));
}

}  // namespace
