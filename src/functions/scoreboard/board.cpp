/*
 * Gathers what the scoreboard shows: the team standings, the sections to offer and the latest
 * announced results with their winners. readBoard() collects these in one go, using the index
 * where there is one and computing from the boxes otherwise. boardRows() then sorts the standings
 * and gives places for one section key, so another section can be shown without reading the boxes
 * again. The name functions put a row or a result into one line of text.
 */
#include "functions/scoreboard/board.h"

#include <QSet>
#include <algorithm>
#include <unordered_map>

#include "functions/scoreboard/announcement_log.h"
#include "functions/scoring/points.h"
#include "functions/scoring/results.h"
#include "functions/text.h"

namespace {

bool isSectionKey(const QString& key) {
    return std::any_of(kSectionKeys.begin(), kSectionKeys.end(),
                       [&](const char* k) { return key == QLatin1String(k); });
}

// A program's section as the board shows it: the label of one of the five, else the stored text.
QString sectionLabel(const QString& section) {
    return isSectionKey(section) ? getSection(section) : capitalize(section);
}

// An id without a team record is shown as the id itself, so the winner's team does not just
// vanish; an empty id stays empty.
QString teamName(const boxstore::Box& teams, const QString& campusId) {
    if (campusId.isEmpty()) return {};
    const auto team = readRecord<TeamObj>(teams, boxstore::Key(campusId.toStdString()));
    return team ? team->name : campusId;
}

// The "campusId" of a participation record, empty when it has none that is a text.
QString campusOf(const boxstore::Box& participations, const QString& participationId) {
    const auto record = participations.get(boxstore::Key(participationId.toStdString()));
    if (!record || !record->isMap()) return {};
    const boxstore::Value* campus = record->find("campusId");
    return campus && campus->isText() ? toQString(campus->asText()) : QString();
}

}  // namespace

std::vector<BoardRow> boardRows(const Standings& boxOrder, const QString& key) {
    // Pointers are sorted, so the entries are not copied and the caller's order remains usable for
    // the next section.
    std::vector<const StandingsEntry*> order;
    order.reserve(boxOrder.size());
    for (const StandingsEntry& entry : boxOrder) order.push_back(&entry);
    // The standings' own order: highest first, equal points by tieBefore.
    std::sort(order.begin(), order.end(), [&](const StandingsEntry* a, const StandingsEntry* b) {
        const std::int64_t pa = a->pointsFor(key);
        const std::int64_t pb = b->pointsFor(key);
        return pa != pb ? pa > pb : tieBefore(a->team, b->team);
    });
    std::vector<BoardRow> rows;
    rows.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        BoardRow row{order[i]->team.campusId, order[i]->team.name, order[i]->pointsFor(key), 1,
                     false};
        // Teams with equal points share a place and the next one skips ahead: 30, 20, 20, 10
        // points give places 1, 2, 2, 4. rows.back() is still the team before, as this row is
        // added further down.
        row.place = (i > 0 && rows.back().points == row.points) ? rows.back().place : int(i) + 1;
        // Before any points are given all teams share place 1, and none of them should then be
        // marked as leading.
        row.leader = row.place == 1 && row.points > 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString boardSectionTitle(const QString& key) {
    return key == QLatin1String("all") ? QStringLiteral("Total") : getSection(key);
}

// Reads like "2, Name, 1 point", with the singular for exactly one point.
QString boardRowName(const BoardRow& row) {
    return QStringLiteral("%1, %2, %3 %4")
        .arg(row.place)
        .arg(row.name)
        .arg(row.points)
        .arg(row.points == 1 ? QStringLiteral("point") : QStringLiteral("points"));
}

QString boardResultName(const BoardResult& result) {
    QStringList places;
    for (const BoardPlace& place : result.places)
        places << QStringLiteral("%1, %2, %3").arg(place.rank, place.student, place.team);
    QString name = result.name;
    if (!result.section.isEmpty()) name += QStringLiteral(", ") + result.section;
    // Without winners the colon is left out too, leaving the name and, if there is one, the
    // section.
    return places.isEmpty() ? name
                            : name + QStringLiteral(": ") + places.join(QStringLiteral("; "));
}

BoardData readBoard(const BoardBoxes& boxes) {
    BoardData data;
    // Box order (no column is named), so that each section's order can be made from it.
    data.standings = boxes.index
                         ? boxes.index->standings(boxes.teams, QString())
                         : computeStandings(boxes.teams, boxes.participations, boxes.programs,
                                            PointTable::read(boxes.rankPoint), QString());
    data.pointsConfigured = pointsConfigured(boxes.rankPoint);
    // The total is offered even when nobody has points; a section joins once some team has more
    // than 0 in it. The columns of `points` follow the order of kSectionKeys.
    data.sections.push_back(QStringLiteral("all"));
    for (std::size_t column = 0; column < kSectionKeys.size(); ++column) {
        if (std::any_of(data.standings.begin(), data.standings.end(),
                        [&](const StandingsEntry& e) { return e.points[column] > 0; }))
            data.sections.push_back(QString::fromLatin1(kSectionKeys[column]));
    }

    const std::vector<QString> order = announcementOrder(boxes.announcementLog, boxes.programs);
    std::vector<ProgramObj> latest;
    // Walks from the newest announcement back. An id without a record, or whose record is not
    // announced, is skipped without using up one of the kLatestResults places.
    for (auto it = order.rbegin(); it != order.rend() && int(latest.size()) < kLatestResults;
         ++it) {
        auto program = readRecord<ProgramObj>(boxes.programs, boxstore::Key(it->toStdString()));
        if (program && program->resultAnnounced == QLatin1String("1"))
            latest.push_back(std::move(*program));
    }
    // Leaves before the rankings are fetched, which nothing would use.
    if (latest.empty()) return data;

    std::shared_ptr<const RankedByProgram> indexed =
        boxes.index ? boxes.index->rankedByProgram() : nullptr;
    // Computed just when the index gave no ranking. Both this object and the shared pointer above
    // must live as long as `ranked`, which refers to one of them.
    const RankedByProgram fromBoxes =
        indexed ? RankedByProgram() : rankedByProgram(boxes.participations);
    const RankedByProgram& ranked = indexed ? *indexed : fromBoxes;
    // Looked up among all programs, since a latest result may share its name with a program that
    // is not shown.
    const QSet<QString> shared = programsSharingName(boxes.programs);
    for (const ProgramObj& program : latest)
        data.latest.push_back(boardResult(program, shared.contains(program.id), ranked, boxes));
    return data;
}

BoardResult boardResult(const ProgramObj& program, bool shared, const RankedByProgram& ranked,
                        const BoardBoxes& boxes) {
    BoardResult result{program.id,
                       programTitle(program.name, program.id, shared),
                       sectionLabel(program.section),
                       {}};
    // A program without ranked entries still gets its result, with no places.
    if (const auto entries = ranked.find(program.id); entries != ranked.end()) {
        for (const RankedEntry& entry : entries->second) {
            // Every winner: each of places 1 to 3, however many share one.
            bool isNumber = false;
            const int place = entry.rank.toInt(&isNumber);
            // The rank is stored as text; an empty or non-numeric one is skipped just like place 4
            // and below.
            if (!isNumber || place < 1 || place > 3) continue;
            result.places.push_back(
                {entry.rank, getNameOrUnknown(boxes.students, entry.studentId),
                 teamName(boxes.teams, campusOf(boxes.participations, entry.participationId))});
        }
    }
    return result;
}
