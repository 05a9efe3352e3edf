#pragma once
// What the results screen, the result CSV and the result document compute from the boxes: the
// entered programs, the order of the program list and the ranked participants of each program.
// Each function reads each box it needs once.

#include <boxstore/box.h>

#include <QSet>
#include <QString>
#include <unordered_map>
#include <vector>

#include "models/records.h"

// The ids named by the "programid" of at least one ranked participation, including ids that have
// no program record. Its size is "Total Entered". A participation is ranked when its "rank" is not
// the text "0" (a missing or null rank does not: such a participation records no result). A
// record that is not a map, or whose "programid", "studentid", "campusId", "rank" or "grade" is
// neither missing, null nor a text, does not convert: it is skipped and noted once
// (noteSkippedRecord); missing or null fields read as the empty text.
QSet<QString> enteredPrograms(const boxstore::Box& participations);

// All programs in the results screen's order: by "resultAnnounced", then by "resultDeclared",
// each compared as text, descending, so announced ("1") programs come first and, within each
// group, declared ones first; box order otherwise (stable).
std::vector<ProgramObj> orderResults(std::vector<ProgramObj> programs);

// One ranked participation as the results screen and the documents list it.
struct RankedEntry {
    QString participationId;  // the record's key in the participation box
    QString studentId;
    QString rank;   // as stored
    QString grade;  // as stored
};

// For every program id, its ranked participations in rank order: ranks read as decimal whole
// numbers ascending ("2" before "10"), equal ranks in box order, ranks that are not whole numbers
// after all numbered ones, in box order. One pass over the participation box; programs without a
// ranked participation have no entry, programs without a record may have one. Participations
// that do not convert (see enteredPrograms) are skipped and noted once.
using RankedByProgram = std::unordered_map<QString, std::vector<RankedEntry>>;
RankedByProgram rankedByProgram(const boxstore::Box& participations);

// The entered programs from what rankedByProgram found: the same set as
// enteredPrograms(participations), without a second pass over the box. A screen that needs both
// on its first drawing reads the participation box once.
QSet<QString> enteredPrograms(const RankedByProgram& ranked);
