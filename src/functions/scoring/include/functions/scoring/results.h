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

// The ids named by the "programid" of at least one ranked participation (isRanked), including
// ids that have no program record. Its size is "Total Entered".
QSet<QString> enteredPrograms(const boxstore::Box& participations);

// All programs in the results screen's order: announced ("resultAnnounced" "1") first, then the
// others; within each, declared ("resultDeclared" "1") first; box order otherwise (stable).
std::vector<ProgramObj> orderResults(std::vector<ProgramObj> programs);

// One ranked participation as the results screen and the documents list it.
struct RankedEntry {
    QString participationId;
    QString studentId;
    QString rank;   // as stored
    QString grade;  // as stored
};

// For every program id, its ranked participations in rank order: ranks read as decimal whole
// numbers ascending ("2" before "10"), equal ranks in box order, ranks that are not whole numbers
// after all numbered ones, in box order. One pass over the participation box.
std::unordered_map<QString, std::vector<RankedEntry>> rankedByProgram(
    const boxstore::Box& participations);
