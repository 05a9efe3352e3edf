/*
 * Turns the participations box into team standings, one team's section sums and a ranked list of
 * individual champions. Each computation indexes the programs first, then makes one pass over the
 * ranked participations, looking up the program to decide whether the points count and where. Team
 * figures take announced results only, while the champions list takes unannounced ones too. Higher
 * points come first in both lists, and namedBefore settles ties. championRows returns its rows
 * already placed but with empty team names, which nameChampionTeams fills in a separate call.
 */
#include "functions/scoring/standings.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>

#include "participation_fields.h"
#include "program_index.h"

using scoring_detail::forEachRanked;
using scoring_detail::indexPrograms;
using scoring_detail::ParticipationFields;
using scoring_detail::ProgramInfo;
using scoring_detail::TextMap;

namespace {

// Section slots 0 to 4 are used directly as column indexes, so this column has to stay clear of
// them.
constexpr std::size_t kAllColumn = 5;  // "all" in kStandingKeys

using Totals = std::array<std::int64_t, 6>;

// The column of a standings key, or nothing for any other text.
std::optional<std::size_t> standingColumn(const QString& key) {
    // The position found here indexes the points of a StandingsEntry, so the order of
    // kStandingKeys and the order of the columns must agree.
    for (std::size_t i = 0; i < kStandingKeys.size(); ++i)
        if (key == QLatin1String(kStandingKeys[i])) return i;
    return std::nullopt;
}

// The program of a ranked participation when its announced result earns team points; nothing
// for a missing program (it has no section, type or announcement, so it counts nowhere).
const ProgramInfo* announcedProgram(const TextMap<ProgramInfo>& programs,
                                    std::string_view programid) {
    const auto it = programs.find(programid);
    if (it == programs.end() || !it->second.announced) return nullptr;
    // Points into the map, so it is valid only while the caller's index lives and keeps this
    // element.
    return &it->second;
}

}  // namespace

bool namedBefore(const QString& aName, const QString& aId, const QString& bName,
                 const QString& bId) {
    // The application's one locale, so that every desk and the export order alike; one collator
    // per thread, as a QCollator may not be shared between threads.
    thread_local const QCollator natural = [] {
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        // Digit runs compare by value: "Team 2" comes before "Team 10", where plain text order
        // would reverse them.
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    if (const int byName = natural.compare(aName, bName)) return byName < 0;
    if (const int byId = natural.compare(aId, bId)) return byId < 0;
    // The collator can call different ids equal, such as "ab" and "AB". The exact comparison still
    // separates them, so only identical ids remain tied.
    return aId < bId;
}

bool tieBefore(const TeamObj& a, const TeamObj& b) {
    return namedBefore(a.name, a.campusId, b.name, b.campusId);
}

void orderStandings(Standings& standings, const QString& key) {
    const auto column = standingColumn(key);
    // An unknown key leaves the entries in the order they came in.
    if (!column) return;
    // std::sort does not keep the order of equal elements, so the tie rule is what makes the
    // result repeatable.
    std::sort(standings.begin(), standings.end(),
              [c = *column](const StandingsEntry& a, const StandingsEntry& b) {
                  if (a.points[c] != b.points[c]) return a.points[c] > b.points[c];
                  return tieBefore(a.team, b.team);
              });
}

std::int64_t StandingsEntry::pointsFor(const QString& key) const {
    const auto column = standingColumn(key);
    return column ? points[*column] : 0;
}

Standings computeStandings(const boxstore::Box& teams, const boxstore::Box& participations,
                           const boxstore::Box& programs, const PointTable& points,
                           const QString& sectionFilter) {
    const TextMap<ProgramInfo> programIndex = indexPrograms(programs);

    // Totals per campusId met in the participations; teams take theirs afterwards, so the pass
    // over the participations does not depend on the team records.
    TextMap<Totals> byCampus;
    forEachRanked(participations, [&](const boxstore::Key&, const ParticipationFields& f) {
        const ProgramInfo* program = announcedProgram(programIndex, f.programid);
        // A "zz" program is left out of the overall column as well as the section columns.
        if (!program || program->slot == scoring_detail::kSectionZz) return;
        const std::int64_t earned = f.points(points, PointConsumer::Standings, program->type);
        auto it = byCampus.find(f.campusId);
        if (it == byCampus.end()) it = byCampus.emplace(std::string(f.campusId), Totals{}).first;
        Totals& totals = it->second;
        // A program of some other section has no column of its own and counts in the overall one
        // only. With 10 points in slot 1 and 5 in another section, the columns read 0, 10, 0, 0,
        // 0, 15.
        if (program->slot != scoring_detail::kSectionOther)
            totals[static_cast<std::size_t>(program->slot)] =
                addPoints(totals[static_cast<std::size_t>(program->slot)], earned);
        totals[kAllColumn] = addPoints(totals[kAllColumn], earned);
    });

    Standings standings;
    for (TeamObj& team : readRecords<TeamObj>(teams)) {
        StandingsEntry entry{std::move(team), {}};
        const auto it = byCampus.find(entry.team.campusId.toStdString());
        // A team without counted results keeps its zeros and is still listed; totals whose
        // campusId matches no team record are dropped.
        if (it != byCampus.end()) entry.points = it->second;
        standings.push_back(std::move(entry));
    }

    orderStandings(standings, sectionFilter);
    return standings;
}

TeamSums teamViewSums(const QString& campusId, const boxstore::Box& participations,
                      const boxstore::Box& programs, const PointTable& points) {
    const TextMap<ProgramInfo> programIndex = indexPrograms(programs);
    const std::string team = campusId.toStdString();
    TeamSums sums;
    forEachRanked(participations, [&](const boxstore::Key&, const ParticipationFields& f) {
        if (f.campusId != team) return;
        const ProgramInfo* program = announcedProgram(programIndex, f.programid);
        // Only the five sections have a tile; "zz" and any other section add nothing here.
        if (!program || program->slot < 0 || program->slot >= 5) return;
        auto& sum = sums.sections[static_cast<std::size_t>(program->slot)];
        sum = addPoints(sum, f.points(points, PointConsumer::Standings, program->type));
    });
    // The total is built from the five sections alone, so it can be lower than the overall column
    // of computeStandings, which also takes other sections: 10 there against 15 for the example
    // given in that function.
    for (std::int64_t s : sums.sections) sums.total = addPoints(sums.total, s);
    return sums;
}

QString ChampionRow::name() const { return student ? student->name : QStringLiteral("Unknown"); }

QString ChampionRow::morvaneId() const { return student ? student->morvaneId : QString(); }

void orderChampions(std::vector<ChampionRow>& rows) {
    // The names are taken once, not at every comparison.
    std::vector<std::pair<QString, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order.emplace_back(rows[i].name(), i);
    // Only the name and index pairs are sorted; rows must stay in place until this ends, because
    // the comparison reads points and ids through the indexes.
    std::sort(order.begin(), order.end(), [&rows](const auto& a, const auto& b) {
        const ChampionRow& ra = rows[a.second];
        const ChampionRow& rb = rows[b.second];
        if (ra.point != rb.point) return ra.point > rb.point;
        return namedBefore(a.first, ra.id, b.first, rb.id);
    });
    std::vector<ChampionRow> ordered;
    ordered.reserve(rows.size());
    for (const auto& [name, i] : order) {
        ChampionRow row = std::move(rows[i]);
        // Equal points share a place and the next lower score skips ahead: 9, 9, 7 gives places 1,
        // 1, 3. This relies on the rows arriving in descending order of points.
        row.place = !ordered.empty() && ordered.back().point == row.point
                        ? ordered.back().place
                        : static_cast<int>(ordered.size()) + 1;
        ordered.push_back(std::move(row));
    }
    rows = std::move(ordered);
}

void nameChampionTeams(std::vector<ChampionRow>& rows, const boxstore::Box& teams) {
    QHash<QString, QString> names;
    for (ChampionRow& row : rows) {
        // Rows without a student record or a team keep the team text they have.
        if (!row.student || row.student->team.isEmpty()) continue;
        const QString& key = row.student->team;
        auto it = names.find(key);
        if (it == names.end()) {
            const auto team = readRecord<TeamObj>(teams, boxstore::Key(key.toStdString()));
            // The cache gives one read per distinct team, and a team with no record is shown by
            // its key.
            it = names.insert(key, team ? team->name : key);
        }
        row.team = *it;
    }
}

std::vector<ChampionRow> championRows(const boxstore::Box& participations,
                                      const boxstore::Box& programs, const boxstore::Box& students,
                                      const PointTable& points, const QString& section) {
    const TextMap<ProgramInfo> programIndex = indexPrograms(programs);
    const std::string wanted = section.toStdString();

    // Students in the order they are first met, with their points so far.
    std::vector<std::pair<std::string, std::int64_t>> met;
    TextMap<std::size_t> position;
    forEachRanked(participations, [&](const boxstore::Key&, const ParticipationFields& f) {
        const auto it = programIndex.find(f.programid);
        if (it == programIndex.end()) return;
        // announcedProgram is not used here, since it would drop the unannounced programs.
        const ProgramInfo& program = it->second;
        // Individual programs of the section only, announced or not.
        if (!program.individual || program.section != wanted) return;
        const std::int64_t earned = f.points(points, PointConsumer::Champions, program.type);
        // met.size() is the index the new pair is about to get. Indexes stay valid as the vector
        // grows, unlike pointers. Points 5 for S2, 3 for S1, then 2 for S2 leave S2 with 7 at
        // index 0 and S1 with 3 at index 1.
        auto [at, fresh] = position.try_emplace(std::string(f.studentid), met.size());
        if (fresh) {
            // A student is listed from the first matching participation, even when it earned 0.
            met.emplace_back(std::string(f.studentid), earned);
        } else {
            met[at->second].second = addPoints(met[at->second].second, earned);
        }
    });

    std::vector<ChampionRow> rows;
    rows.reserve(met.size());
    for (auto& [id, earned] : met) {
        // One keyed read per listed student, never a pass over the student box per row.
        rows.push_back(ChampionRow{.id = toQString(id),
                                   .point = earned,
                                   .student = readRecord<StudentObj>(students, boxstore::Key(id)),
                                   .place = 0,
                                   .team = {}});
    }
    // Replaces the placeholder place of 0 in each row, and needs the student records already read
    // because ties are settled by name.
    orderChampions(rows);
    return rows;
}
