#pragma once
// The ranked participations held in memory, kept current from the boxes' change notifications, so
// that the standings, a team's view, the champions, the results and the dashboard's counts answer
// from memory on every redraw instead of reading 100,000 participations each time.
//
// What it holds: for each ranked participation that converts (as results.h reads them), its key,
// program, team, student, rank and grade; for each program named by one or present in the box,
// what the standings and champions need of it; the point table. Every answer is exactly what the
// function of the same name in standings.h or results.h computes from the boxes, which stay the
// reference it is tested against. Apart from those, once first asked for, the key of every
// participation (ranked or not) by its program and by its student, which the result entry's
// picker, a program's view and a student's view list without reading every participation; the
// pass over the box that reads that field in place is their reference.
//
// How it stays current: it listens to the participation, program and point boxes. A notification
// only records which keys changed (or, for a change of many keys such as a refill, that the whole
// box must be read again); the work happens on the next question, which first reads the changed
// keys in place (or the whole box, once). A screen that redraws after a change, in the same call
// or on a later turn of the event loop, therefore always gets answers that include the change.
// Answers that do not depend on the asker's other boxes (team totals, the ranked lists) are kept
// until the next change.
//
// The boxes must outlive the index. Only for the thread that runs the event loop.

#include <boxstore/box.h>

#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "functions/scoring/results.h"
#include "functions/scoring/standings.h"

class RankedIndex {
public:
    RankedIndex(boxstore::Box& participations, boxstore::Box& programs, boxstore::Box& rankPoint);
    ~RankedIndex();
    RankedIndex(const RankedIndex&) = delete;
    RankedIndex& operator=(const RankedIndex&) = delete;

    // The index over DB's participation, program and point boxes, shared by everything that holds
    // it: made when none over those boxes is alive, and built on its first question. Null while
    // one of the three handles is null. The application holds one for its whole run; a screen
    // asks for it at each drawing and does not keep it, so that tests may close their boxes.
    static std::shared_ptr<RankedIndex> ofDb();
    // The index that ofDb() made and somebody still holds, when its participation box is
    // `participations`; null otherwise (none is made). For readers that can also read the box
    // themselves and should not build an index only to ask it once.
    static std::shared_ptr<RankedIndex> heldOver(const boxstore::Box& participations);

    // computeStandings(teams, participations, programs, points, sectionFilter).
    Standings standings(const boxstore::Box& teams, const QString& sectionFilter);
    // teamViewSums(campusId, participations, programs, points).
    TeamSums teamViewSums(const QString& campusId);
    // championRows(participations, programs, students, points, section).
    std::vector<ChampionRow> championRows(const boxstore::Box& students, const QString& section);
    // rankedByProgram(participations), shared until the next change.
    std::shared_ptr<const RankedByProgram> rankedByProgram();
    // enteredPrograms(participations).
    QSet<QString> enteredPrograms();

    // The dashboard's counts: ranked participations that convert, and programs (records that
    // convert, under text keys) whose "resultAnnounced" is "1".
    std::size_t rankedCount();
    std::size_t announcedPrograms();

    // The keys of every participation whose "programid" (or "studentid") is the text given, in
    // key order, ranked or not: exactly the records a pass reading that field in place
    // (Box::forEachTextFields) finds equal to it. A record that is not a map belongs to no
    // program or student and is noted once. The first such question reads the participation box
    // in place once; after that a change of a few keys reads those keys alone, and a refill or a
    // change of many keys reads the box again at the next question.
    std::vector<boxstore::Key> participationsOfProgram(std::string_view programId);
    std::vector<boxstore::Key> participationsOfStudent(std::string_view studentId);

    // How the index has kept itself current, for tests and benchmarks: whole reads of the
    // participation box, and keys read one by one (for either part).
    struct Upkeep {
        std::size_t participationReads = 0;
        std::size_t keyedReads = 0;
        std::size_t memberReads = 0;  // whole reads for the keys by program and by student
    };
    Upkeep upkeep() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
