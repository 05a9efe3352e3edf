#pragma once
// What the dashboard's status panel shows, read from the boxes, the download status and the
// outbox in one pass each, and the panel's texts. Plain data and functions: tests read them
// without a window.

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

#include "api/download_status.h"

struct DataLine {
    QString label;  // "Programs", "Students", "Teams", "Participations"
    int records = 0;
    std::optional<QDateTime> lastDownload;   // this run's last successful download
    bool downloading = false;                // a download of it is under way
    std::optional<RunningDownload> running;  // the latest such download, with its bytes so far
    std::optional<DownloadFailure> failure;  // the last try failed, after any successful one
    std::optional<HeldReply> held;           // a reply that would have emptied the box
};

struct DashboardStatus {
    std::array<DataLine, 4> data;  // in the order of FestData
    int resultsRecorded = 0;       // ranked participations
    int announcedPrograms = 0;     // programs whose "resultAnnounced" is "1"
    int pendingChanges = 0;
    bool sending = false;
    std::optional<QDateTime> reappliedAt;  // pending flags laid over the last program download
    int reappliedPrograms = 0;
};

// The records of each fest data's box that the screens can read (models/records.h: countReadable),
// in the order of FestData; a null handle counts as an empty box. One pass over each box.
using ReadableCounts = std::array<int, 4>;
ReadableCounts readableCounts();

// Reads DownloadStatus, the current outbox and the open boxes of DB. The records of each line are
// the readable ones: `readable` when given (counted since the boxes last changed), otherwise
// counted now. Records that cannot be read count neither as records nor as results.
DashboardStatus readDashboardStatus(const ReadableCounts* readable = nullptr);

// "12 records", "1 record", "100,000 records".
QString recordsText(int records);
// "downloaded at 10:42:03" (local time); "not downloaded since this start" when the box holds an
// earlier run's records and nothing came in this run, "not downloaded yet" when it holds none;
// "downloading…" while the first download runs and "downloaded at 10:42:03, downloading again…"
// while a later one runs; while one runs, the bytes it has received once there are some:
// "downloading… 1.2 MB received".
QString downloadText(const DataLine& line);
// "Last try failed at 10:45:40: Please check your connection. …" (local time); empty when the
// last try did not fail.
QString failureText(const DataLine& line);
// The whole line in one sentence, as a screen reader reads it: "Participations: 12 records,
// downloaded at 10:42:03", and when the last try failed " — last try failed at 10:45:40: " and
// its text.
QString lineSummary(const DataLine& line);
// "3 changes not yet on the server", "1 change not yet on the server", or "Every change is on the
// server".
QString pendingText(int pending);
// The line of "Download everything" while its four downloads run, `step` (1 to 4) being the one
// under way: "Downloading everything: programs (1 of 4)…"; after the last reply, while records
// are still being stored (kStoringStep): "Downloading everything: storing the records…".
inline constexpr int kStoringStep = 5;
QString downloadAllText(int step);

// Whether each kind of fest data has been settled since `since`: its records stored, its last
// download failed or its reply held (DownloadStatus). Programs, students and teams are stored a
// moment after their replies, so "Download everything" ends with this rather than with the last
// reply.
bool downloadsSettledSince(const QDateTime& since);
// The note after a program download that met pending flags; empty when there was none.
QString reappliedText(const DashboardStatus& status);
