// The champions document: the champion rows of one section as the Champions screen lists them,
// with each student's place, team and Morvane ID, so that the office can read the winners out on
// the stage without copying them by hand.

#include "functions/print/documents.h"
#include "functions/scoring/points.h"
#include "functions/text.h"
#include "table_document.h"

Document generateChampionsPrint(const PageFormat& format, const std::vector<ChampionRow>& rows,
                                const QString& section, bool points) {
    if (QString error = print::environmentError(false); !error.isEmpty()) return {{}, error};
    if (!print::headerImage()) return {{}, print::headerImageError()};

    const QString label = getSection(section);
    print::TableDocument document;
    document.name = QStringLiteral("Champions – ") + label;
    document.subject = QStringLiteral("Individual champions of the %1 section").arg(label);
    document.title = document.name;
    if (!points) document.sectionLine = noPointsMessage();
    document.columns = {QStringLiteral("Place"), QStringLiteral("Name"), QStringLiteral("Team"),
                        QStringLiteral("Morvane ID"), QStringLiteral("Points")};
    document.rows.reserve(rows.size());
    for (const ChampionRow& row : rows) {
        document.rows.push_back({QString::number(row.place), row.name(), row.team, row.morvaneId(),
                                 QString::number(row.point)});
    }
    document.runs = {static_cast<int>(document.rows.size())};
    document.unnumberedPages = 1;
    document.footnote =
        QStringLiteral("Students with equal points share a place and are listed by name.");
    return print::writeTableDocument(format, document);
}
