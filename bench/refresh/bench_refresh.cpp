// How long the user-interface thread stops answering while a download is refilled at fest scale
// (fest-server --sample large: 60 teams, 20,000 students, 1,000 programs, 100,000
// participations), with the Teams screen open in a window, watching its boxes and redrawing.
//
// For each of the participation, program and student downloads, --runs times (default 5), the
// application's own download from the server: a heartbeat ticks every millisecond on the event
// loop from just before the request until the download has returned, its refill has been written
// (DownloadStatus::refilled), the screen has redrawn and painted when the refill concerned it, and
// one more turn of the event loop has passed. The longest time between two ticks is the run's
// longest stall: how long a click or a keystroke would have waited for an answer. Programs and
// students are refilled 500 ms after their reply on purpose; the heartbeat ticks through that
// wait, so it is no stall. A 1 ms timer rather than a 0 ms one: a 0 ms timer keeps this thread
// busy between ticks and takes a processor from the work done elsewhere (the server, a worker).
//
// Each run must rewrite its box: before it, copies of one record are put under 2,000 keys the
// server never sends (so many that the refill replaces the whole box rather than writing only
// what the reply changes); after it, those keys must be gone, the box must hold as many records as
// before, its listeners must have been told of one change of the whole box (a refill) and the
// refill must have been signalled once.
//
// Printed per download: the longest stall, median and worst over the runs, against the goal of
// no stall over 50 ms; beside it, for context, the median of this thread's processor time within
// each run's longest stall (what the thread worked, the rest it waited: for the disk, or for a
// processor other processes held), the median wall time from the request to the end of the run
// and the median processor time of this thread over the run. These are wall-clock figures: on a
// shared machine other processes lengthen them, so the load average is printed before and after.
//
//   bench_refresh [--server PATH] [--runs N]

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "api/api.h"
#include "api/download_status.h"
#include "bench_support.h"
#include "components/common/theme.h"
#include "functions/scoring/ranked_index.h"
#include "heartbeat.h"
#include "models/db.h"
#include "teams_window.h"
#include "view/teams/teams.h"

namespace {

constexpr double kGoalMs = 50;
// A run that has not ended by then is reported as unfinished.
constexpr int kRunTimeoutMs = 120000;

struct Download {
    const char* name;
    FestData data;
    boxstore::Box** box;
    void (*start)(std::function<void()> done);
};

const Download kDownloads[] = {
    {"participations", FestData::Participations, &DB::programList, &getParticipation},
    {"programs", FestData::Programs, &DB::program, &getPrograms},
    {"students", FestData::Students, &DB::students, &getStudents},
};

struct Run {
    bool finished = false;   // returned and refilled, redrawn if the screen watches the box
    bool rewritten = false;  // planted key gone, whole box replaced once, refilled signalled once
    double longestStallMs = 0;
    double longestStallCpuMs = 0;  // this thread's processor time within it
    int stallsOverGoal = 0;
    double wallMs = 0;      // request to the end of the run
    double refilledMs = 0;  // request to the refill written
    double cpuMs = 0;       // this thread's processor time over the run
    int redraws = 0;        // of the Teams screen
};

// Runs the event loop for `ms` milliseconds, so that what earlier steps queued (the screen's
// redraw after a change, its painting) is done before a run starts.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The keys planted before each run; the server never sends them, so a refill must remove them.
// A reply that changes fewer records than this is written as those records alone
// (api/http/refill_diff.h); so many make each run the whole refill this measures.
constexpr int kPlanted = 2000;
boxstore::Key planted(int i) { return boxstore::Key("bench-refresh-planted-" + std::to_string(i)); }

// One run of one download, from the request to the end described at the top of the file.
class RefreshRun : public QObject {
public:
    RefreshRun(const Download& download, Teams& teams, bench::Heartbeat& heartbeat)
        : download_(download),
          box_(**download.box),
          teams_(teams),
          viewport_(teams.list()->viewport()),
          heartbeat_(heartbeat) {}

    Run measure() {
        const std::size_t records = box_.count();
        const boxstore::Value copy = *box_.get(box_.keys().front());
        std::vector<std::pair<boxstore::Key, boxstore::Value>> plants;
        for (int i = 0; i < kPlanted; ++i) plants.emplace_back(planted(i), copy);
        box_.putAll(std::move(plants));
        settle(300);

        const auto listener = box_.listen([this](std::span<const boxstore::BoxEvent> events) {
            for (const boxstore::BoxEvent& e : events) wholeBoxChanges_ += e.wholeBox;
        });
        connect(&DownloadStatus::instance(), &DownloadStatus::refilled, this,
                [this](FestData data) { refilled(data); });
        connect(&DownloadStatus::instance(), &DownloadStatus::failuresChanged, this, [this] {
            if (DownloadStatus::instance().lastFailure(download_.data)) loop_.quit();
        });
        connect(&teams_, &SectionPage::redrawn, this, [this] {
            ++run_.redraws;
            paintsAtRedraw_ = paints_;
        });
        viewport_->installEventFilter(this);
        QTimer::singleShot(kRunTimeoutMs, &loop_, &QEventLoop::quit);

        cpuStart_ = bench::threadCpuMs();
        clock_.start();
        heartbeat_.start();
        download_.start([self = QPointer<RefreshRun>(this)] {
            if (self) self->returned();
        });
        loop_.exec();
        if (!run_.finished) heartbeat_.stop();

        viewport_->removeEventFilter(this);
        box_.unlisten(listener);
        run_.longestStallMs = heartbeat_.longestMs();
        run_.longestStallCpuMs = heartbeat_.longestCpuMs();
        run_.stallsOverGoal = heartbeat_.overGoal();
        run_.rewritten = refills_ == 1 && !box_.contains(planted(0)) && box_.count() == records &&
                         wholeBoxChanges_ == 1;
        return run_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && event->type() == QEvent::Paint) {
            ++paints_;
            if (awaitingPaint_) {
                awaitingPaint_ = false;
                queue([this] { finish(); });  // one more turn after the painting
            }
        }
        return false;
    }

private:
    void returned() {
        returned_ = true;
        afterBoth();
    }
    void refilled(FestData data) {
        if (data != download_.data) return;
        ++refills_;
        if (refills_ > 1) return;
        run_.refilledMs = double(clock_.nsecsElapsed()) / 1e6;
        redrawsAtRefill_ = run_.redraws;
        afterBoth();
    }
    // Once the download has returned and its refill is written: on the next turn, a screen that
    // watches the box has redrawn (its watch queued the redraw inside the refill, before that
    // turn was queued). If it did, wait for its painting and one more turn; if not, that turn
    // was the one more turn.
    void afterBoth() {
        if (!returned_ || refills_ == 0 || ending_) return;
        ending_ = true;
        queue([this] {
            if (run_.redraws > redrawsAtRefill_ && paints_ == paintsAtRedraw_)
                awaitingPaint_ = true;
            else
                finish();
        });
    }
    void finish() {
        heartbeat_.stop();
        run_.wallMs = double(clock_.nsecsElapsed()) / 1e6;
        run_.cpuMs = bench::threadCpuMs() - cpuStart_;
        run_.finished = true;
        loop_.quit();
    }
    void queue(std::function<void()> step) {
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    }

    const Download& download_;
    boxstore::Box& box_;
    Teams& teams_;
    QWidget* viewport_;
    bench::Heartbeat& heartbeat_;
    QEventLoop loop_;
    QElapsedTimer clock_;
    double cpuStart_ = 0;
    Run run_;
    bool returned_ = false;
    bool ending_ = false;
    bool awaitingPaint_ = false;
    int refills_ = 0;
    int redrawsAtRefill_ = 0;
    int paints_ = 0;
    int paintsAtRedraw_ = 0;
    int wholeBoxChanges_ = 0;
};

void printLoad(const char* when) {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> parts = f.readAll().split(' ');
    if (parts.size() < 3) return;
    std::printf("load average %s (1, 5, 15 min): %s %s %s\n", when, parts[0].constData(),
                parts[1].constData(), parts[2].constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    const int runs = std::clamp(bench::intArgument(argc, argv, "--runs", 5), 1, 50);
    const bench::LargeSample sample(bench::textArgument(argc, argv, "--server"),
                                    bench::LargeSample::Server::Keep);
    sample.printCounts();
    bench::configurePoints();
    // As the application does: one index for the whole run.
    const auto index = RankedIndex::ofDb();

    const bench::TeamsWindow shown;
    Teams* teams = shown.teams;
    settle(500);

    printLoad("before");
    std::printf(
        "\nEach download %d times with Teams open; heartbeat every 1 ms on the user-interface "
        "thread, wall clock\n",
        runs);
    std::fflush(stdout);
    bench::Heartbeat heartbeat(kGoalMs);
    struct Summary {
        const Download* download = nullptr;
        std::size_t records = 0;
        std::vector<double> stalls, stallCpus, walls, cpus;
        bool allFinished = true;
        bool allRewritten = true;
    };
    std::vector<Summary> summaries;
    for (const Download& download : kDownloads) {
        Summary s;
        s.download = &download;
        s.records = (*download.box)->count();
        for (int i = 1; i <= runs; ++i) {
            RefreshRun one(download, *teams, heartbeat);
            const Run run = one.measure();
            s.allFinished = s.allFinished && run.finished;
            s.allRewritten = s.allRewritten && run.rewritten;
            s.stalls.push_back(run.longestStallMs);
            s.stallCpus.push_back(run.longestStallCpuMs);
            s.walls.push_back(run.wallMs);
            s.cpus.push_back(run.cpuMs);
            std::printf(
                "%-14s run %d: longest stall %7.1f ms (cpu %7.1f ms; %d over %.0f ms), refilled "
                "at %7.1f ms, end %7.1f ms, ui cpu %7.1f ms, Teams redrawn %d, box rewritten "
                "%s%s\n",
                download.name, i, run.longestStallMs, run.longestStallCpuMs, run.stallsOverGoal,
                kGoalMs, run.refilledMs, run.wallMs, run.cpuMs, run.redraws,
                run.rewritten ? "yes" : "NO", run.finished ? "" : ", DID NOT FINISH");
            std::fflush(stdout);
        }
        summaries.push_back(std::move(s));
    }
    printLoad("after");

    std::printf(
        "\nLongest stall of the user-interface thread during a download and its refill "
        "(%d runs each)\n",
        runs);
    std::printf("%-14s %8s %12s %12s %8s %8s %14s %12s %12s\n", "download", "records", "stall med",
                "stall worst", "goal", "", "its cpu med", "wall med", "ui cpu med");
    char goal[16];
    std::snprintf(goal, sizeof goal, "<=%.0fms", kGoalMs);
    bool met = true, valid = true;
    for (const Summary& s : summaries) {
        const double worst = *std::max_element(s.stalls.begin(), s.stalls.end());
        const bool ok = s.allFinished && worst <= kGoalMs;
        met = met && ok;
        valid = valid && s.allFinished && s.allRewritten;
        std::printf("%-14s %8zu %9.1f ms %9.1f ms %8s %8s %11.1f ms %9.1f ms %9.1f ms\n",
                    s.download->name, s.records, bench::median(s.stalls), worst, goal,
                    ok ? "met" : "NOT met", bench::median(s.stallCpus), bench::median(s.walls),
                    bench::median(s.cpus));
    }
    std::printf("every run finished and rewrote its box: %s\n", valid ? "yes" : "NO");
    std::printf("goal (no stall over %.0f ms): %s\n", kGoalMs, met ? "met" : "NOT met");
    return valid ? 0 : 1;
}
