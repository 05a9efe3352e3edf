// Download and refill of 100,000 participations (fest-server --sample large) into programListBox.
//
// Measures, per run: the time from getParticipation() to the refilled box and to the first
// redraw after it; the peak resident memory during the run (VmHWM, reset before each run
// through /proc/self/clear_refs) above the resident memory before it, against the size of the
// response; and how many redraws a watcher makes that coalesces box events into one redraw per
// event-loop turn. Run 1 fills an empty box; later runs replace a full one.
//
//   bench_api [--server PATH] [--runs N]
// Goals: under 2 s end to end, one redraw per refill, peak memory under 5x the response size.

#include <boxstore/store.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "api/api.h"
#include "bench_support.h"
#include "models/box_watch.h"
#include "models/db.h"

namespace {

// A field of /proc/self/status in kB, or -1.
long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ')[0].toLong();
    }
    return -1;
}

// Resets VmHWM to the present resident size (Linux 4.0 and later).
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

using bench::waitFor;

// A list screen over the box: BoxWatch coalesces the box's events into one changed() per
// event-loop turn, and each redraw reads every record, as a screen that filters or sorts the box
// does. Notifications are the store calls that told the box's listeners something.
class ListScreen {
public:
    explicit ListScreen(boxstore::Box& box) : box_(box), watch_(box) {
        box.listen([this](std::span<const boxstore::BoxEvent>) { ++notifications; });
        QObject::connect(&watch_, &BoxWatch::changed, [this] { redraw(); });
    }
    long notifications = 0;
    int redraws = 0;
    std::function<void()> onRedraw;

private:
    void redraw() {
        ++redraws;
        std::size_t rows = 0;
        box_.forEach([&](const boxstore::Key&, const boxstore::Value& v) { rows += v.isMap(); });
        rowsDrawn = rows;
        if (onRedraw) onRedraw();
    }
    boxstore::Box& box_;
    BoxWatch watch_;

public:
    std::size_t rowsDrawn = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = bench::intArgument(argc, argv, "--runs", 5);
    QTemporaryDir tmp;
    bench::FestServer server;
    if (!server.start(QStringLiteral("large"), bench::textArgument(argc, argv, "--server")))
        return 1;
    const QString baseUrl = server.baseUrl();

    // The size of the response, fetched once beforehand (this also warms up the server).
    qint64 responseBytes = 0;
    {
        QNetworkAccessManager nam;
        QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(baseUrl + "participation/get.php")));
        waitFor([reply] { return reply->isFinished(); }, 60000);
        responseBytes = reply->readAll().size();
        delete reply;
    }

    boxstore::Store store(tmp.filePath(QStringLiteral("store")).toStdString());
    boxstore::Box& box = store.open("programListBox");
    DB::programList = &box;
    ListScreen watcher(box);

    std::printf("response: %.1f MB (%lld bytes)\n", responseBytes / 1048576.0,
                static_cast<long long>(responseBytes));
    std::printf("%-4s %-6s %8s %9s %9s %9s %7s %9s %7s %9s %7s %7s\n", "run", "box", "records",
                "refill ms", "redraw ms", "peak MB", "x resp", "growth MB", "x resp", "transient",
                "redraws", "notif");
    bool goalsMet = true;
    for (int run = 1; run <= runs; ++run) {
        const bool wasEmpty = box.count() == 0;
        const long rssBefore = statusKb("VmRSS");
        const bool peakReset = resetPeak();
        const int redrawsBefore = watcher.redraws;
        const long notificationsBefore = watcher.notifications;
        QElapsedTimer timer;
        qint64 refilledMs = -1, redrawnMs = -1;
        watcher.onRedraw = [&] {
            if (refilledMs >= 0 && redrawnMs < 0) redrawnMs = timer.elapsed();
        };
        bool done = false;
        timer.start();
        getParticipation([&] {
            done = true;
            refilledMs = timer.elapsed();
        });
        waitFor([&] { return done && redrawnMs >= 0; }, 60000);
        // Let any straggling events through, so that extra redraws would be counted.
        QTimer::singleShot(100, [] {});
        waitFor(
            [start = QElapsedTimer()]() mutable {
                if (!start.isValid()) start.start();
                return start.elapsed() >= 100;
            },
            1000);
        // Peak: the highest resident size during the run above the size before it. Growth: what
        // stayed (the box's own records after a first fill). Transient: the peak above what
        // stayed, i.e. the memory the download needed only while it ran. Freed heap that the
        // allocator reuses does not show, so later runs can read lower than the truth.
        const long peakKb = statusKb("VmHWM");
        const long rssAfter = statusKb("VmRSS");
        const auto mb = [](long kb) { return kb / 1024.0; };
        const auto times = [responseBytes](long kb) {
            return kb * 1024.0 / static_cast<double>(responseBytes);
        };
        const long peakAbove = peakReset ? std::max(0L, peakKb - rssBefore) : -1;
        const long growth = rssAfter - rssBefore;
        const long transient =
            peakReset ? std::max(0L, peakKb - std::max(rssBefore, rssAfter)) : -1;
        const int redraws = watcher.redraws - redrawsBefore;
        std::printf("%-4d %-6s %8zu %9lld %9lld %9.1f %7.2f %9.1f %7.2f %9.1f %7d %7ld\n", run,
                    wasEmpty ? "empty" : "full", box.count(), static_cast<long long>(refilledMs),
                    static_cast<long long>(redrawnMs), mb(peakAbove), times(peakAbove), mb(growth),
                    times(growth), mb(transient), redraws,
                    watcher.notifications - notificationsBefore);
        // The goal is on the peak above the start: on a first fill the memory freed at the end
        // of the download stays resident (the allocator keeps it), so the transient column can
        // read 0 however high the peak went.
        const double ratio = peakReset ? times(peakAbove) : 1e9;
        goalsMet = goalsMet && box.count() == 100000 && watcher.rowsDrawn == 100000 &&
                   redrawnMs >= 0 && redrawnMs < 2000 && redraws == 1 && ratio < 5.0;
    }
    std::printf("resident after the runs: %.1f MB\n", statusKb("VmRSS") / 1024.0);
    std::printf(
        "goals (under 2 s, one redraw per refill, peak above the start under 5x the response): "
        "%s\n",
        goalsMet ? "met" : "NOT met");
    return 0;
}
