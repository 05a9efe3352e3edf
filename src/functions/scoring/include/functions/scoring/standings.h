#pragma once
// Team standings and champions, computed from the boxes at every drawing with one pass over each
// box. The screens, the team points document and the CSV export all take their numbers from here.
//
// Common to all three: participations are read as enteredPrograms (results.h) reads them (rank
// "0" left out first, records that do not convert skipped and noted once); a participation whose
// "programid" has no program record counts nowhere; programs that do not convert to ProgramObj
// are left out (noted once) and so count as missing; every sum saturates at INT64_MAX.

#include <boxstore/box.h>

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "functions/scoring/points.h"
#include "models/records.h"

// The six columns of the standings, in their order; "all" counts every section but "zz".
inline constexpr std::array<const char*, 6> kStandingKeys{"minor",  "premier", "subjunior",
                                                          "junior", "senior",  "all"};
// The five sections, in their order (champions, a team's view).
inline constexpr std::array<const char*, 5> kSectionKeys{"minor", "premier", "subjunior", "junior",
                                                         "senior"};

// One team's row of the standings: the team and its total per column of kStandingKeys.
struct StandingsEntry {
    TeamObj team;
    std::array<std::int64_t, 6> points{};
    // The total under a key of kStandingKeys; 0 for any other key.
    std::int64_t pointsFor(const QString& key) const;
};
using Standings = std::vector<StandingsEntry>;

// The order of teams with equal points wherever a tie is listed (the screens, the team points
// document, the CSV, the scoreboard): by name, naturally (runs of digits compared as numbers, so
// "C2" before "C10"; letter case aside), then by campusId the same way, then by campusId's
// characters.
bool tieBefore(const TeamObj& a, const TeamObj& b);
// The same order for any two named items with ids: by name, then id, naturally, then by the id's
// characters.
bool namedBefore(const QString& aName, const QString& aId, const QString& bName,
                 const QString& bId);

// Orders `standings` by the column of `key` (a key of kStandingKeys), highest first, equal
// totals by tieBefore; any other key leaves the order as it is.
void orderStandings(Standings& standings, const QString& key);

// The standings: one entry per team record of `teams` (box order), totals from the ranked
// participations of announced programs, scored for PointConsumer::Standings; ordered by
// orderStandings for `sectionFilter` (any other filter keeps box order). Participations whose
// "campusId" names no team count for no team.
Standings computeStandings(const boxstore::Box& teams, const boxstore::Box& participations,
                           const boxstore::Box& programs, const PointTable& points,
                           const QString& sectionFilter);

// A team's view: the sums of its ranked participations in announced programs per section of
// kSectionKeys (other sections, "zz" included, add nothing), and their total.
struct TeamSums {
    std::array<std::int64_t, 5> sections{};
    std::int64_t total = 0;
};
TeamSums teamViewSums(const QString& campusId, const boxstore::Box& participations,
                      const boxstore::Box& programs, const PointTable& points);

// One row of the champions list.
struct ChampionRow {
    QString id;                         // the participation's "studentid"
    std::int64_t point = 0;             // points in the section
    std::optional<StudentObj> student;  // nothing when the student box has no readable record
    int place = 0;                      // from 1; equal points share the place of the first
    QString team;                       // the team's name, set by nameChampionTeams
    QString name() const;               // the student's name, "Unknown" without a record
    QString morvaneId() const;          // the student's Morvane ID, empty without a record
};

// Orders champion rows by points, highest first, equal points by the student's name and then id
// (namedBefore, as the standings order teams), and numbers their places: equal points share the
// place of the first of them, and the next place counts every row before it (1, 2, 2, 4).
void orderChampions(std::vector<ChampionRow>& rows);

// The champions of `section` (one of kSectionKeys): every ranked participation in an individual
// program (type "s") whose section equals `section`, announced or not, scored for
// PointConsumer::Champions, summed per "studentid"; ordered and placed by orderChampions. The
// student box is read by key, once per listed student.
std::vector<ChampionRow> championRows(const boxstore::Box& participations,
                                      const boxstore::Box& programs, const boxstore::Box& students,
                                      const PointTable& points, const QString& section);

// Fills each row's team with the name of its student's team from the team box (one keyed read
// per team met): the team's campusId when the box has no readable record of it, empty for a row
// without a student or whose student names no team.
void nameChampionTeams(std::vector<ChampionRow>& rows, const boxstore::Box& teams);
