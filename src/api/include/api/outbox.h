#pragma once
// The outbox of flag uploads: every result-sync or announcement change of this desk is written to
// "outboxBox" before its upload leaves, and stays there until the server answers "success" for
// it, so that a refusal, a lost connection, a time-out or a process that dies while the request
// is out leaves no decision of this desk unsent, across restarts too.
//
// - changeProgramFlag() is the desk's press: the outbox entry is written, then the program record
//   in "programBox", and only then is the upload sent. When either write fails nothing is sent and
//   a red message bar says why (the other write is undone as far as the disk allows).
// - enableOrDisableResultSync() and syncAnnounced() go through sendProgramFlag(), which writes the
//   entry ahead and sends. The flag uploads of one program (presses and resends alike) leave one
//   at a time, in the order they were asked for, each after the answer to the one before, so the
//   server applies them in the desk's order: a change is sent at once when nothing of its program
//   is on its way, and otherwise waits; a later press of a flag whose earlier press still waits
//   only changes the value that will be sent (the server ends with the desk's last value either
//   way). A press replaces any pending entry of the same flag of the same program (only the last
//   value is ever sent).
// - An answer "success" removes the entry when it still holds the value sent (a later press of
//   another value keeps it), and tells api/confirmed_changes.h, so that a program download whose
//   request left before the answer does not undo it. Any other answer leaves the entry.
// - Pending changes are sent again one at a time, in the order they were made: after a successful
//   connectivity probe (at most once per retry interval), on every tick of the retry timer (which
//   runs while any are pending and probes first), and on sendNow(). An entry leaves only when the
//   server answers "success" for it, and only when it was not replaced meanwhile.
// - After a program download refill, every pending change whose program is in the box is applied
//   again on top of the downloaded record: the desk's last decision wins until the server has it.
// - A write of "outboxBox" or "programBox" that fails shows a red message bar naming it.
//
// One Outbox is current at a time (the latest constructed one still alive); the uploads use it.
// Without one, or without an open "outboxBox", the uploads only send. Entries in the box: text key
// "<program id>|<flag>", value a map {"programid", "flag", "value", "time"} with the flag's record
// key ("resultDeclared" or "resultAnnounced"), the text "1" or "0" and the milliseconds since
// 1970 (UTC) when the change was made.

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

enum class ProgramFlag { ResultDeclared, ResultAnnounced };

// The program record's key of the flag: "resultDeclared" or "resultAnnounced".
QString flagKey(ProgramFlag flag);

// Writes the change to the outbox, then sends the flag of program `id` and settles the outbox
// with the answer (see above); `done` receives the upload's answer. A change that cannot be
// written is not sent: a red message bar says why and `done` receives false.
void sendProgramFlag(ProgramFlag flag, const QString& id, bool value,
                     std::function<void(bool)> done = {});

// The desk's change of a program's flag: written to the outbox, saved in the program's record,
// then sent (see above). Returns false, with a red message bar and nothing sent, when the program
// is not in "programBox" or a write fails.
bool changeProgramFlag(ProgramFlag flag, const QString& id, bool value);

struct PendingChange {
    QString programId;
    ProgramFlag flag;
    bool value;
    QDateTime madeAt;  // UTC
};

class Outbox : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryInterval{60000};

    // Becomes the current outbox. When changes are pending it probes the connection at once (from
    // the event loop) and starts the retry timer.
    explicit Outbox(std::chrono::milliseconds retryInterval = kRetryInterval,
                    QObject* parent = nullptr);
    ~Outbox() override;

    static Outbox* current();

    // The pending changes in the order they were made; entries that cannot be read are left out.
    std::vector<PendingChange> pending() const;
    int pendingCount() const;
    bool sending() const { return sending_; }

    // Sends every pending change again now, in order; does nothing while a round is running.
    void sendNow();

    struct Reapplied {
        QDateTime at;
        int count = 0;  // program records changed back to the pending values
    };
    // The last time pending changes were applied over a program download in this run.
    std::optional<Reapplied> lastReapplied() const { return lastReapplied_; }

    // Called by the exchange: a connectivity probe answered; a program refill was written.
    void noteProbe(bool connected);
    void reapplyOverPrograms();
    // Called by sendProgramFlag(): writes the change before it is sent (its time of making is
    // taken now); false, with a red message bar, when the box could not be written. Then the
    // answer to it.
    bool writeAhead(ProgramFlag flag, const QString& id, bool value);
    void noteAnswer(ProgramFlag flag, const QString& id, bool value, bool ok);
    // Puts the entry of the flag back as it was before writeAhead() (a press whose program record
    // could not be saved); best effort.
    void undoWrite(ProgramFlag flag, const QString& id, const std::optional<PendingChange>& before);
    // The pending change of the flag, if any.
    std::optional<PendingChange> pendingOf(ProgramFlag flag, const QString& id) const;

signals:
    // The pending entries or the sending state changed.
    void changed();
    // Pending changes were applied over a program download (see lastReapplied()).
    void reapplied();

private:
    bool keep(ProgramFlag flag, const QString& id, bool value, qint64 madeMs);
    void drop(const QString& key);
    void sendNext();
    void tick();
    void updateTimer();

    QTimer retry_;
    QElapsedTimer lastAutomaticRound_;
    bool sending_ = false;
    std::vector<QString> round_;  // keys still to send in the running round, in order
    // The time of the latest change made: each new one is at least 1 ms later, so that the order
    // of making survives in the box even within one millisecond and across restarts.
    qint64 lastMadeMs_ = 0;
    std::optional<Reapplied> lastReapplied_;
    Outbox* previous_ = nullptr;
};
