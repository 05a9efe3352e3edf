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
#include <functional>
#include <optional>

enum class FestData { Programs, Students, Teams, Participations };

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

    // Called by the downloads themselves.
    void noteRefilled(FestData data);
    void noteParticipationStarted();
    void noteParticipationFinished();

signals:
    // After the refill of `data` has been written (and, for programs, the pending flag changes
    // have been applied again on top of it).
    void refilled(FestData data);
    void participationRunningChanged(bool running);

private:
    DownloadStatus() = default;
    std::array<std::optional<QDateTime>, 4> lastRefill_;
    int participationDownloads_ = 0;
};

// Starts getParticipation() unless a participation download is running already (from an earlier
// press, the periodic refresh or the first screen's downloads). Returns whether one was started;
// `done` runs only for a download that was started, when it returns.
bool syncParticipation(std::function<void()> done = {});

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
