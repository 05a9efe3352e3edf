// The result document: the ranked participants of one program in rank order, with team, Morvane
// ID, grade, points and rank, on one page (continued on further pages only when the rows do not
// fit on one). Its rows are public too (resultRows), so that a results table lists exactly what
// the document prints.

#include <algorithm>
#include <map>
#include <set>
#include <string>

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

// Gathers the rows of one program's result document, participation by participation in box
// order, and stops at the first that makes the document fail.
class ResultRowsBuilder {
public:
    ResultRowsBuilder(const ProgramObj& program, const PointTable& points)
        : points_(points),
          group_(*groupColumnFor(PointConsumer::ResultDocument, program.type)),
          students_(*DB::students),
          teams_(*DB::campus) {}

    // One participation of the program.
    void add(const boxstore::Key& key, const boxstore::Value& participation) {
        if (!result_.error.isEmpty()) return;
        const QString participationId = print::keyText(key);
        auto fail = [&](const QString& text) { result_.error = text; };

        // The student is read before the rank, so an unranked participation with a missing
        // student fails too.
        const auto studentId = print::textField(participation, "studentid");
        if (!studentId)
            return fail(
                QStringLiteral("Participation %1 has no \"studentid\" text").arg(participationId));
        const auto student = students_.get(boxstore::Key(studentId->toStdString()));
        if (!student)
            return fail(QStringLiteral("Student %1 of participation %2 is not in the student box")
                            .arg(*studentId, participationId));

        // Without a rank (missing or null) a participation records no result, as "0".
        const boxstore::Value* rankValue = participation.find("rank");
        if (!rankValue || rankValue->isNull()) return;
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
            if (const auto team = teams_.get(boxstore::Key(teamKey->toStdString()))) {
                const auto name = print::textField(*team, "name");
                if (!name)
                    return fail(QStringLiteral("Team %1 of student %2 has no \"name\" text")
                                    .arg(*teamKey, *studentId));
                teamName = *name;
            }
        }

        ranked_.push_back(*rankNumber);
        result_.rows.push_back(ResultRow{participationId, *studentId, fields[0],
                                         smallSentence(teamName), fields[1], getGrade(*grade),
                                         getPoint(points_, *rank, *grade, group_), *rank});
    }

    // The rows in rank order, equal ranks in box order; none when the document fails.
    ResultRows finish() {
        if (!result_.error.isEmpty()) {
            result_.rows.clear();
            return std::move(result_);
        }
        std::vector<std::size_t> order(result_.rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return lessNumber(ranked_[a], ranked_[b]);
        });
        ResultRows sorted;
        sorted.rows.reserve(order.size());
        for (std::size_t i : order) sorted.rows.push_back(std::move(result_.rows[i]));
        return sorted;
    }

private:
    const PointTable& points_;
    bool group_;
    const boxstore::Box& students_;
    const boxstore::Box& teams_;
    std::vector<QString> ranked_;  // the rank of each row as wholeNumber() gives it
    ResultRows result_;
};

// The program record under the id, or the failure naming it.
std::optional<ProgramObj> readProgram(const QString& programId, QString& error) {
    const auto record = DB::program->get(boxstore::Key(programId.toStdString()));
    if (!record) {
        error = QStringLiteral("Program %1 is not in the program box").arg(programId);
        return std::nullopt;
    }
    try {
        return ProgramObj(*record);
    } catch (const RecordError& e) {
        error = QStringLiteral("Program %1 cannot be read: %2")
                    .arg(programId, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

ResultRows rowsOfProgram(const ProgramObj& program) {
    // The point table is read once for the whole document.
    const PointTable points = PointTable::read(*DB::rankPoint);
    ResultRowsBuilder builder(program, points);
    print::forEachParticipationOf(
        *DB::programList, std::set<std::string, std::less<>>{program.id.toStdString()},
        [&](const std::string&, const boxstore::Key& key, const boxstore::Value& participation) {
            builder.add(key, participation);
        });
    return builder.finish();
}

}  // namespace

ResultRows resultRows(const QString& programId) {
    if (QString error = print::environmentError(true); !error.isEmpty()) return {{}, error};
    QString error;
    const auto program = readProgram(programId, error);
    if (!program) return {{}, error};
    return rowsOfProgram(*program);
}

std::map<QString, ResultRows> resultRowsOf(const std::vector<ProgramObj>& programs) {
    std::map<QString, ResultRows> out;
    if (QString error = print::environmentError(true); !error.isEmpty()) {
        for (const ProgramObj& program : programs) out[program.id] = ResultRows{{}, error};
        return out;
    }
    const PointTable points = PointTable::read(*DB::rankPoint);
    std::map<std::string, ResultRowsBuilder, std::less<>> builders;
    for (const ProgramObj& program : programs)
        builders.try_emplace(program.id.toStdString(), program, points);
    print::forEachParticipationOf(
        *DB::programList, builders,
        [](auto& builder, const boxstore::Key& key, const boxstore::Value& participation) {
            builder.second.add(key, participation);
        });
    for (auto& [id, builder] : builders) out[QString::fromStdString(id)] = builder.finish();
    return out;
}

DocumentWriter prepareResultPrint(const PageFormat& format, const QString& programId) {
    if (QString error = print::environmentError(true); !error.isEmpty())
        return print::failedWriter(error);
    QString error;
    const auto program = readProgram(programId, error);
    if (!program) return print::failedWriter(error);
    if (!print::headerImage()) return print::failedWriter(print::headerImageError());

    ResultRows rows = rowsOfProgram(*program);
    if (!rows.ok()) return print::failedWriter(rows.error);

    const bool shared = programsSharingName(*DB::program).contains(program->id);
    print::TableDocument document;
    document.name = QStringLiteral("Result – ") + print::programLabel(*program, shared);
    document.subject = QStringLiteral("Result of program %1").arg(program->id);
    document.title = QStringLiteral("Result: ") + programTitle(program->name, program->id, shared);
    document.sectionLine = program->section.toUpper();
    document.columns = {QStringLiteral("Name"),       QStringLiteral("Team"),
                        QStringLiteral("Morvane ID"), QStringLiteral("Grade"),
                        QStringLiteral("Point"),      QStringLiteral("Rank")};
    document.rows.reserve(rows.rows.size());
    for (const ResultRow& row : rows.rows)
        document.rows.push_back(
            {row.name, row.team, row.morvaneId, row.grade, row.point, row.rank});
    // One page; a list too long for it is laid out again on as many numbered pages as it fills.
    document.runs = {static_cast<int>(document.rows.size())};
    document.unnumberedPages = 1;
    // A paper that would mislead says so: on the page itself when nobody is ranked yet, above
    // the preview when every Point is 0 for want of a point table.
    QString notice;
    bool ask = false;
    if (document.rows.empty()) {
        notice = noResultsText();
        document.lead = notice;
    } else if (!PointTable::read(*DB::rankPoint).anyPoints()) {
        notice = noPointTableText();
        ask = true;
    }
    return [write = print::tableWriter(format, std::move(document)), notice, ask] {
        Document built = write();
        if (built.ok()) {
            built.notice = notice;
            built.askBeforePrinting = ask;
        }
        return built;
    };
}

Document generateResultPrint(const PageFormat& format, const QString& programId) {
    return prepareResultPrint(format, programId)();
}

QString noResultsText() { return QStringLiteral("No results recorded for this program yet"); }

QString noPointTableText() {
    return QStringLiteral(
        "No points configured yet \u2014 the Point column shows 0; import the point table in "
        "Settings");
}
