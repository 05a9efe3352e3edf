#include "fest_fixture.h"

#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "models/db.h"

void FestBoxes::SetUp() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    openBoxes();
}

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
    store_.reset();
    openBoxes();
}

void FestBoxes::TearDown() {
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = nullptr;
    DB::certificateLayout = DB::certificateNumbers = nullptr;
    store_.reset();
    dir_.reset();
}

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
    DB::campus->put(campusId.toStdString(),
                    record({{"id", campusId}, {"campusId", campusId}, {"name", name}}));
}

void FestBoxes::addParticipation(const QString& id, const QString& programId,
                                 const QString& studentId, const QString& rank,
                                 const QString& grade) {
    DB::programList->put(id.toStdString(), record({{"id", id},
                                                   {"programid", programId},
                                                   {"studentid", studentId},
                                                   {"rank", rank},
                                                   {"grade", grade}}));
}

void FestBoxes::setPoint(const QString& key, const QString& text) {
    DB::rankPoint->put(key.toStdString(), boxstore::Value(text.toStdString()));
}

namespace {

// Qt Pdf reads files synchronously; a buffer would be read in the background.
bool loadPdf(QPdfDocument& document, QTemporaryFile& file, const QByteArray& pdf) {
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) return false;
    return document.load(file.fileName()) == QPdfDocument::Error::None;
}

}  // namespace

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

QStringList pdfFontNames(const QByteArray& pdf) {
    QStringList names;
    static const QRegularExpression baseFont(
        QStringLiteral("/BaseFont\\s*/(?:[A-Z]{6}\\+)?([^\\s/>]+)"));
    auto it = baseFont.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!names.contains(name)) names << name;
    }
    return names;
}

namespace {

// Runs a poppler tool on the PDF written to a temporary file, given between the options and
// the arguments after it; its standard output, or nothing.
std::optional<QByteArray> runPoppler(const QString& tool, QStringList options,
                                     const QStringList& after, const QByteArray& pdf) {
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) return std::nullopt;
    options << file.fileName() << after;
    QProcess process;
    process.start(tool, options);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

}  // namespace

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
        if (!line.trimmed().isEmpty()) lines << QString(line).remove(QStringLiteral(" (block)"));
    }
    return lines;
}
