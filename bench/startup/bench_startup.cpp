// bench_startup [--runs N] [--before PATH] [--server PATH]
//
// How much longer the application takes to start on a full-scale fest than on an empty store.
// The boxes are filled from fest-server's large sample through the application's own downloads
// (bench/support), then the application is started as a person starts it, on those boxes and on
// an empty store in turn, its window shown and quit at once (ZELVARI_QUIT_AFTER_MS=0, offscreen).
// Each start is a whole process timed from outside: wall time from spawn to exit and the
// process's own processor time (user + system). The two kinds alternate, so that a change in
// the machine's speed touches both; the median of each is reported, with their ratio against the
// goal: 1.3 on a machine at load 1 or less, 1.5 at load 2 (the load average is printed before and
// after, and the higher one picks the goal). Peak memory is not measured here: a child spawned
// from this process counts this process's memory in its own peak; farm-bench measures it.
//
// --before PATH also times another build of the application (the one before a change) on the
// same boxes, in the same alternation, so that before and after come from one run.
//
// The settings given to the application name a closed loopback port: its start-up downloads
// fail at once and are not part of the figure (they run after the window is shown).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

using bench::median;

struct Start {
    double wallMs = 0;
    double cpuMs = 0;
};

// Starts `app` on `storeDir` and waits for it; exits the benchmark when it fails, with what the
// application wrote on its error stream (kept in `errors`).
Start timeStart(const std::string& app, const QString& storeDir, const QString& settings,
                const QString& errors) {
    const std::string store = storeDir.toStdString();
    const std::string settingsFile = settings.toStdString();
    std::vector<std::string> args = {app, "--data-dir", store, "--settings", settingsFile};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            entry.rfind("ZELVARI_QUIT_AFTER_MS=", 0) != 0)
            env.push_back(entry);
    }
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.emplace_back("ZELVARI_QUIT_AFTER_MS=0");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The application's own output (its failed downloads, font notes) is not the benchmark's.
    const std::string errorFile = errors.toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, app.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", app.c_str());
        std::exit(1);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile said(errors);
        said.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "%s did not start and quit cleanly (status %d):\n%s\n", app.c_str(),
                     status, said.readAll().constData());
        std::exit(1);
    }
    Start out;
    out.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    out.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return out;
}

struct Series {
    std::vector<double> wall, cpu;
    void add(const Start& s) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
};

double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(0).toDouble();
}

// "large vs empty" for one build; answers whether the ratio of medians meets the goal.
bool report(const char* build, const Series& large, const Series& empty, double goal) {
    const double lw = median(large.wall), ew = median(empty.wall);
    const double lc = median(large.cpu), ec = median(empty.cpu);
    const bool fast = lw / ew <= goal;
    std::printf(
        "%-7s large boxes %7.1f ms wall %7.1f ms cpu | empty %7.1f ms wall %7.1f ms cpu"
        " | ratio %.2fx wall %.2fx cpu  goal <= %.1fx  %s\n",
        build, lw, lc, ew, ec, lw / ew, lc / ec, goal, fast ? "met" : "NOT met");
    return fast;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, bench::intArgument(argc, argv, "--runs", 15));
    const QString before = bench::textArgument(argc, argv, "--before");

    bench::LargeSample sample(bench::textArgument(argc, argv, "--server"));
    sample.printCounts();
    const QString largeStore = sample.storeDir();
    sample.closeStore();

    QTemporaryDir scratch;
    const QString emptyStore = scratch.filePath(QStringLiteral("empty"));
    QDir().mkpath(emptyStore);
    // A closed loopback port and a key made for this run (never printed).
    const QString settings = scratch.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(settings);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        const QByteArray key =
            QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
        f.write(
            "[server]\nbase_url=http://127.0.0.1:9/\nprobe_url=http://127.0.0.1:9/probe\n"
            "api_key=" +
            key + "\n");
    }

    const QString errors = scratch.filePath(QStringLiteral("stderr.txt"));
    const auto time = [&](const std::string& build, const QString& store) {
        return timeStart(build, store, settings, errors);
    };
    const std::string after = ZELVARI_APP;
    // One start of each first, not counted: the boxes' files come into the page cache and the
    // empty store gets its box files, as on any start but the very first.
    time(after, largeStore);
    time(after, emptyStore);
    if (!before.isEmpty()) time(before.toStdString(), largeStore);

    const double loadBefore = loadAverage();
    Series large, empty, beforeLarge, beforeEmpty;
    for (int run = 0; run < runs; ++run) {
        large.add(time(after, largeStore));
        empty.add(time(after, emptyStore));
        if (!before.isEmpty()) {
            beforeLarge.add(time(before.toStdString(), largeStore));
            beforeEmpty.add(time(before.toStdString(), emptyStore));
        }
    }
    std::printf(
        "\nStart-up, window shown and quit, whole process: median of %d runs of each, "
        "alternating\n",
        runs);
    const double load = std::max(loadBefore, loadAverage());
    const double goal = load <= 1.0 ? 1.3 : 1.5;
    std::printf("load average (1 min) before %.2f, after %.2f: goal %.1fx%s\n", loadBefore,
                loadAverage(), goal, load > 2.0 ? " (set for load 2; the machine is busier)" : "");
    if (!before.isEmpty()) report("before", beforeLarge, beforeEmpty, goal);
    const bool met = report("this", large, empty, goal);
    std::printf("goal: %s\n", met ? "met" : "NOT met");
    return 0;
}
