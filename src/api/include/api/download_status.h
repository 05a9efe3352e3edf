#pragma once
// What the dashboard tells about the downloads of this run, and the one door through which the
// participations are downloaded again (the "Sync Participation" button and the periodic refresh).
//
// A download counts as successful once its records are in the box: for programs, students and
// teams that is after the wait that follows the reply, for participations at once. Only the
// refill that is written counts; a refill overtaken by a newer one of the same box does not.
// Everything here lives on the event-loop thread.

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

enum class FestData { Programs, Students, Teams, Participations };

// The data's name in messages: "programs", "students", "teams", "participations".
QString festDataName(FestData data);

// The last failure of a download, kept until a later download of the same data is stored.
struct DownloadFailure {
    QDateTime at;
    QString text;  // as the message bar showed it (the API key never in it)
};

// A reply that would have emptied a box holding records: the records stay, and the reply waits
// for the office to decide (see DownloadStatus::replaceWithHeld()).
struct HeldReply {
    QDateTime at;
    int stored = 0;   // records in the box when the reply was held
    int dropped = 0;  // items of the reply that could not be read (no key member, for instance)
    QString example;  // why the first of them could not be: "whose \"id\" is the number 7"
};

// A download under way: from its request until its reply has been examined and its refill
// scheduled (or its failure reported).
struct RunningDownload {
    QDateTime since;
    qint64 received = 0;  // bytes of the reply's body so far
};

// The lasting notice of a held reply, naming the data and the counts: "The server sent no
// participations; the 100,000 stored are kept", with the unreadable items and one example when
// there were any: "The server sent no programs that could be read (150 could not, for example
// one whose "id" is the number 7); the 40 stored are kept".
QString heldReplyText(FestData data, const HeldReply& held);

class DownloadStatus : public QObject {
    Q_OBJECT
public:
    // The one instance of the process, created on first use.
    static DownloadStatus& instance();

    // When the box of `data` was last refilled from a download in this run; nothing before the
    // first.
    std::optional<QDateTime> lastRefill(FestData data) const;
    // True while a participation download started by getParticipation() has not returned.
    bool participationRunning() const { return participationDownloads_ > 0; }
    // The latest download of `data` under way, nothing when none runs.
    std::optional<RunningDownload> running(FestData data) const;
    // Ends every download of `data` under way as the office asked: each reports its end like any
    // failure and leaves the box as it was. Returns whether one was running.
    bool cancel(FestData data);

    // The last failure of the download of `data` since its last stored refill; nothing when the
    // last download of it was stored, or none has failed in this run.
    std::optional<DownloadFailure> lastFailure(FestData data) const;
    // The reply of `data` held instead of emptying its box; nothing when none is held. A later
    // download that is stored (or held again) replaces it.
    std::optional<HeldReply> held(FestData data) const;
    // Empties the box of `data` as the held reply asked, when one is held: the office's answer to
    // "Replace with the server's empty list". Returns false (and shows why) when the box could
    // not be emptied; the reply stays held then.
    bool replaceWithHeld(FestData data);

    // Called by the downloads themselves.
    void noteRefilled(FestData data);
    void noteFailed(FestData data, const QString& text);
    void noteHeld(FestData data, const HeldReply& held);
    void noteParticipationStarted();
    void noteParticipationFinished();
    // A download of `data` starts; `cancel` ends it (see cancel()). Returns its number for the two
    // calls below.
    std::uint64_t noteStarted(FestData data, std::function<void()> cancel);
    void noteReceived(FestData data, std::uint64_t run, qint64 bytes);
    void noteEnded(FestData data, std::uint64_t run);

signals:
    // After the refill of `data` has been written (and, for programs, the pending flag changes
    // have been applied again on top of it).
    void refilled(FestData data);
    void participationRunningChanged(bool running);
    // A failure was noted, or cleared by a stored refill.
    void failuresChanged();
    // A reply was held, or a held one was replaced or let go.
    void heldChanged();
    // A download started or ended, or (at most four times a second) received more bytes.
    void runningChanged();

private:
    DownloadStatus() = default;
    std::array<std::optional<QDateTime>, 4> lastRefill_;
    std::array<std::optional<DownloadFailure>, 4> lastFailure_;
    std::array<std::optional<HeldReply>, 4> held_;
    int participationDownloads_ = 0;
    struct Run {
        std::uint64_t number = 0;
        RunningDownload shown;
        std::function<void()> cancel;
    };
    std::array<std::vector<Run>, 4> running_;
    std::uint64_t lastRun_ = 0;
    QDateTime lastProgressSignal_;
};

// Starts getParticipation() unless a participation download is running already (from an earlier
// press, the periodic refresh or the first screen's downloads). Returns whether one was started;
// `done` runs only for a download that was started, when it returns.
bool syncParticipation(std::function<void()> done = {});

// The outcome of a participation download started by downloadParticipationNow().
struct FreshDownload {
    bool stored = false;  // the box holds what the server sent (a refill was written)
    QString failure;      // why not, as the message bar said it; empty when stored
};

// Downloads the participations now, as Sync Participation does, also while another participation
// download is running (its request may have left before what the caller needs to see), and tells
// `done` whether the box now holds what the server sent. Used before a result is sent and to
// settle an upload whose answer did not come.
void downloadParticipationNow(std::function<void(const FreshDownload&)> done);

// Downloads the participations through syncParticipation() every `interval` while it lives. An
// interval of zero or less does nothing.
class ParticipationRefresh : public QObject {
    Q_OBJECT
public:
    explicit ParticipationRefresh(std::chrono::milliseconds interval, QObject* parent = nullptr);

    bool active() const { return timer_.isActive(); }

private:
    QTimer timer_;
};
