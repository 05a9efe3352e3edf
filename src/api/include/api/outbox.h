#pragma once
// The outbox of flag uploads: a result-sync or announcement change whose upload did not answer
// "success" is kept in "outboxBox" and sent again later, so that a refusal, a lost connection or a
// time-out leaves no decision of this desk unsent, across restarts too.
//
// - enableOrDisableResultSync() and syncAnnounced() go through sendProgramFlag(). The flag uploads
//   of one program (presses and resends alike) leave one at a time, in the order they were asked
//   for, each after the answer to the one before, so the server applies them in the desk's order:
//   a change is sent at once when nothing of its program is on its way, and otherwise waits; a
//   later press of a flag whose earlier press still waits only changes the value that will be
//   sent (the server ends with the desk's last value either way). When a press fails it is kept,
//   replacing any pending change of the same flag of the same program (only the last value is
//   ever sent). A successful upload of a flag removes its pending entry. Of several presses of
//   one flag, only the answer to the latest decides.
// - Pending changes are sent again one at a time, in the order they were made: after a successful
//   connectivity probe (at most once per retry interval), on every tick of the retry timer (which
//   runs while any are pending and probes first), and on sendNow(). An entry leaves only when the
//   server answers "success" for it, and only when it was not replaced meanwhile.
// - After a program download refill, every pending change, and every press still waiting for its
//   answer, whose program is in the box is applied again on top of the downloaded record: the
//   desk's last decision wins until the server has it.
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

// Sends the flag of program `id` and settles the outbox with the answer (see above); `done`
// receives the upload's answer.
void sendProgramFlag(ProgramFlag flag, const QString& id, bool value,
                     std::function<void(bool)> done = {});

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
    // Called by sendProgramFlag(): returns the number of this press (its time of making is taken
    // now), then the answer to it.
    quint64 noteSending(ProgramFlag flag, const QString& id, bool value);
    void noteAnswer(ProgramFlag flag, const QString& id, bool value, quint64 press, bool ok);

signals:
    // The pending entries or the sending state changed.
    void changed();
    // Pending changes were applied over a program download (see lastReapplied()).
    void reapplied();

private:
    void keep(ProgramFlag flag, const QString& id, bool value, qint64 madeMs);
    void drop(const QString& key);
    void sendNext();
    void tick();
    void updateTimer();

    QTimer retry_;
    QElapsedTimer lastAutomaticRound_;
    bool sending_ = false;
    std::vector<QString> round_;  // keys still to send in the running round, in order
    QString inFlightKey_;         // the key of the resend awaiting its answer
    bool inFlightValue_ = false;
    struct Press {
        quint64 number;
        qint64 madeMs;
        PendingChange change;
    };
    std::map<QString, Press> latestPress_;  // by entry key
    quint64 presses_ = 0;
    // The time of the latest change made: each new one is at least 1 ms later, so that the order
    // of making survives in the box even within one millisecond and across restarts.
    qint64 lastMadeMs_ = 0;
    std::optional<Reapplied> lastReapplied_;
    Outbox* previous_ = nullptr;
};
