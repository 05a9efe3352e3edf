#pragma once
// What the hall's scoreboard shows, computed from the boxes: the standings of each section as
// rows (place, team, points), the sections the board rotates through, and the latest announced
// results. The window and zelvari-export both build their picture from a BoardData, so that
// screen and file agree.

#include <boxstore/box.h>

#include <QString>
#include <cstdint>
#include <vector>

#include "functions/scoring/ranked_index.h"
#include "functions/scoring/standings.h"

// One team's row of a section's standings.
struct BoardRow {
    QString campusId;
    QString name;
    std::int64_t points = 0;
    int place = 1;        // teams with equal points share a place: 1, 2, 2, 4
    bool leader = false;  // first place with points above 0

    bool operator==(const BoardRow&) const = default;
};

// One of the first places of a result.
struct BoardPlace {
    QString rank;  // as stored ("1")
    QString student;
    QString team;  // the team's name, else the participation's "campusId"

    bool operator==(const BoardPlace&) const = default;
};

// One announced program of the latest results.
struct BoardResult {
    QString programId;
    QString name;                    // programTitle: with its id when another program shares
                                     // its name and section
    QString section;                 // as getSection shows it ("Sub Junior")
    std::vector<BoardPlace> places;  // every ranked participation of places 1 to 3, ties
                                     // included, in rank order

    bool operator==(const BoardResult&) const = default;
};

// The rows of the standings for `key` (a key of kStandingKeys) from standings in box order:
// ordered as computeStandings orders them for that key (highest first, ties by tieBefore), with
// places shared by equal points.
std::vector<BoardRow> boardRows(const Standings& boxOrder, const QString& key);

// The title of a section: "Total" for "all", else getSection's label.
QString boardSectionTitle(const QString& key);

// How a row is read out: "1, Team North, 120 points" ("1 point" for one).
QString boardRowName(const BoardRow& row);
// How a latest result is read out: "Elocution, Junior: 1, Anu, Alpha; 2, Chitra, Beta".
QString boardResultName(const BoardResult& result);

// How many latest results the board shows: few enough that every name on them is read whole from
// the back of a hall.
inline constexpr int kLatestResults = 3;

struct BoardData {
    // The sections the board rotates through: "all" first, then each of the five sections in
    // which some team has points above 0.
    std::vector<QString> sections;
    // Standings in box order, with every column; rowsFor orders them per section.
    Standings standings;
    // Up to kLatestResults announced programs, the most recently announced first.
    std::vector<BoardResult> latest;
    // Whether the point table gives any key points: until then every total is 0, and the board
    // says so instead of listing zeros.
    bool pointsConfigured = true;

    std::vector<BoardRow> rowsFor(const QString& key) const { return boardRows(standings, key); }
};

// The boxes a board is read from; all but the log are required.
struct BoardBoxes {
    const boxstore::Box& teams;
    const boxstore::Box& participations;
    const boxstore::Box& programs;
    const boxstore::Box& rankPoint;
    const boxstore::Box& students;
    const boxstore::Box* announcementLog;  // null: nothing logged yet
    // The ranked participations in memory over the same participation, program and point boxes,
    // when the caller keeps one (the application does): the standings and the places are then
    // answered from it instead of reading every participation. Null: read from the boxes.
    RankedIndex* index = nullptr;
};

// Reads everything the board shows: the standings with computeStandings (announced programs
// only; through the index when one is given, which answers the same), the latest results from
// announcementOrder (announcement_log.h): of the programs in that order, newest first, the first
// kLatestResults that have a record and are announced, each with every ranked participation whose
// rank is 1, 2 or 3 (two firsts and a third are three places), as rankedByProgram orders them.
BoardData readBoard(const BoardBoxes& boxes);

// One program as the board's latest results show it: its title (with its id when `shared`), its
// section and every ranked participation of `ranked` whose rank is 1, 2 or 3, each with the
// student's name and the team's name, read from `boxes` (the log and the index are not used).
BoardResult boardResult(const ProgramObj& program, bool shared, const RankedByProgram& ranked,
                        const BoardBoxes& boxes);
