/*
 * Gives tests a temporary folder of boxes and the means to look into the PDFs they build. SetUp
 * opens the boxes and points the DB pointers at them; the add helpers write through those
 * pointers, so they work only between SetUp and TearDown. Documents are read back by a library for
 * page sizes, text and pictures, and by poppler's command line tools for text, properties and
 * structure. Readers do not fail a test themselves: they return an error text, an empty result or
 * no value, which the caller has to check.
 */
#include "fest_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include "models/db.h"

// The reader of the built documents: Qt Pdf (pdfium, as Chrome and Edge read them) where it
// exists, otherwise poppler's Qt binding, which draws the Windows preview.
#ifdef ZELVARI_TEST_QT_PDF
#include <QPdfDocument>
#else
#include <poppler-qt6.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

void FestBoxes::SetUp() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    openBoxes();
}

// The pointers lead to boxes that belong to store_, so each new store needs all of them set again.
// A box added to DB for tests has to be added here and in TearDown.
void FestBoxes::openBoxes() {
    store_ = std::make_unique<boxstore::Store>(dir_->path().toStdString());
    DB::program = &store_->open("programBox");
    DB::students = &store_->open("studentsBox");
    DB::programList = &store_->open("programListBox");
    DB::campus = &store_->open("campusBox");
    DB::rankPoint = &store_->open("rankPointBox");
    DB::certificateLayout = &store_->open("certificateLayoutBox");
    DB::certificateNumbers = &store_->open("certificateNumberBox");
}

void FestBoxes::reopen() {
    // The old store must go first. The assignment in openBoxes builds the new one before it
    // releases the old, so without this line two stores would be open on the same folder for a
    // moment.
    store_.reset();
    openBoxes();
}

// Taken down in the reverse order of use: first the pointers, so that nothing keeps the address of
// a closed box, then the store, and the folder once no box is open in it.
void FestBoxes::TearDown() {
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = nullptr;
    DB::certificateLayout = DB::certificateNumbers = nullptr;
    store_.reset();
    dir_.reset();
}

// Every field is stored as text, ranks and flags included, in the order given. The tests therefore
// pass "1" and not 1.
boxstore::Value FestBoxes::record(std::initializer_list<std::pair<const char*, QString>> fields) {
    boxstore::Value::Map map;
    for (const auto& [key, text] : fields)
        map.emplace_back(boxstore::Value(key), boxstore::Value(text.toStdString()));
    return boxstore::Value::map(std::move(map));
}

void FestBoxes::addProgram(const QString& id, const QString& name, const QString& section,
                           const QString& type, const QString& announced) {
    DB::program->put(id.toStdString(), record({{"id", id},
                                               {"name", name},
                                               {"section", section},
                                               {"type", type},
                                               {"resultAnnounced", announced}}));
}

void FestBoxes::addStudent(const QString& id, const QString& name, const QString& team,
                           const QString& morvaneId) {
    DB::students->put(
        id.toStdString(),
        record({{"id", id}, {"name", name}, {"team", team}, {"morvaneId", morvaneId}}));
}

void FestBoxes::addTeam(const QString& campusId, const QString& name) {
    // The id and campusId fields get the same value here, and it is the key as well.
    DB::campus->put(campusId.toStdString(),
                    record({{"id", campusId}, {"campusId", campusId}, {"name", name}}));
}

// All five arguments are strings, so the compiler does not notice when rank and grade are swapped.
void FestBoxes::addParticipation(const QString& id, const QString& programId,
                                 const QString& studentId, const QString& rank,
                                 const QString& grade) {
    DB::programList->put(id.toStdString(), record({{"id", id},
                                                   {"programid", programId},
                                                   {"studentid", studentId},
                                                   {"rank", rank},
                                                   {"grade", grade}}));
}

// The value is a bare string and not a map as in the other boxes. The text is kept as given, so
// "05" stays "05".
void FestBoxes::setPoint(const QString& key, const QString& text) {
    DB::rankPoint->put(key.toStdString(), boxstore::Value(text.toStdString()));
}

#ifdef ZELVARI_TEST_QT_PDF

namespace {

// Qt Pdf reads files synchronously; a buffer would be read in the background.
bool loadPdf(QPdfDocument& document, QTemporaryFile& file, const QByteArray& pdf) {
    // The document is loaded by file name, so the bytes must have left the buffer first; hence the
    // flush. The caller owns the file, which stays on disk while the caller reads the document.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) return false;
    return document.load(file.fileName()) == QPdfDocument::Error::None;
}

}  // namespace

// One entry per page, with the size in points. When the file cannot be read, error is set and
// pages stays empty, so a test on the number of pages fails as well.
PdfContent readPdf(const QByteArray& pdf) {
    PdfContent content;
    QPdfDocument document;
    QTemporaryFile file;
    if (!loadPdf(document, file, pdf)) {
        content.error = QStringLiteral("the PDF cannot be read");
        return content;
    }
    for (int i = 0; i < document.pageCount(); ++i) {
        const QPdfSelection text = document.getAllText(i);
        content.pages.push_back({document.pagePointSize(i), text.text(), text.boundingRectangle()});
    }
    return content;
}

// page counts from 0, and scale is pixels per point: A4 at scale 2 gives 1191 by 1684. A page past
// the end or an unreadable file gives a null image.
QImage renderPage(const QByteArray& pdf, int page, double scale) {
    QPdfDocument document;
    QTemporaryFile file;
    if (!loadPdf(document, file, pdf) || page >= document.pageCount()) return {};
    const QSize size = (document.pagePointSize(page) * scale).toSize();
    const QImage rendered = document.render(page, size);
    // Qt Pdf leaves the ground transparent.
    QImage page_(size, QImage::Format_RGB32);
    page_.fill(Qt::white);
    QPainter painter(&page_);
    painter.drawImage(0, 0, rendered);
    return page_;
}

#else

PdfContent readPdf(const QByteArray& pdf) {
    PdfContent content;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    // A document that still asks for a password counts as unreadable too.
    if (!document || document->isLocked()) {
        content.error = QStringLiteral("the PDF cannot be read");
        return content;
    }
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        // Starts as a null rectangle, which a union ignores, so the result is the box around all
        // words and stays null on a page without text.
        QRectF bounds;
        for (const auto& box : page->textList()) bounds |= box->boundingBox();
        // A null rectangle asks poppler for the text of the whole page.
        content.pages.push_back({page->pageSizeF(), page->text(QRectF()), bounds});
    }
    return content;
}

QImage renderPage(const QByteArray& pdf, int page, double scale) {
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || page >= document->numPages()) return {};
    const std::unique_ptr<Poppler::Page> p = document->page(page);
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    document->setPaperColor(Qt::white);
    const QSize size = (p->pageSizeF() * scale).toSize();
    // Resolution is in dots per inch and a point is 1/72 inch, so scale 2 means 144. Width and
    // height are passed so that the picture has exactly the rounded size.
    const QImage rendered =
        p->renderToImage(72.0 * scale, 72.0 * scale, 0, 0, size.width(), size.height());
    // Same pixel format as the Qt Pdf version returns, so tests can compare pixels without knowing
    // which reader was built in.
    return rendered.isNull() ? rendered : rendered.convertToFormat(QImage::Format_RGB32);
}

#endif

// Searches the raw bytes, so it finds a font only where its dictionary is not compressed. The six
// capitals and plus sign that mark a subset are dropped: ABCDEF+Name gives Name. Each name is
// listed once, in order of first appearance.
QStringList pdfFontNames(const QByteArray& pdf) {
    QStringList names;
    static const QRegularExpression baseFont(
        QStringLiteral("/BaseFont\\s*/(?:[A-Z]{6}\\+)?([^\\s/>]+)"));
    // Latin-1 turns every byte into one character, so binary streams in the file cannot break the
    // conversion.
    auto it = baseFont.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!names.contains(name)) names << name;
    }
    return names;
}

namespace {

#ifdef Q_OS_WIN
// The Windows build's tests run under Wine, which starts the machine's Linux tools as it starts a
// Windows program but hands back no process to wait for: the tool runs in a shell that moves its
// output into place once it has ended, its exit status beside it, and that is waited for. Files
// are named to it by their Unix paths, as Wine names them.
QString unixPath(const QString& path) {
    using UnixName = char* (*)(const wchar_t*);
    // Only Wine's kernel32 has this function. Elsewhere the lookup gives null and the path is used
    // as it is.
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return path;
    char* name = unixName(QDir::toNativeSeparators(path).toStdWString().c_str());
    if (!name) return path;
    // Copied before the next line frees the buffer, which the caller of this function owns.
    const QString out = QString::fromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::optional<QByteArray> runTool(const QString& tool, const QStringList& arguments,
                                  const QTemporaryDir& dir) {
    // No quotes: Wine splits the command line again, and none of the words holds a space.
    const QString script = QStringLiteral(
        "d=$0; $@ >$d/out.part 2>/dev/null; echo $? >$d/status.part; "
        "/bin/mv $d/out.part $d/out; /bin/mv $d/status.part $d/status");
    QStringList shell{QStringLiteral("-c"), script, unixPath(dir.path()),
                      QStringLiteral("/usr/bin/") + tool};
    shell << arguments;
    if (!QProcess::startDetached(QStringLiteral("Z:/bin/sh"), shell)) return std::nullopt;
    const QDeadlineTimer deadline(30000);
    QFile status(dir.filePath(QStringLiteral("status")));
    // The file's existence is the signal, so the folder must be a fresh one: a status left by an
    // earlier run would be taken for this one.
    while (!status.exists()) {
        if (deadline.hasExpired()) return std::nullopt;
        QThread::msleep(10);
    }
    QFile out(dir.filePath(QStringLiteral("out")));
    if (!status.open(QIODevice::ReadOnly) || status.readAll().trimmed() != "0" ||
        !out.open(QIODevice::ReadOnly))
        return std::nullopt;
    return out.readAll();
}
#else
QString unixPath(const QString& path) { return path; }

// Same contract as the Windows version: the output if the tool ended with 0 within 30 seconds,
// otherwise no value. The folder is not needed here, as the process can be waited for directly.
std::optional<QByteArray> runTool(const QString& tool, const QStringList& arguments,
                                  const QTemporaryDir&) {
    QProcess process;
    process.start(tool, arguments);
    // A tool that is not installed ends here too, since waiting for a process that did not start
    // returns false. The exit code means something only after a normal exit, so that is tested
    // first.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}
#endif

// Runs a poppler tool on the PDF written to a temporary folder, given between the options and
// the arguments after it; its standard output, or nothing.
std::optional<QByteArray> runPoppler(const QString& tool, QStringList options,
                                     const QStringList& after, const QByteArray& pdf) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return std::nullopt;
    // Closing writes out what is still buffered; the tool opens the file by name and would
    // otherwise find it cut short.
    file.close();
    options << unixPath(path) << after;
    return runTool(tool, options, dir);
}

}  // namespace

// page counts from 1, unlike renderPage, and 0 or less takes the whole document. For page 2 the
// options are -f 2 -l 2, first and last page alike. The lone - sends the text to standard output.
std::optional<QString> pdfToText(const QByteArray& pdf, int page) {
    QStringList options{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        options << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                << QString::number(page);
    const auto out = runPoppler(QStringLiteral("pdftotext"), options, {QStringLiteral("-")}, pdf);
    if (!out) return std::nullopt;
    return QString::fromUtf8(*out);
}

std::map<QString, QString> pdfInfo(const QByteArray& pdf) {
    std::map<QString, QString> fields;
    const auto out = runPoppler(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates")}, {}, pdf);
    if (!out) return fields;
    for (const QString& line : QString::fromUtf8(*out).split(QLatin1Char('\n'))) {
        // Split at the first colon only, so a date with a time keeps its own colons in the value.
        // Lines without a colon are skipped.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0) fields[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return fields;
}

QStringList pdfStructure(const QByteArray& pdf) {
    const auto out = runPoppler(QStringLiteral("pdfinfo"), {QStringLiteral("-struct")}, {}, pdf);
    if (!out) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(*out).split(QLatin1Char('\n'))) {
        // The spaces in front of a line are kept, since they show how the elements are nested. The
        // loop variable is const, so the mark is removed from a copy.
        if (!line.trimmed().isEmpty()) lines << QString(line).remove(QStringLiteral(" (block)"));
    }
    return lines;
}
