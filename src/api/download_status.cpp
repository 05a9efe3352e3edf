#include "api/download_status.h"

#include <QCoreApplication>

#include "api/api.h"
#include "api/outbox.h"
#include "http/refilled.h"
#include "models/db.h"

DownloadStatus& DownloadStatus::instance() {
    // Lives as long as the process: the downloads it watches may outlive every screen.
    static DownloadStatus* status = new DownloadStatus;
    return *status;
}

std::optional<QDateTime> DownloadStatus::lastRefill(FestData data) const {
    return lastRefill_[std::size_t(data)];
}

void DownloadStatus::noteRefilled(FestData data) {
    lastRefill_[std::size_t(data)] = QDateTime::currentDateTime();
    if (data == FestData::Programs) {
        if (Outbox* outbox = Outbox::current()) outbox->reapplyOverPrograms();
    }
    emit refilled(data);
}

void DownloadStatus::noteParticipationStarted() {
    if (++participationDownloads_ == 1) emit participationRunningChanged(true);
}

void DownloadStatus::noteParticipationFinished() {
    if (participationDownloads_ > 0 && --participationDownloads_ == 0)
        emit participationRunningChanged(false);
}

bool syncParticipation(std::function<void()> done) {
    if (DownloadStatus::instance().participationRunning()) return false;
    getParticipation(std::move(done));
    return true;
}

ParticipationRefresh::ParticipationRefresh(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent) {
    if (interval.count() <= 0) return;
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [] { syncParticipation(); });
    timer_.start();
}

namespace http {

void noteRefilled(boxstore::Box** slot) {
    const std::pair<boxstore::Box**, FestData> kinds[] = {
        {&DB::program, FestData::Programs},
        {&DB::students, FestData::Students},
        {&DB::campus, FestData::Teams},
        {&DB::programList, FestData::Participations},
    };
    for (const auto& [handle, data] : kinds)
        if (handle == slot) DownloadStatus::instance().noteRefilled(data);
}

}  // namespace http
