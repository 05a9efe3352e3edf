#pragma once
// The three documents the office prints, each built from scratch as a complete PDF for one page
// format. They read the boxes through DB when called and change nothing. No widgets: the print
// preview (which shows and prints the PDF itself), the tests and zelvari-export call the same
// builders, so screen, paper and file hold the same pages for the same format.

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "functions/scoring/standings.h"
#include "models/records.h"

// A page format in PDF points: width and height (already exchanged for landscape) and the
// format's own margins, which the documents ignore (they keep 20 pt on every side).
struct PageFormat {
    double width = 0;
    double height = 0;
    double marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;

    static PageFormat a4();        // 595.275590551181 x 841.8897637795275, 2 cm margins
    static PageFormat letter();    // 612 x 792, 1 in margins
    PageFormat landscape() const;  // width and height exchanged (margins rotated)
};

// A built document, or the reason it could not be built (naming the record), shown by the
// preview in place of the pages.
struct Document {
    Document() = default;
    Document(QByteArray pdfBytes, QString failure)
        : pdf(std::move(pdfBytes)), error(std::move(failure)) {}

    QByteArray pdf;
    QString error;  // empty on success
    // What the document is called ("Result – Elocution English (Minor)"): the file's title and
    // the name of its print job. Set by the builders on success.
    QString name;
    int pages = 0;  // the PDF's page count, set by the builders
    // What the reader of the paper must know before printing it ("No points configured yet …",
    // "No results recorded …"), which the preview shows above the pages; empty for none.
    QString notice;
    // The print action asks once before printing a document with this notice (a result whose
    // Point column is all 0 for want of a point table).
    bool askBeforePrinting = false;

    bool ok() const { return error.isEmpty(); }
};

// The second step of a document: its layout and writing, which read no box and may run on any
// thread (a worker, so that a long text never stops the window). The first step, which reads the
// boxes and must run on the thread that owns them, is the prepare… function that returns it.
using DocumentWriter = std::function<Document()>;

// The participant list of `program`, read now and written by the writer returned.
DocumentWriter prepareParticipantPrint(const PageFormat& format, const ProgramObj& program);
// The result of the program `programId`, read now and written by the writer returned.
DocumentWriter prepareResultPrint(const PageFormat& format, const QString& programId);
// The team points of `standings` for `sectionFilter`, read now and written by the writer.
DocumentWriter prepareTeamScorePrint(const PageFormat& format, const Standings& standings,
                                     const QString& sectionFilter);

// The same documents in one call on the calling thread (prepare… and its writer).
//
// The participant list of `program`: one to three pages (more when rows would not fit).
Document generateParticipantPrint(const PageFormat& format, const ProgramObj& program);
// The result of the program `programId`: one page of its ranked participants in rank order;
// without any, the empty table under "No results recorded for this program yet".
Document generateResultPrint(const PageFormat& format, const QString& programId);

// A row of the result document, cell texts as printed, with the records it comes from.
struct ResultRow {
    QString participationId;  // the participation's key
    QString studentId;
    QString name;
    QString team;  // the team's name, shortened as printed
    QString morvaneId;
    QString grade;  // the grade's label
    QString point;  // the point text as stored
    QString rank;   // as stored
};

// The rows a program's result document prints, in its order, or the reason the document
// cannot be built (then no rows).
struct ResultRows {
    std::vector<ResultRow> rows;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The line of a result document without a ranked participant, above its empty table.
QString noResultsText();
// The notice of a result document printed on a desk without a point table.
QString noPointTableText();

// The rows of the result document of `programId`.
ResultRows resultRows(const QString& programId);
// The rows of the result document of each program given, by program id, reading each box once.
std::map<QString, ResultRows> resultRowsOf(const std::vector<ProgramObj>& programs);
// The standings as given, for `sectionFilter`, with the count of announced programs in the title.
Document generateTeamScorePrint(const PageFormat& format, const Standings& standings,
                                const QString& sectionFilter);

// The champions of `section` for the stage: "Champions – Junior" over a table Place · Name · Team
// · Morvane ID · Points of `rows` as given (ordered and placed by orderChampions, teams named by
// nameChampionTeams), continued on numbered pages when they do not fit one. Without `points` (no
// key of the point table counts any yet) a line under the title says that every figure is 0.
Document generateChampionsPrint(const PageFormat& format, const std::vector<ChampionRow>& rows,
                                const QString& section, bool points);
