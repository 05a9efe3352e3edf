// zelvari-export: documents and CSV from the box files of Zelvari Software, through the same
// document builders and computations as the application's screens, so that a screen, its paper
// and its CSV agree.
//
// The boxes are read from copies of their data files (box_copy.h): the application may keep
// running and its files are never written. Notes the store and the record readers print while
// reading (recovery, skipped records) go to standard error, so that standard output carries only
// the requested output.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "box_copy.h"
#include "csv.h"
#include "file_names.h"
#include "functions/certificates/certificates.h"
#include "functions/font_warnings.h"
#include "functions/print/certificates.h"
#include "functions/print/documents.h"
#include "functions/result_history.h"
#include "functions/scoring/point_file.h"
#include "functions/scoring/points.h"
#include "functions/scoring/results.h"
#include "functions/scoring/standings.h"
#include "functions/settings_loader.h"
#include "functions/text.h"
#include "models/console.h"
#include "models/db.h"
#include "models/process_end.h"
#include "models/records.h"
#include "scoreboard_command.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fdopen _fdopen
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// The help text lists these statuses too, so a change here needs the same change there.
constexpr int kOk = 0;
constexpr int kDocumentFailure = 1;
constexpr int kUnreadableBox = 2;
constexpr int kUsage = 64;

const char* const kHelp =
    R"(zelvari-export: documents and CSV from the box files of Zelvari Software.

Usage:
  zelvari-export [--data-dir DIR] [--page a4|letter] [--landscape] COMMAND

Commands:
  participants PROGRAM_ID -o FILE       participant list (PDF)
  result PROGRAM_ID -o FILE             result document (PDF)
  results-all -o FOLDER                 one result PDF per program with a ranked participant,
                                        named PROGRAM_ID.pdf; an id that is not a plain
                                        lower-case file name is percent-encoded ("P1" gives
                                        %501.pdf), and each such name is told on standard error;
                                        a link already in the folder under a file's name is
                                        replaced by the file, never written through
  team-points [--section KEY] -o FILE   team points document for the standings of KEY
                                        (default all)
  standings [--section KEY]             CSV: position, campusId, name, minor, premier, subjunior,
                                        junior, senior, all; ordered by KEY (default all)
  champions --section KEY               CSV: position, studentid, name, morvaneId, team, points;
                                        the position is the place (equal points share one) and
                                        the team is the team's name. With -o FILE.pdf (a name
                                        ending in .pdf) the champions document instead (PDF)
  results                               CSV: programid, program, section, announced, rank,
                                        studentid, name, grade, points; the rows of the
                                        programs' result documents, as they print them
  points                                the point table as JSON, all 56 keys in grid order
  certificates PROGRAM_ID -o FILE       the program's certificates (PDF), one page each, on the
                                        paper and page format of the certificate layout; a
                                        program not announced yet gives none (exit 1)
  certificates-all -o FOLDER            one certificates PDF per announced program in which
                                        somebody earns one, named as results-all names its files
  alignment-page -o FILE                the alignment page of the pre-printed form (PDF)
  certificate-register                  CSV: number, programid, program, studentid, student,
                                        team, place, grade, firstPrinted, lastPrinted; every
                                        certificate the rule of the certificate layout gives,
                                        printed or not, in program then rank order
  history [--program ID]                CSV: time, kind, programid, program, participationid,
                                        studentid, name, before, sent, answer, reason,
                                        answeredAt, later; every result and program flag this
                                        desk sent, oldest first (only those of program ID with
                                        --program). Times are UTC (ISO 8601); a result is
                                        "grade,rank" in stored values ("aplus,0"), a flag 1 or 0;
                                        later lists the different values later downloads showed
                                        ("time value", joined by "; ")
  scoreboard [--section KEY] [--size WxH] -o FILE.png
                                        the hall's scoreboard as a PNG (default 1920x1080): the
                                        first page of KEY (default all) and the latest results
  --help                                this text

--data-dir is the store directory (default: the application's own data folder). --page and
--landscape choose the page format of the documents (default A4 portrait); certificates take
theirs from the certificate layout. zelvari-export never writes the boxes, so certificates it
writes are numbered as the application numbers them but not recorded as printed. KEY is minor,
premier, subjunior, junior, senior or, for team-points, standings and scoreboard, all. The CSV and JSON
commands write to standard output unless -o FILE is given; -o - is standard output.

The box files are copied and read from the copies, without their locks; nothing is written to
the data folder, so the export works beside the running application. CSV is RFC 4180, UTF-8,
with a header row.

Exit status: 0 done, 1 a document could not be built (the reason on standard error), 2 a box
cannot be read, 64 a wrong command line.
)";

struct Options {
    QString dataDir;
    PageFormat format = PageFormat::a4();
    QString command;
    QStringList operands;
    QString output;
    std::optional<QString> section;
    std::optional<QString> program;  // history --program
    QSize size = kDefaultBoardSize;  // scoreboard --size
    bool sizeGiven = false;
    bool help = false;
};

// Parses the command line into `options`; returns an error text for a wrong one.
QString parse(const QStringList& args, Options& options) {
    bool landscape = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--data-dir")) {
            if (!value(options.dataDir)) return QStringLiteral("--data-dir needs a folder");
        } else if (arg == QLatin1String("--page")) {
            QString page;
            if (!value(page)) return QStringLiteral("--page needs a4 or letter");
            if (page == QLatin1String("a4")) {
                options.format = PageFormat::a4();
            } else if (page == QLatin1String("letter")) {
                options.format = PageFormat::letter();
            } else {
                return QStringLiteral("--page takes a4 or letter, not %1").arg(page);
            }
        } else if (arg == QLatin1String("--landscape")) {
            landscape = true;
        } else if (arg == QLatin1String("-o")) {
            if (!value(options.output)) return QStringLiteral("-o needs a file name");
        } else if (arg == QLatin1String("--section")) {
            QString key;
            if (!value(key)) return QStringLiteral("--section needs a key");
            options.section = key;
        } else if (arg == QLatin1String("--program")) {
            QString id;
            if (!value(id)) return QStringLiteral("--program needs a program id");
            options.program = id;
        } else if (arg == QLatin1String("--size")) {
            QString size;
            if (!value(size)) return QStringLiteral("--size needs WIDTHxHEIGHT");
            if (QString e = parseBoardSize(size, options.size); !e.isEmpty()) return e;
            options.sizeGiven = true;
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            return QStringLiteral("Unknown option %1").arg(arg);
        } else if (options.command.isEmpty()) {
            options.command = arg;
        } else {
            options.operands << arg;
        }
    }
    if (options.help) return {};
    if (landscape) options.format = options.format.landscape();
    if (options.command.isEmpty()) return QStringLiteral("No command given");

    const QString& c = options.command;
    const bool needsProgram = c == QLatin1String("participants") || c == QLatin1String("result") ||
                              c == QLatin1String("certificates");
    const bool document = needsProgram || c == QLatin1String("results-all") ||
                          c == QLatin1String("certificates-all") ||
                          c == QLatin1String("alignment-page") ||
                          c == QLatin1String("team-points") || c == QLatin1String("scoreboard");
    const bool table = c == QLatin1String("standings") || c == QLatin1String("champions") ||
                       c == QLatin1String("results") || c == QLatin1String("points") ||
                       c == QLatin1String("certificate-register") || c == QLatin1String("history");
    if (!document && !table) return QStringLiteral("Unknown command %1").arg(c);
    if (options.operands.size() != (needsProgram ? 1 : 0))
        return needsProgram ? QStringLiteral("%1 takes one PROGRAM_ID").arg(c)
                            : QStringLiteral("%1 takes no operand").arg(c);
    if (document && options.output.isEmpty()) return QStringLiteral("%1 needs -o").arg(c);
    if ((c == QLatin1String("results-all") || c == QLatin1String("certificates-all")) &&
        options.output == QLatin1String("-"))
        return QStringLiteral("%1 writes into a folder, not to standard output").arg(c);

    const bool sectionAllowed = c == QLatin1String("team-points") ||
                                c == QLatin1String("standings") ||
                                c == QLatin1String("champions") || c == QLatin1String("scoreboard");
    if (options.sizeGiven && c != QLatin1String("scoreboard"))
        return QStringLiteral("%1 takes no --size").arg(c);
    if (options.section && !sectionAllowed) return QStringLiteral("%1 takes no --section").arg(c);
    if (options.program && c != QLatin1String("history"))
        return QStringLiteral("%1 takes no --program").arg(c);
    if (c == QLatin1String("champions")) {
        if (!options.section) return QStringLiteral("champions needs --section");
        if (std::find_if(kSectionKeys.begin(), kSectionKeys.end(), [&](const char* k) {
                return *options.section == QLatin1String(k);
            }) == kSectionKeys.end())
            return QStringLiteral("Unknown section %1").arg(*options.section);
    } else if (options.section &&
               std::find_if(kStandingKeys.begin(), kStandingKeys.end(), [&](const char* k) {
                   return *options.section == QLatin1String(k);
               }) == kStandingKeys.end()) {
        return QStringLiteral("Unknown section %1").arg(*options.section);
    }
    return {};
}

// Where requested output goes: standard output as it was at start (the process's standard
// output now leads to standard error, for the notes of the readers).
FILE* realStdout = stdout;

void redirectNotesToStderr() {
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    if (saved < 0) return;
#ifdef _WIN32
    // Documents and CSV go out byte for byte: Windows' text mode would make each "\r\n" of the
    // CSV "\r\r\n" and break a PDF written to standard output.
    _setmode(saved, _O_BINARY);
#endif
    FILE* out = fdopen(saved, "wb");
    if (!out) return;
    if (dup2(fileno(stderr), fileno(stdout)) < 0) return;
    realStdout = out;
}

// One line on standard error, through the console's one door: an id or a name from the server
// is shown whole (a NUL as "\x00", not the end of the line) and cannot drive the terminal.
void complain(const QString& text) { consoleLine(text, stderr); }

// Writes `bytes` to the file, or to standard output for "-" (or no file).
bool writeOutput(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty() || path == QLatin1String("-")) {
        // A full disk or closed pipe may show only when the buffer is flushed, so both the count
        // and the flush decide. The flush runs even after a short write.
        const bool ok = std::fwrite(bytes.constData(), 1, bytes.size(), realStdout) ==
                        static_cast<std::size_t>(bytes.size());
        return std::fflush(realStdout) == 0 && ok;
    }
    QFile file(path);
    // Opening empties an existing file, so callers come here only with finished bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // QFile buffers its writes; flushing here lets a late write error reach the caller instead of
    // being lost when the file closes.
    return file.flush();
}

int writeOrFail(const QString& path, const QByteArray& bytes) {
    if (writeOutput(path, bytes)) return kOk;
    complain(QStringLiteral("Cannot write %1").arg(path));
    return kDocumentFailure;
}

// A document that failed to build is reported before the path is touched, so a file already there
// keeps its contents.
int writeDocument(const Document& document, const QString& path) {
    if (!document.ok()) {
        complain(document.error);
        return kDocumentFailure;
    }
    return writeOrFail(path, document.pdf);
}

// A file of results-all or certificates-all, whose names the tool makes up inside the folder
// asked for: a link already there under that name is replaced by the document, never written
// through (it could lead to any file of the user's).
int writeIntoFolder(const Document& document, const QString& path) {
    const QFileInfo existing(path);
    if ((existing.isSymbolicLink() || existing.isJunction()) && !QFile::remove(path)) {
        complain(QStringLiteral("Cannot replace the link %1").arg(path));
        return kDocumentFailure;
    }
    return writeDocument(document, path);
}

std::optional<ProgramObj> programRecord(const QString& id) {
    return readRecord<ProgramObj>(*DB::program, boxstore::Key(id.toStdString()));
}

int participants(const Options& o) {
    // The participant document is built from the record itself, so a missing id is told here. The
    // result command passes its id to generateResultPrint() and relies on the document's own
    // error.
    const auto program = programRecord(o.operands[0]);
    if (!program) {
        complain(QStringLiteral("Program %1 is not in the program box").arg(o.operands[0]));
        return kDocumentFailure;
    }
    return writeDocument(generateParticipantPrint(o.format, *program), o.output);
}

// One result document per program with a ranked participant, each inside the folder under a
// name made safe from its id; a changed name is told on standard error.
int resultsAll(const Options& o) {
    if (!QDir().mkpath(o.output)) {
        complain(QStringLiteral("Cannot create the folder %1").arg(o.output));
        return kDocumentFailure;
    }
    const QDir folder(o.output);
    const auto ranked = rankedByProgram(*DB::programList);
    int status = kOk;
    for (const ProgramObj& program : readRecords<ProgramObj>(*DB::program)) {
        if (!ranked.count(program.id)) continue;
        const QString plain = program.id + QStringLiteral(".pdf");
        const QString name = safeFileName(program.id, QStringLiteral(".pdf"));
        if (name != plain) {
            complain(QStringLiteral("Program \"%1\" is written as %2").arg(program.id, name));
        }
        const int done =
            writeIntoFolder(generateResultPrint(o.format, program.id), folder.filePath(name));
        if (done != kOk) status = done;
    }
    return status;
}

// Shared by the standings CSV and the team points document, so that both show the same totals in
// the same order for a given key.
Standings standingsFor(const QString& key) {
    return computeStandings(*DB::campus, *DB::programList, *DB::program,
                            PointTable::read(*DB::rankPoint), key);
}

int standingsCsv(const Options& o) {
    const QString key = o.section.value_or(QStringLiteral("all"));
    QByteArray out;
    QStringList header{QStringLiteral("position"), QStringLiteral("campusId"),
                       QStringLiteral("name")};
    // The header takes its columns from kStandingKeys and the rows take theirs from entry.points,
    // so both must have the same order, or totals end up under the wrong heading.
    for (const char* column : kStandingKeys) header << QString::fromLatin1(column);
    appendCsvRecord(out, header);
    int position = 0;
    for (const StandingsEntry& entry : standingsFor(key)) {
        // The position is the row number from 1, so teams with equal totals still get different
        // positions.
        QStringList row{QString::number(++position), entry.team.campusId, entry.team.name};
        for (std::int64_t total : entry.points) row << QString::number(total);
        appendCsvRecord(out, row);
    }
    return writeOrFail(o.output, out);
}

// The champions of the section as the screen lists them: as CSV, or as the champions document
// when the output is a file whose name ends in ".pdf".
int champions(const Options& o) {
    const PointTable points = PointTable::read(*DB::rankPoint);
    std::vector<ChampionRow> rows =
        championRows(*DB::programList, *DB::program, *DB::students, points, *o.section);
    nameChampionTeams(rows, *DB::campus);
    if (o.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return writeDocument(generateChampionsPrint(o.format, rows, *o.section, points.anyPoints()),
                             o.output);
    QByteArray out;
    appendCsvRecord(out, {"position", "studentid", "name", "morvaneId", "team", "points"});
    for (const ChampionRow& row : rows) {
        appendCsvRecord(out, {QString::number(row.place), row.id, row.name(), row.morvaneId(),
                              row.team, QString::number(row.point)});
    }
    return writeOrFail(o.output, out);
}

// The rows of the result documents of the programs with a ranked participant (those that
// results-all writes), in the results screen's order of programs and each document's order of
// rows, with the document's grade and point texts. A program whose document cannot be built is
// left out and its failure told on standard error (exit 1).
int resultsCsv(const Options& o) {
    const auto ranked = rankedByProgram(*DB::programList);
    std::vector<ProgramObj> programs;
    // Filtering after ordering keeps the screen's order among the programs that remain. The
    // records are moved out because the ordered list is not used again.
    for (ProgramObj& program : orderResults(readRecords<ProgramObj>(*DB::program))) {
        if (ranked.count(program.id)) programs.push_back(std::move(program));
    }
    const auto rows = resultRowsOf(programs);
    int status = kOk;
    QByteArray out;
    appendCsvRecord(out, {"programid", "program", "section", "announced", "rank", "studentid",
                          "name", "grade", "points"});
    for (const ProgramObj& program : programs) {
        // Every program passed to resultRowsOf() needs an entry here, even a failed one, since
        // at() offers no fallback.
        const ResultRows& printed = rows.at(program.id);
        if (!printed.ok()) {
            complain(printed.error);
            status = kDocumentFailure;
            continue;
        }
        // The program's own columns repeat on each row, and a program whose document has no rows
        // adds nothing to the table.
        for (const ResultRow& row : printed.rows) {
            appendCsvRecord(
                out, {program.id, program.name, program.section, program.resultAnnounced, row.rank,
                      row.studentId, row.name, row.grade, row.point});
        }
    }
    // The table is written even when some programs were left out, so the output can be usable
    // although the exit status is 1. A failed write takes precedence over that status.
    const int written = writeOrFail(o.output, out);
    return written != kOk ? written : status;
}

// The result history of the data folder's desk (functions/result_history.h), oldest first; a data
// folder without one gives the header alone.
int historyCsv(const Options& o) {
    const auto iso = [](const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); };
    QByteArray out;
    appendCsvRecord(out, {"time", "kind", "programid", "program", "participationid", "studentid",
                          "name", "before", "sent", "answer", "reason", "answeredAt", "later"});
    if (DB::history) {
        for (const HistoryChange& c : allHistory(*DB::history, o.program)) {
            const auto program =
                readRecord<ProgramObj>(*DB::program, boxstore::Key(c.programId.toStdString()));
            QStringList later;
            for (const auto& [at, value] : c.later) later << iso(at) + QLatin1Char(' ') + value;
            appendCsvRecord(
                out,
                {iso(c.at), historyKindName(c.kind), c.programId,
                 program ? program->name : QString(), c.participationId, c.studentId, c.name,
                 c.before, c.sent, historyAnswerName(c.answer), c.reason,
                 c.answeredAt ? iso(*c.answeredAt) : QString(), later.join(QStringLiteral("; "))});
        }
    }
    return writeOrFail(o.output, out);
}

// The point table file of the settings screen, byte for byte: every point key in grid order.
int pointsJson(const Options& o) {
    return writeOrFail(o.output, pointTableJson(PointTable::read(*DB::rankPoint)));
}

// The certificate layout of the data folder, or the defaults when it holds none; a stored
// layout that cannot be read is told on standard error and the defaults apply.
CertificateLayout certificateLayout() {
    const LayoutRead stored = storedLayout(DB::certificateLayout);
    if (!stored.ok()) complain(stored.error + QStringLiteral(" The default layout applies."));
    return stored.layout;
}

// Every certificate the rule gives, numbered as the application numbers it. A participant without
// a name is listed with an empty name and a program that cannot be read is left out; each is told
// on standard error (exit 1).
int certificateRegisterCsv(const Options& o) {
    const CertificateList list = certificateRegister(certificateLayout().rule);
    QByteArray out;
    appendCsvRecord(out, registerHeader());
    for (const Certificate& c : list.certificates) appendCsvRecord(out, registerRow(c));
    for (const QString& problem : list.problems) complain(problem);
    const int written = writeOrFail(o.output, out);
    return written != kOk ? written : list.problems.isEmpty() ? kOk : kDocumentFailure;
}

// The printable certificates of the programs, with a report of every one left out; the document
// fails only when it cannot be written.
struct CertificateRun {
    Document document;
    QStringList problems;
};

CertificateRun certificateRun(const CertificateLayout& layout, const QString& programId) {
    CertificateList list = certificatesToPrint({programId}, layout.rule);
    QString title = QStringLiteral("Certificates");
    if (!list.certificates.empty())
        title += QStringLiteral(" – ") + list.certificates.front().program;
    return {generateCertificates(layout, list.printable(), QDate::currentDate(), title),
            list.problems};
}

int certificates(const Options& o) {
    const CertificateRun run = certificateRun(certificateLayout(), o.operands[0]);
    for (const QString& problem : run.problems) complain(problem);
    const int written = writeDocument(run.document, o.output);
    return written != kOk ? written : run.problems.isEmpty() ? kOk : kDocumentFailure;
}

// One certificates PDF per program in which somebody earns one, named as results-all names them;
// a program that cannot be read gets no file (its problem says why). The certificates are listed
// once for all programs.
int certificatesAll(const Options& o) {
    if (!QDir().mkpath(o.output)) {
        complain(QStringLiteral("Cannot create the folder %1").arg(o.output));
        return kDocumentFailure;
    }
    const QDir folder(o.output);
    const CertificateLayout layout = certificateLayout();
    // The announced programs only, as the Results screen prints them: a program not announced
    // yet gives no certificates, which is no failure here.
    QStringList announced;
    for (const QString& id : programsWithCertificates(layout.rule)) {
        const auto program = id.toUtf8().size() <= 255 ? programRecord(id) : std::nullopt;
        if (!program || notAnnouncedYet(*program).isEmpty()) announced << id;
    }
    const CertificateList list = certificatesOf(announced, layout.rule);
    for (const QString& problem : list.problems) complain(problem);
    int status = list.problems.isEmpty() ? kOk : kDocumentFailure;
    const auto printable = list.printable();
    for (auto from = printable.begin(); from != printable.end();) {
        const QString& id = (*from)->programId;
        auto to = std::find_if(from, printable.end(),
                               [&](const Certificate* c) { return c->programId != id; });
        const QString name = safeFileName(id, QStringLiteral(".pdf"));
        if (name != id + QStringLiteral(".pdf"))
            complain(QStringLiteral("Program \"%1\" is written as %2").arg(id, name));
        const int done = writeIntoFolder(
            generateCertificates(layout, {from, to}, QDate::currentDate(),
                                 QStringLiteral("Certificates – ") + (*from)->program),
            folder.filePath(name));
        if (done != kOk) status = done;
        from = to;
    }
    return status;
}

int scoreboard(const Options& o) {
    QString error;
    const QByteArray png = scoreboardPng(o.section.value_or(QStringLiteral("all")), o.size, error);
    if (png.isEmpty()) {
        complain(error);
        return kDocumentFailure;
    }
    return writeOrFail(o.output, png);
}

int run(const Options& o) {
    const QString& c = o.command;
    if (c == QLatin1String("participants")) return participants(o);
    if (c == QLatin1String("result"))
        return writeDocument(generateResultPrint(o.format, o.operands[0]), o.output);
    if (c == QLatin1String("results-all")) return resultsAll(o);
    if (c == QLatin1String("team-points")) {
        const QString key = o.section.value_or(QStringLiteral("all"));
        return writeDocument(generateTeamScorePrint(o.format, standingsFor(key), key), o.output);
    }
    if (c == QLatin1String("standings")) return standingsCsv(o);
    if (c == QLatin1String("champions")) return champions(o);
    if (c == QLatin1String("results")) return resultsCsv(o);
    if (c == QLatin1String("scoreboard")) return scoreboard(o);
    if (c == QLatin1String("certificate-register")) return certificateRegisterCsv(o);
    if (c == QLatin1String("history")) return historyCsv(o);
    if (c == QLatin1String("certificates")) return certificates(o);
    if (c == QLatin1String("certificates-all")) return certificatesAll(o);
    if (c == QLatin1String("alignment-page"))
        return writeDocument(generateAlignmentPage(certificateLayout()), o.output);
    return pointsJson(o);
}

// The whole run; main() ends the process with its status once everything here is gone.
int exportMain(int argc, char** argv) {
    // Fonts and images need a GUI application, never a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Malayalam and Arabic names make Qt note a font fallback on standard error each time; the
    // documents are right, so the notes are only noise beside the tool's own messages.
    silenceFontFallbackWarnings();
    // The names that choose the application's data folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvari"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvari Software"));

    Options options;
    const QString usage = parse(app.arguments(), options);
    if (options.help) {
        std::fputs(kHelp, stdout);
        return kOk;
    }
    if (!usage.isEmpty()) {
        complain(usage + QStringLiteral(" (zelvari-export --help)"));
        return kUsage;
    }
    redirectNotesToStderr();

    CommandLine where;
    where.dataDir = options.dataDir;
    const QString dataDir = storeDirectory(where);
    BoxCopies boxes;
    QString error;
    if (!boxes.open(dataDir, error)) {
        complain(error);
        return kUnreadableBox;
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        // A record the computations could not read (they skip what they can).
        complain(QStringLiteral("Export failed: %1").arg(QString::fromUtf8(e.what())));
        return kDocumentFailure;
    }
}

}  // namespace

int main(int argc, char** argv) { endProcess(exportMain(argc, argv)); }
