#pragma once
// The participants of one program as the result entry offers them: each participation record of
// the program, in the order of the participation box, with the student's name added.
//
// A participation whose student is not in the student box, cannot be read or has no text under
// "name" gets the stored name "Unknown"; its label (what the picker and the field show) is
// "Unknown (<studentid>)" so that the office can still tell such entries apart. A student whose
// name is the empty text keeps "" as the stored name and gets the same label.
//
// Each entry also carries the participation's grade and rank as stored, so that the picker can
// show what stands recorded for each participant (resultText) and the entry form can see what a
// new result would replace; and the student's team and Morvane ID, which tell students of the
// same name apart (participantLine).

#include <boxstore/box.h>
#include <boxstore/value.h>

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

struct ParticipantEntry {
    boxstore::Value record;  // the participation map with "name" set (added last, or in place)
    QString id;              // the participation's "id": its key and the id sent to the server
    QString name;            // the "name" put into `record`
    QString label;           // the name, or "Unknown (<studentid>)" when there is none
    QString team;            // the student's "team" (a campusId), empty when not known
    QString teamName;        // that team's name, its campusId in capitals when the team box
                             // has none (or is not given), empty without a team
    QString morvaneId;       // the student's "morvaneId", empty when not known
    QString grade;           // the participation's "grade" as stored, empty when not a text
    QString rank;            // the participation's "rank" as stored, empty when not a text
};

// The names of teams by campusId as rows show them, each read once from the team box: the
// team's "name", else its campusId in capitals (also without a team box); empty for "".
class TeamNames {
public:
    explicit TeamNames(const boxstore::Box* teams) : teams_(teams) {}
    QString of(const QString& campusId);

private:
    const boxstore::Box* teams_;
    QHash<QString, QString> names_;
};

// The keys of every participation of `programList` whose "programid" is `programId`, in box
// order: from the ranked index held over `programList` (RankedIndex::heldOver), else one pass
// reading "programid" in place. A record that is not a map is noted as skipped.
std::vector<boxstore::Key> participationKeysOf(const QString& programId,
                                               const boxstore::Box& programList);

// Every participation of `programList` whose "programid" is `programId`, as entries, in box
// order: one pass over the participation box reading "programid" in place, then one lookup per
// participant in `programList` and `students` and one per team in `teams` (the team box; null
// leaves the team names as campusIds). Records that are not maps, or whose "id" is not a text,
// are left out.
std::vector<ParticipantEntry> participantEntries(const QString& programId,
                                                 const boxstore::Box& programList,
                                                 const boxstore::Box& students,
                                                 const boxstore::Box* teams = nullptr);

// The entry built from one participation record.
ParticipantEntry participantEntry(const boxstore::Value& participation,
                                  const boxstore::Box& students,
                                  const boxstore::Box* teams = nullptr);

// The entry of participation `id` as `programList` holds it now; nothing when the box holds no
// record under `id` or the record is not a map.
std::optional<ParticipantEntry> storedEntry(const QString& id, const boxstore::Box& programList,
                                            const boxstore::Box& students,
                                            const boxstore::Box* teams = nullptr);

// Who the entry is, as the entry form shows the chosen participant and the confirmation names
// them: "name · team · Morvane ID · recorded result" (joinNameParts; the parts that are empty
// are left out).
QString participantLine(const ParticipantEntry& entry);

// The label of a stored grade ("aplus" -> "A+"), or of a stored rank ("1" -> "1"); empty for the
// values that record nothing ("nograde", rank "0") and for the empty text. A value the tables do
// not know (only a hand-edited box holds one) is shown as it is stored.
QString gradeLabel(const QString& grade);
QString rankLabel(const QString& rank);

// What stands recorded, in the words the office reads: "A+, 1", "A+, no rank", "no grade, 2";
// empty when neither the grade nor the rank records anything.
QString resultText(const QString& grade, const QString& rank);

// The text form the picker searches: "{", then "field: value" for each field in the record's
// order joined by ", ", then "}". Texts are written as they are; other values by their plain
// text form (numbers, true/false, null, nested maps and lists in the same braces and brackets).
QString entryText(const boxstore::Value& record);

// The text form of one value, as entryText writes it.
QString valueText(const boxstore::Value& value);
