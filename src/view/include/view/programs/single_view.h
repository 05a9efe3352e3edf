#pragma once
// One program's view, shown in the detail dialog: its section and kind, the actions (enter a
// result, print the participant list, print the result, print its certificates) and its
// participants.
//
// Each participant row shows the student's name, then, in grey after a " · ", the team's name and
// the Morvane ID (joinNameParts), and in grey at its end the result that stands recorded for the
// participant ("A+, 1", "A+, no rank"; nothing before a result is recorded), and under it, when
// this desk has sent results for the participant, a History line with the last kHistoryShown of
// them, newest first ("History: 14:02 A+, no rank → B, no rank — stored by the server; 14:09
// changed to A+, 3 elsewhere"). "History" opens the program's whole history (ProgramHistory)
// over the view: every result and flag this desk sent for the program, newest first.
//
// The participants are read in one pass over the participation box that reads "programid" in
// place, then one lookup per participant in the participation and student boxes and one per team
// in the team box, when the view is built and again once per event-loop turn after any change
// of the programs, participations or students (buildFollowing), keeping the list's scroll position.
// A participation whose student is not in the student box (or cannot be read) shows
// "Unknown (<studentid>)".
//
// Object names: "programViewSection", "programViewType", "programViewAddResult",
// "programViewPrintParticipants", "programViewPrintResults", "programViewCertificates" (enabled
// once the result is announced while somebody in the program earns a certificate; before the
// announcement its tooltip and accessible description say why it is off), "programViewHistory",
// "programViewParticipants" (the list), "programViewNoParticipants"; in the history view
// "programHistoryList" and "programHistoryEmpty".

#include <QString>
#include <QWidget>
#include <vector>

#include "models/records.h"

namespace boxstore {
class Box;
}

// One participant row of a program's view.
struct ParticipantRow {
    QString name;          // the student's "name", or "Unknown (<studentid>)"
    QString team;          // the team's name (TeamNames); empty when the student is not known
    QString morvaneId;     // the student's "morvaneId"
    QString result;        // resultText of the participation's grade and rank
    QString grade, rank;   // as stored
    bool textKey = false;  // stored under a text key, as every participation a certificate
                           // can be for (functions/certificates)
    QString id;            // the participation's "id"
    QString history;       // "History: " and historyLine of its last changes; empty when none
};

inline constexpr std::size_t kHistoryShown = 3;

// The participant rows of program `programId`, in the order of the participation box; team names
// from `teams` (the team box; null: campusIds in capitals).
std::vector<ParticipantRow> participantRows(const QString& programId,
                                            const boxstore::Box& programList,
                                            const boxstore::Box& students,
                                            const boxstore::Box* teams = nullptr);

class SingleProgramView : public QWidget {
    Q_OBJECT
public:
    explicit SingleProgramView(const ProgramObj& program, QWidget* parent = nullptr);
    const ProgramObj& program() const { return program_; }

private:
    void build();

    ProgramObj program_;
};

// One line per change of the program's result history, newest first ("14:02 Anjali: A+, no rank
// → B, no rank — stored by the server"), or "Nothing sent for this program from this desk yet".
// Follows the history box while it is open.
class ProgramHistory : public QWidget {
    Q_OBJECT
public:
    explicit ProgramHistory(const QString& programId, QWidget* parent = nullptr);

private:
    QString programId_;
};

// The lines of the program's history view, newest first.
QStringList programHistoryLines(const QString& programId);
