/*
 * Remembers, for each kind of fest data, when it was last refilled, why it last failed, which
 * reply was held back and which downloads are under way. Download code reports through the note
 * functions, which store the news first and then emit a signal; screens read the stored values
 * back. A refill ends the story of earlier trouble: it clears the failure and the held reply
 * before refilled goes out. The free functions at the end start participation downloads and learn
 * their outcome from this shared state.
 */
#include "api/download_status.h"

#include <QCoreApplication>
#include <QLocale>
#include <exception>
#include <memory>
#include <utility>

#include "api/api.h"
#include "api/outbox.h"
#include "functions/result_history.h"
#include "http/refilled.h"
#include "http/report.h"
#include "models/db.h"

namespace {

// The DB handle of the box each kind of data is downloaded into.
constexpr std::pair<boxstore::Box**, FestData> kBoxes[] = {
    {&DB::program, FestData::Programs},
    {&DB::students, FestData::Students},
    {&DB::campus, FestData::Teams},
    {&DB::programList, FestData::Participations},
};

// The table holds the address of each handle, so this gives the box the handle points to at the
// time of the call, and null while the handle is null.
boxstore::Box* boxOf(FestData data) {
    for (const auto& [slot, kind] : kBoxes)
        if (kind == data) return *slot;
    return nullptr;
}

}  // namespace

// Lower-case plurals, because the callers put them in the middle of a sentence.
QString festDataName(FestData data) {
    switch (data) {
        case FestData::Programs:
            return QStringLiteral("programs");
        case FestData::Students:
            return QStringLiteral("students");
        case FestData::Teams:
            return QStringLiteral("teams");
        case FestData::Participations:
            return QStringLiteral("participations");
    }
    return {};
}

// With 1200 dropped, no example and 3500 stored, teams give "The server sent no teams that could
// be read (1,200 could not); the 3,500 stored are kept". With none dropped the middle part is left
// out.
QString heldReplyText(FestData data, const HeldReply& held) {
    const QLocale english(QLocale::English);
    QString text = QStringLiteral("The server sent no %1").arg(festDataName(data));
    if (held.dropped > 0)
        text += held.example.isEmpty()
                    ? QStringLiteral(" that could be read (%1 could not)")
                          .arg(english.toString(held.dropped))
                    : QStringLiteral(" that could be read (%1 could not, for example one %2)")
                          .arg(english.toString(held.dropped), held.example);
    text += QStringLiteral("; the %1 stored %2 kept")
                .arg(english.toString(held.stored),
                     held.stored == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    return text;
}

DownloadStatus& DownloadStatus::instance() {
    // Lives as long as the process: the downloads it watches may outlive every screen.
    static DownloadStatus* status = new DownloadStatus;
    return *status;
}

// The enumerator's number is the index here and in the other per-kind members, so each of them
// needs a place for every FestData value.
std::optional<QDateTime> DownloadStatus::lastRefill(FestData data) const {
    return lastRefill_[std::size_t(data)];
}

// Holds a value only until the next refill of the same kind, which empties it.
std::optional<DownloadFailure> DownloadStatus::lastFailure(FestData data) const {
    return lastFailure_[std::size_t(data)];
}

std::optional<HeldReply> DownloadStatus::held(FestData data) const {
    return held_[std::size_t(data)];
}

// Accepts the held reply after all: the stored records are removed and this counts as a refill.
// False means that nothing was held, the box is not there or emptying it threw; the held reply
// then stays, so the call can be repeated.
bool DownloadStatus::replaceWithHeld(FestData data) {
    if (!held_[std::size_t(data)]) return false;
    boxstore::Box* box = boxOf(data);
    if (!box) return false;
    try {
        box->clear();
    } catch (const std::exception& e) {
        http::showFailure(QStringLiteral("Could not empty the %1 box: %2")
                              .arg(festDataName(data), QString::fromUtf8(e.what())));
        return false;
    }
    // Emptied before noteRefilled runs, which then finds nothing held and does not emit
    // heldChanged a second time.
    held_[std::size_t(data)].reset();
    emit heldChanged();
    noteRefilled(data);
    return true;
}

// The time of the last refill stays as it was, so both can be shown together.
void DownloadStatus::noteFailed(FestData data, const QString& text) {
    lastFailure_[std::size_t(data)] = DownloadFailure{QDateTime::currentDateTime(), text};
    emit failuresChanged();
}

void DownloadStatus::noteHeld(FestData data, const HeldReply& held) {
    held_[std::size_t(data)] = held;
    emit heldChanged();
}

// The order matters to listeners: the outbox and the result history are called before refilled is
// emitted.
void DownloadStatus::noteRefilled(FestData data) {
    lastRefill_[std::size_t(data)] = QDateTime::currentDateTime();
    if (lastFailure_[std::size_t(data)]) {
        lastFailure_[std::size_t(data)].reset();
        emit failuresChanged();
    }
    if (held_[std::size_t(data)]) {
        held_[std::size_t(data)].reset();
        emit heldChanged();
    }
    if (data == FestData::Programs) {
        if (Outbox* outbox = Outbox::current()) outbox->reapplyOverPrograms();
    }
    // A value the server now holds that differs from what this desk last sent was changed
    // elsewhere: the result history keeps it with the time of this download.
    try {
        if (data == FestData::Participations && DB::programList)
            noteDownloadedResults(*DB::programList, QDateTime::currentDateTimeUtc());
        if (data == FestData::Programs && DB::program)
            noteDownloadedFlags(*DB::program, QDateTime::currentDateTimeUtc());
    } catch (const std::exception& e) {
        // A history that fails costs only its own entry: the data is already in its box, so
        // refilled is still emitted below.
        http::printLine(QStringLiteral("The result history could not note the download: ") +
                        QString::fromUtf8(e.what()));
    }
    emit refilled(data);
}

// Runs are appended as they start, so with two under way the later one is shown, and the earlier
// one again once that has ended.
std::optional<RunningDownload> DownloadStatus::running(FestData data) const {
    const auto& runs = running_[std::size_t(data)];
    if (runs.empty()) return std::nullopt;
    return runs.back().shown;
}

bool DownloadStatus::cancel(FestData data) {
    // Each cancel reports and ends its run, which takes it from the list: work on a copy.
    const std::vector<Run> runs = running_[std::size_t(data)];
    for (const Run& run : runs)
        if (run.cancel) run.cancel();
    // Asks the copy, since the cancelled runs may have left the list by now.
    return !runs.empty();
}

// The number is drawn from one counter for all kinds, so it is never shared by two runs; the
// caller hands it back to noteReceived and noteEnded.
std::uint64_t DownloadStatus::noteStarted(FestData data, std::function<void()> cancel) {
    const std::uint64_t number = ++lastRun_;
    running_[std::size_t(data)].push_back(
        Run{number, RunningDownload{QDateTime::currentDateTime(), 0}, std::move(cancel)});
    emit runningChanged();
    return number;
}

// The byte count is the total so far, not the size of the latest piece.
void DownloadStatus::noteReceived(FestData data, std::uint64_t run, qint64 bytes) {
    for (Run& r : running_[std::size_t(data)])
        if (r.number == run) r.shown.received = bytes;
    // The dashboard follows the bytes a few times a second, not at every piece that arrives.
    const QDateTime now = QDateTime::currentDateTime();
    // After a signal at 0 ms, pieces at 100 and 240 ms are stored silently and one at 260 ms
    // signals again. The time is shared by all kinds.
    if (lastProgressSignal_.isValid() && lastProgressSignal_.msecsTo(now) < 250) return;
    lastProgressSignal_ = now;
    emit runningChanged();
}

// Ending a run that has already left the list changes nothing and emits nothing.
void DownloadStatus::noteEnded(FestData data, std::uint64_t run) {
    auto& runs = running_[std::size_t(data)];
    const auto before = runs.size();
    std::erase_if(runs, [run](const Run& r) { return r.number == run; });
    if (runs.size() != before) emit runningChanged();
}

// Downloads may overlap: two of them take the count through 1, 2, 1, 0, and listeners hear true
// once and false once.
void DownloadStatus::noteParticipationStarted() {
    if (++participationDownloads_ == 1) emit participationRunningChanged(true);
}

void DownloadStatus::noteParticipationFinished() {
    // The count stops at zero; at -1 the next start would only reach 0 and go unannounced.
    if (participationDownloads_ > 0 && --participationDownloads_ == 0)
        emit participationRunningChanged(false);
}

// When this returns false, the callback is dropped without being called.
bool syncParticipation(std::function<void()> done) {
    if (DownloadStatus::instance().participationRunning()) return false;
    getParticipation(std::move(done));
    return true;
}

// The callback of getParticipation carries no result, so success is read from a refilled signal
// that arrives before it. The flag and the connection are shared pointers because the lambdas
// outlive this call.
void downloadParticipationNow(std::function<void(const FreshDownload&)> done) {
    DownloadStatus& status = DownloadStatus::instance();
    auto stored = std::make_shared<bool>(false);
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(&status, &DownloadStatus::refilled, &status, [stored](FestData d) {
        if (d == FestData::Participations) *stored = true;
    });
    getParticipation([stored, watch, done = std::move(done)] {
        // The connection's context is the status object, which lives as long as the process, so
        // nothing else would remove it.
        QObject::disconnect(*watch);
        FreshDownload out;
        out.stored = *stored;
        if (!out.stored) {
            const DownloadStatus& s = DownloadStatus::instance();
            if (const auto held = s.held(FestData::Participations))
                out.failure = heldReplyText(FestData::Participations, *held);
            else if (const auto failed = s.lastFailure(FestData::Participations))
                out.failure = failed->text;
            else
                out.failure = QStringLiteral("the participations could not be downloaded");
        }
        if (done) done(out);
    });
}

// The first refresh comes one interval after construction; an interval of zero or less leaves the
// timer off.
ParticipationRefresh::ParticipationRefresh(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent) {
    if (interval.count() <= 0) return;
    timer_.setInterval(interval);
    // A tick that finds a download still running is skipped, so slow downloads do not pile up.
    connect(&timer_, &QTimer::timeout, this, [] { syncParticipation(); });
    timer_.start();
}

namespace http {

// Compares addresses of handles, not boxes: &DB::campus finds Teams whatever box it points to. A
// handle outside the table notes nothing.
void noteRefilled(boxstore::Box** slot) {
    for (const auto& [handle, data] : kBoxes)
        if (handle == slot) DownloadStatus::instance().noteRefilled(data);
}

}  // namespace http
