#pragma once
// The result history of this desk: every result and program flag it sends is kept in
// "resultHistoryBox" (DB::history), so that when a place is disputed the office can show when
// this desk changed it, from what, to what, whether the server took it, and whether a later
// download showed another value (a change made elsewhere).
//
// - A change is written before its request leaves (noteResultSent / noteFlagSent), with the
//   answer "waiting"; the answer is written when it comes (noteAnswer). A process that dies while
//   the request is out leaves the change "waiting" in the box, as the outbox keeps its flags.
// - After a download, noteDownloaded*() compare the latest change of each participant (or of each
//   program flag) with what the box now holds: a different value, not seen before, is added to
//   the change's "later" list with the time of the download.
// - The box is this desk's own: it is never sent, never refilled, never cleared by a download,
//   and holds no setting (the API key is never in it).
//
// Entries: text key = the time of the change in milliseconds since 1970 (UTC), 15 digits with
// leading zeros (each change at least 1 ms after the one before, so keys are unique and in time
// order, across restarts too); value = a map of texts:
//   "time", "kind" ("result", "resultDeclared" or "resultAnnounced"), "programid",
//   for results "participationid", "studentid", "name";
//   "before" and "sent": for results "<grade>,<rank>" in stored values ("aplus,0"), for flags
//   "1" or "0"; "answer": "waiting", "stored", "refused" or "unknown" (no answer came);
//   "reason" (why it was refused, or how it was settled), "answeredAt" (ms);
//   "later": a list of maps {"time", "value"} in the form of "sent".
//
// Everything here runs on the event-loop thread, except the reading functions, which take a box
// and may run anywhere the box may be read (and the worker of loadHistoryIndex).

#include <boxstore/box.h>

#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

enum class HistoryKind { Result, ResultDeclared, ResultAnnounced };
enum class HistoryAnswer { Waiting, Stored, Refused, Unknown };

struct HistoryChange {
    QString key;
    QDateTime at;  // UTC
    HistoryKind kind = HistoryKind::Result;
    QString programId;
    QString participationId;  // results only
    QString studentId;        // results only
    QString name;             // results only: the participant's name as the desk showed it
    QString before;           // "<grade>,<rank>" or "1"/"0"
    QString sent;
    HistoryAnswer answer = HistoryAnswer::Waiting;
    QString reason;
    std::optional<QDateTime> answeredAt;
    std::vector<std::pair<QDateTime, QString>> later;  // oldest first
};

// "<grade>,<rank>" of a result, and back.
QString resultValue(const QString& grade, const QString& rank);
std::pair<QString, QString> splitResultValue(const QString& value);

// The record key of a flag kind ("resultDeclared" / "resultAnnounced"); empty for results.
QString historyFlagKey(HistoryKind kind);
// The words of the CSV and the tools: "result", "resultDeclared", "resultAnnounced"; and
// "waiting", "stored", "refused", "unknown".
QString historyKindName(HistoryKind kind);
QString historyAnswerName(HistoryAnswer answer);

// One entry read from the box; nothing when it is not a map of the form above.
std::optional<HistoryChange> readHistoryChange(const boxstore::Key& key,
                                               const boxstore::Value& value);

// Every change of the box, oldest first; with `programId` set only those of that program.
std::vector<HistoryChange> allHistory(const boxstore::Box& history,
                                      const std::optional<QString>& programId = std::nullopt);

// Writing (DB::history; each does nothing and returns an empty key without the box). A write
// that fails throws boxstore::BoxError.
QString noteResultSent(const QString& programId, const QString& participationId,
                       const QString& studentId, const QString& name, const QString& before,
                       const QString& sent);
QString noteFlagSent(HistoryKind kind, const QString& programId, const QString& before,
                     const QString& sent);
// The answer to the change under `key`; `reason` says why it was refused or how it was settled.
void noteAnswer(const QString& key, HistoryAnswer answer, const QString& reason = {});

// A pending flag the outbox sent again and the server took: the latest change of that flag of
// the program, when it sent `value` and is not stored yet, becomes stored.
void noteFlagResent(HistoryKind kind, const QString& programId, bool value);

// After a participation download: the latest result change of each participant whose stored
// result differs from both its sent value and its last later value gets that value as a later
// one, at `at`. Returns the number of changes so noted.
int noteDownloadedResults(const boxstore::Box& programList, const QDateTime& at);
// The same for the flags, after a program download.
int noteDownloadedFlags(const boxstore::Box& programs, const QDateTime& at);

// Starts building the index below on a worker, when it is not built yet, and hands it back to
// the event loop by a queued call (start-up does, so that neither the event loop nor the first
// view that reads the history pays for it: 55 ms for 100,000 changes). Until then every call
// below that reads or writes the history waits for the worker first, so that nothing writes the
// box while the worker reads it and every answer is what the box holds; DB::history must stay
// open meanwhile, as it does for the whole run. Without an application object it builds the
// index at once.
void loadHistoryIndex();
// Whether a worker started by loadHistoryIndex() has not handed its index back yet.
bool historyIndexLoading();

// The changes of one program (newest first), or of one participation (newest first, at most
// `limit`), through an index of the box kept in memory and built on first use.
std::vector<HistoryChange> programHistory(const QString& programId);
std::vector<HistoryChange> participantHistory(const QString& participationId, std::size_t limit);
