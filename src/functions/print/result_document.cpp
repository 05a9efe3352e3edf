// The result document: the ranked participants of one program in rank order, with team, Morvane
// ID, grade, points and rank, on one page (continued on further pages only when the rows do not
// fit on one).

#include <algorithm>

#include "functions/print/documents.h"
#include "functions/scoring/points.h"
#include "functions/text.h"
#include "models/db.h"
#include "record_fields.h"
#include "table_document.h"

namespace {

// A rank read as a decimal whole number of any length: its digits without leading zeros, so
// that a shorter text is a smaller number and texts of equal length compare as numbers.
// Nothing when the text is not a run of decimal digits.
std::optional<QString> wholeNumber(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    qsizetype zeros = 0;
    while (zeros < text.size() && text[zeros] == QLatin1Char('0')) ++zeros;
    return text.mid(zeros);
}

bool lessNumber(const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

struct RankedRow {
    QString rankNumber;  // the rank as wholeNumber() gives it
    QStringList cells;
};

}  // namespace

Document generateResultPrint(const PageFormat& format, const QString& programId) {
    if (QString error = print::environmentError(true); !error.isEmpty()) return {{}, error};

    const auto record = DB::program->get(boxstore::Key(programId.toStdString()));
    if (!record) return {{}, QStringLiteral("Program %1 is not in the program box").arg(programId)};
    std::optional<ProgramObj> program;
    try {
        program.emplace(*record);
    } catch (const RecordError& e) {
        return {{},
                QStringLiteral("Program %1 cannot be read: %2")
                    .arg(programId, QString::fromUtf8(e.what()))};
    }
    if (!print::headerImage()) return {{}, print::headerImageError()};

    // The point table is read once for the whole document.
    const PointTable points = PointTable::read(*DB::rankPoint);
    const bool group = *groupColumnFor(PointConsumer::ResultDocument, program->type);

    QString error;
    std::vector<RankedRow> ranked;
    const boxstore::Box& students = *DB::students;
    const boxstore::Box& teams = *DB::campus;
    DB::programList->forEach([&](const boxstore::Key& key, const boxstore::Value& participation) {
        if (!error.isEmpty() || print::textField(participation, "programid") != programId) return;
        const QString participationId = print::keyText(key);
        auto fail = [&](const QString& text) { error = text; };

        // The student is read before the rank, so an unranked participation with a missing
        // student fails too.
        const auto studentId = print::textField(participation, "studentid");
        if (!studentId)
            return fail(
                QStringLiteral("Participation %1 has no \"studentid\" text").arg(participationId));
        const auto student = students.get(boxstore::Key(studentId->toStdString()));
        if (!student)
            return fail(QStringLiteral("Student %1 of participation %2 is not in the student box")
                            .arg(*studentId, participationId));

        const auto rank = print::textField(participation, "rank");
        if (!rank)
            return fail(
                QStringLiteral("Participation %1 has no \"rank\" text").arg(participationId));
        const auto rankNumber = wholeNumber(*rank);
        if (!rankNumber)
            return fail(QStringLiteral("Participation %1 has the rank \"%2\", which is not a "
                                       "whole number")
                            .arg(participationId, *rank));
        if (rankNumber->isEmpty()) return;  // the number 0: "No Rank"

        const auto grade = print::textField(participation, "grade");
        if (!grade)
            return fail(
                QStringLiteral("Participation %1 has no \"grade\" text").arg(participationId));
        QString fields[2];
        const char* names[2] = {"name", "morvaneId"};
        for (int i = 0; i < 2; ++i) {
            const auto text = print::textField(*student, names[i]);
            if (!text)
                return fail(QStringLiteral("Student %1 of participation %2 has no \"%3\" text")
                                .arg(*studentId, participationId, QString::fromLatin1(names[i])));
            fields[i] = *text;
        }

        // A team key without a team record prints an empty cell.
        QString teamName;
        if (const auto teamKey = print::textField(*student, "team")) {
            if (const auto team = teams.get(boxstore::Key(teamKey->toStdString()))) {
                const auto name = print::textField(*team, "name");
                if (!name)
                    return fail(QStringLiteral("Team %1 of student %2 has no \"name\" text")
                                    .arg(*teamKey, *studentId));
                teamName = *name;
            }
        }

        ranked.push_back(RankedRow{*rankNumber,
                                   {fields[0], smallSentence(teamName), fields[1], getGrade(*grade),
                                    getPoint(points, *rank, *grade, group), *rank}});
    });
    if (!error.isEmpty()) return {{}, error};

    // Equal ranks keep the box order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedRow& a, const RankedRow& b) {
        return lessNumber(a.rankNumber, b.rankNumber);
    });

    print::TableDocument document;
    document.title = QStringLiteral("Result: ") + program->name;
    document.sectionLine = program->section.toUpper();
    document.columns = {QStringLiteral("Name"),       QStringLiteral("Team"),
                        QStringLiteral("Morvane ID"), QStringLiteral("Grade"),
                        QStringLiteral("Point"),      QStringLiteral("Rank")};
    document.rows.reserve(ranked.size());
    for (RankedRow& row : ranked) document.rows.push_back(std::move(row.cells));
    document.runs = {static_cast<int>(document.rows.size())};
    document.unnumberedPages = 1;
    return print::writeTableDocument(format, document);
}
