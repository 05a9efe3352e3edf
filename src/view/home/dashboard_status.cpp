/*
 * Collects the figures and states of the home screen's status panel into one DashboardStatus and
 * turns them into English lines. readDashboardStatus reads the record counts, DownloadStatus, the
 * ranked index and the outbox; most of the text functions then work only from the values passed to
 * them. Home keeps the counts between redraws and passes them back in, and has them counted again
 * after a box changed.
 */
#include "view/home/dashboard_status.h"

#include <boxstore/box.h>

#include <QLocale>
#include <algorithm>

#include "api/download_status.h"
#include "api/outbox.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/db.h"
#include "models/records.h"

namespace {

int countOf(const boxstore::Box* box) { return box ? int(box->count()) : 0; }

QString clock(const QDateTime& at) { return at.toLocalTime().toString(QStringLiteral("HH:mm:ss")); }

// The two-argument arg fills both places in one pass, so a "%1" inside the failure's text is left
// as it is.
QString failedAt(const DownloadFailure& failure) {
    return QStringLiteral("last try failed at %1: %2").arg(clock(failure.at), failure.text);
}

}  // namespace

ReadableCounts readableCounts() {
    // Must stay in the order of FestData: readDashboardStatus takes counts[i] for FestData(i).
    const std::pair<const boxstore::Box*, RecordKind> kinds[] = {
        {DB::program, RecordKind::Program},
        {DB::students, RecordKind::Student},
        {DB::campus, RecordKind::Team},
        {DB::programList, RecordKind::Participation},
    };
    // Zeroed, so a box that is null counts as 0 records.
    ReadableCounts counts{};
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (kinds[i].first) counts[i] = int(countReadable(*kinds[i].first, kinds[i].second));
    return counts;
}

// With null the records are counted here; Home's redraw passes its cached counts to spare that.
DashboardStatus readDashboardStatus(const ReadableCounts* readable) {
    DashboardStatus s;
    const DownloadStatus& downloads = DownloadStatus::instance();
    const ReadableCounts counts = readable ? *readable : readableCounts();
    for (int i = 0; i < 4; ++i) {
        const FestData data = FestData(i);
        DataLine& line = s.data[std::size_t(data)];
        line.label = capitalize(festDataName(data));
        line.records = counts[std::size_t(i)];
        line.lastDownload = downloads.lastRefill(data);
        line.running = downloads.running(data);
        // A participation download can run without an entry in running; the line then says so, but
        // shows no received size and Home offers no Cancel.
        line.downloading = line.running.has_value() ||
                           (data == FestData::Participations && downloads.participationRunning());
        line.failure = downloads.lastFailure(data);
        line.held = downloads.held(data);
    }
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
        // Without an outbox object the stored changes are still counted, straight from the box.
        s.pendingChanges = countOf(DB::outbox);
    }
    return s;
}

QString recordsText(int records) {
    return records == 1
               ? QStringLiteral("1 record")
               : QStringLiteral("%1 records").arg(QLocale(QLocale::English).toString(records));
}

QString downloadText(const DataLine& line) {
    // Left out at 0 bytes; otherwise it starts with a space so that it can be appended as it is:
    // 1536 bytes give " 1.5 kB received", in units of 1024.
    const QString received = line.running && line.running->received > 0
                                 ? QLatin1Char(' ') +
                                       QLocale(QLocale::English)
                                           .formattedDataSize(line.running->received, 1,
                                                              QLocale::DataSizeTraditionalFormat) +
                                       QStringLiteral(" received")
                                 : QString();
    // Tested before the finished download alone, which would hide that a new one runs.
    if (line.lastDownload && line.downloading)
        return QStringLiteral("downloaded at %1, downloading again…")
                   .arg(clock(*line.lastDownload)) +
               received;
    if (line.lastDownload) return QStringLiteral("downloaded at %1").arg(clock(*line.lastDownload));
    if (line.downloading) return QStringLiteral("downloading…") + received;
    // Records without a download in this run are an earlier run's: not "yet".
    if (line.records > 0) return QStringLiteral("not downloaded since this start");
    return QStringLiteral("not downloaded yet");
}

QString failureText(const DataLine& line) {
    return line.failure ? capitalize(failedAt(*line.failure)) : QString();
}

QString lineSummary(const DataLine& line) {
    QString summary =
        QStringLiteral("%1: %2, %3").arg(line.label, recordsText(line.records), downloadText(line));
    if (line.failure) summary += QStringLiteral(" — ") + failedAt(*line.failure);
    return summary;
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

QString downloadAllText(int step) {
    if (step >= kStoringStep)
        return QStringLiteral("Downloading everything: storing the records\u2026");
    // Step 3 gives FestData(2) and "(3 of 4)"; the clamp keeps the index within 0 to 3 for a step
    // outside 1 to 4.
    const int at = std::clamp(step, 1, 4);
    return QStringLiteral("Downloading everything: %1 (%2 of 4)\u2026")
        .arg(festDataName(FestData(at - 1)))
        .arg(at);
}

// True once each of the four kinds was stored, failed or was held at or after since; older
// outcomes don't count. With since at 10:00:00, a kind whose latest outcome is a failure at
// 09:58:00 gives false.
bool downloadsSettledSince(const QDateTime& since) {
    const DownloadStatus& downloads = DownloadStatus::instance();
    for (int i = 0; i < 4; ++i) {
        const FestData data = FestData(i);
        const auto stored = downloads.lastRefill(data);
        const auto failed = downloads.lastFailure(data);
        const auto held = downloads.held(data);
        if (!(stored && *stored >= since) && !(failed && failed->at >= since) &&
            !(held && held->at >= since))
            return false;
    }
    return true;
}
