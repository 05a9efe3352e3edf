#include "view/home/dashboard_status.h"

#include <boxstore/box.h>

#include "api/download_status.h"
#include "api/outbox.h"
#include "functions/scoring/ranked_index.h"
#include "models/db.h"

namespace {

int countOf(const boxstore::Box* box) { return box ? int(box->count()) : 0; }

QString clock(const QDateTime& at) { return at.toLocalTime().toString(QStringLiteral("HH:mm:ss")); }

}  // namespace

DashboardStatus readDashboardStatus() {
    DashboardStatus s;
    const DownloadStatus& downloads = DownloadStatus::instance();
    s.data = {{
        {QStringLiteral("Programs"), countOf(DB::program), downloads.lastRefill(FestData::Programs),
         false},
        {QStringLiteral("Students"), countOf(DB::students),
         downloads.lastRefill(FestData::Students), false},
        {QStringLiteral("Teams"), countOf(DB::campus), downloads.lastRefill(FestData::Teams),
         false},
        {QStringLiteral("Participations"), countOf(DB::programList),
         downloads.lastRefill(FestData::Participations), downloads.participationRunning()},
    }};
    // From the ranked participations held in memory: no pass over the boxes at each redraw.
    if (const auto index = RankedIndex::ofDb()) {
        s.resultsRecorded = int(index->rankedCount());
        s.announcedPrograms = int(index->announcedPrograms());
    }
    if (const Outbox* outbox = Outbox::current()) {
        s.pendingChanges = outbox->pendingCount();
        s.sending = outbox->sending();
        if (const auto r = outbox->lastReapplied()) {
            s.reappliedAt = r->at;
            s.reappliedPrograms = r->count;
        }
    } else {
        s.pendingChanges = countOf(DB::outbox);
    }
    return s;
}

QString recordsText(int records) {
    return records == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(records);
}

QString downloadText(const DataLine& line) {
    if (line.lastDownload && line.downloading)
        return QStringLiteral("downloaded at %1, downloading again…")
            .arg(clock(*line.lastDownload));
    if (line.lastDownload) return QStringLiteral("downloaded at %1").arg(clock(*line.lastDownload));
    if (line.downloading) return QStringLiteral("downloading…");
    return QStringLiteral("not downloaded yet");
}

QString pendingText(int pending) {
    if (pending == 0) return QStringLiteral("Every change is on the server");
    if (pending == 1) return QStringLiteral("1 change not yet on the server");
    return QStringLiteral("%1 changes not yet on the server").arg(pending);
}

QString reappliedText(const DashboardStatus& status) {
    if (!status.reappliedAt) return {};
    return QStringLiteral(
               "Unsent changes applied again on top of the program download at %1 (%2 %3)")
        .arg(
            clock(*status.reappliedAt), QString::number(status.reappliedPrograms),
            status.reappliedPrograms == 1 ? QStringLiteral("program") : QStringLiteral("programs"));
}
