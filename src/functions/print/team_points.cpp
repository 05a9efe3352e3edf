// The team points document: the standings list exactly as the Teams screen built and ordered it,
// under a title naming the section filter and the number of announced results, and under the
// table a note of how teams with equal points are ordered.

#include "functions/print/documents.h"
#include "models/db.h"
#include "record_fields.h"
#include "table_document.h"

DocumentWriter prepareTeamScorePrint(const PageFormat& format, const Standings& standings,
                                     const QString& sectionFilter) {
    if (QString error = print::environmentError(true); !error.isEmpty())
        return print::failedWriter(error);
    if (!print::headerImage()) return print::failedWriter(print::headerImageError());

    // Every announced program counts, whatever its section and whatever the filter.
    int announced = 0;
    DB::program->forEach([&](const boxstore::Key&, const boxstore::Value& program) {
        if (print::textField(program, "resultAnnounced") == QLatin1String("1")) ++announced;
    });

    print::TableDocument document;
    document.name = QStringLiteral("Team points – ") + print::capitalised(sectionFilter);
    document.subject = QStringLiteral("Team points of the %1 standings after %2 announced results")
                           .arg(sectionFilter)
                           .arg(announced);
    document.title = sectionFilter.toUpper() + QStringLiteral(" - Team Points (After ") +
                     QString::number(announced) + QStringLiteral(" Results)");
    document.useTeamTitle = true;
    document.columns = {QStringLiteral("Team Name"), QStringLiteral("Team ID"),
                        QStringLiteral("Point")};
    document.rows.reserve(standings.size());
    for (const StandingsEntry& entry : standings) {
        document.rows.push_back({entry.team.name, entry.team.campusId,
                                 QString::number(entry.pointsFor(sectionFilter))});
    }
    // Up to 18 teams on one page, otherwise 19 and the rest, unnumbered; when a page of this
    // split cannot hold its rows, the rows from that page on fill as many pages as they need, and
    // then every page carries its number.
    const int n = static_cast<int>(document.rows.size());
    document.runs = n <= 18 ? std::vector<int>{n} : std::vector<int>{19, n - 19};
    document.unnumberedPages = static_cast<int>(document.runs.size());
    document.footnote = QStringLiteral("Teams with equal points are listed by name.");
    return print::tableWriter(format, std::move(document));
}

Document generateTeamScorePrint(const PageFormat& format, const Standings& standings,
                                const QString& sectionFilter) {
    return prepareTeamScorePrint(format, standings, sectionFilter)();
}
