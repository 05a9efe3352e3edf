#pragma once
// The result history (functions/result_history.h) in the words the office reads, for the
// History line under each participant of a program's view and the program's History view.

#include <QString>
#include <vector>

#include "functions/result_history.h"

// A value of a change: "A+, no rank" or "no grade, no rank" for a result; "synced" / "not
// synced", "announced" / "not announced" for the flags.
QString historyValueText(HistoryKind kind, const QString& value);

// What the server answered: "stored by the server", "refused by the server: <reason>", "no answer
// yet", "no answer: not known whether the server stored it".
QString historyAnswerText(const HistoryChange& change);

// The time of a change as the lines show it: "14:02" today, "3 Jan 14:02" on another day (local
// time).
QString historyTime(const QDateTime& at);

// One change and what later downloads showed: "14:02 A+, no rank → B, no rank — stored by the
// server; 14:09 changed to A+, 3 elsewhere".
QString historyChangeText(const HistoryChange& change);
// The same without the time in front.
QString historyChangeBody(const HistoryChange& change);

// The History line of a participant: its changes (given newest first) joined by "; "; empty
// when there are none.
QString historyLine(const std::vector<HistoryChange>& newestFirst);

// What a change is about in the program's History view: the participant's name for a result,
// "Result sync" or "Announcement" for the flags.
QString historySubject(const HistoryChange& change);
