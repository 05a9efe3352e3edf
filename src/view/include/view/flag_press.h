#pragma once
// The desk's presses of a program's two flags, as the screens make them: the announcement (asked
// first, because it goes before the hall) and the result sync (the office's own mark, not asked).
// Either press, once saved, is told in a bar with Undo for ten seconds (SnackQueue::offer); Undo
// sends the opposite flag through the outbox like any press (changeProgramFlag). The Undo of a
// withdrawal puts the program back in its place in the announcement log, so that the hall's
// board does not show it as the latest result.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "api/outbox.h"
#include "functions/scoreboard/board.h"

// Runs with the program's id after each change a press or its Undo saved, so that the screen can
// hold its rows still and keep that program's row in view (StillRows).
using FlagChanged = std::function<void(const QString& programId)>;

// "Kolkali #17 (Sub Junior)": the title and section a board result carries, each isolated
// (isolateDirection), so that the sentences it is put in keep their order around a title written
// right to left.
QString programLabel(const BoardResult& program);

// The question asked before a program's result is announced (`announce`) or withdrawn, one line
// each: the program with its section ("Announce Kolkali #17 (Sub Junior)?"), its places as the
// hall's board shows them ("1 Zainab Abdulla · Ponnani Campus 5", joinNameParts), whether its
// result is not yet synced (when announcing), and what the change does ("It goes on the hall's
// scoreboard now.").
QString announceQuestion(const BoardResult& program, bool announce, bool synced);

// The program `programId` as the hall's board would show it now, from the boxes of DB, with its
// places when `withPlaces`; nullopt when it is not in the program box.
std::optional<BoardResult> shownOnBoard(const QString& programId, bool withPlaces);

// Asks announceQuestion() for `programId` ("Announce"/"Withdraw" or "Keep"; Enter answers yes,
// Escape keeps). A yes sets the flag to what was asked (whatever another desk did meanwhile),
// then offers Undo. `changed` runs after each saved change; `context` ends the calls to it (the
// flag and Undo work without it).
void askToAnnounce(const QString& programId, QObject* context, FlagChanged changed);

// The result-sync press: saves and sends `synced` for `programId` and offers Undo; `changed` as
// above. False when the change could not be saved (a red bar says why).
bool pressResultSync(const QString& programId, bool synced, QObject* context, FlagChanged changed);
