// The participant list: every participation of a program in box order, one row each, with the
// student's name, team key and Morvane ID and two blank columns for the stage ("Code", "Sign").

#include <set>
#include <string>

#include "functions/print/documents.h"
#include "functions/text.h"
#include "models/db.h"
#include "record_fields.h"
#include "table_document.h"

namespace {

// Rows per page: up to 18 on one page; 19 to 40 as 19 and the rest; from 41 on as 19, 18 and the
// rest. When a page of this split cannot hold its rows, the rows from that page on fill as many
// numbered pages as they need.
std::vector<int> participantRuns(int n) {
    if (n <= 18) return {n};
    if (n <= 40) return {19, n - 19};
    return {19, 18, n - 37};
}

}  // namespace

DocumentWriter prepareParticipantPrint(const PageFormat& format, const ProgramObj& program) {
    if (QString error = print::environmentError(true); !error.isEmpty())
        return print::failedWriter(error);
    if (!print::headerImage()) return print::failedWriter(print::headerImageError());

    const bool shared = programsSharingName(*DB::program).contains(program.id);
    print::TableDocument document;
    document.name = QStringLiteral("Participants – ") + print::programLabel(program, shared);
    document.subject = QStringLiteral("Participant list of program %1").arg(program.id);
    document.title = programTitle(program.name, program.id, shared);
    document.sectionLine = program.section.toUpper();
    document.columns = {QStringLiteral("Name"), QStringLiteral("Team"),
                        QStringLiteral("Morvane ID"), QStringLiteral("Code"),
                        QStringLiteral("Sign")};

    QString error;
    const boxstore::Box& students = *DB::students;
    print::forEachParticipationOf(
        *DB::programList, std::set<std::string, std::less<>>{program.id.toStdString()},
        [&](const std::string&, const boxstore::Key& key, const boxstore::Value& participation) {
            if (!error.isEmpty()) return;
            const QString participationId = print::keyText(key);
            const auto studentId = print::textField(participation, "studentid");
            if (!studentId) {
                error = QStringLiteral("Participation %1 has no \"studentid\" text")
                            .arg(participationId);
                return;
            }
            const auto student = students.get(boxstore::Key(studentId->toStdString()));
            if (!student) {
                error = QStringLiteral("Student %1 of participation %2 is not in the student box")
                            .arg(*studentId, participationId);
                return;
            }
            QStringList row;
            for (const char* field : {"name", "team", "morvaneId"}) {
                const auto text = print::textField(*student, field);
                if (!text) {
                    error = QStringLiteral("Student %1 of participation %2 has no \"%3\" text")
                                .arg(*studentId, participationId, QString::fromLatin1(field));
                    return;
                }
                row << *text;
            }
            row << QString() << QString();
            document.rows.push_back(std::move(row));
        });
    if (!error.isEmpty()) return print::failedWriter(error);

    document.runs = participantRuns(static_cast<int>(document.rows.size()));
    document.unnumberedPages = 1;
    return print::tableWriter(format, std::move(document));
}

Document generateParticipantPrint(const PageFormat& format, const ProgramObj& program) {
    return prepareParticipantPrint(format, program)();
}
