/*
 * Starts a sample server as a child process, fills a temporary store from it through the
 * application's own downloads, then times and reports the steps a benchmark runs on that data.
 * LargeSample drives the set-up: FestServer must be up and the settings must point at it before
 * the downloads begin, and the boxes are usable once the constructor returns. They are reached
 * through DB's shared handles, which closing the store or destroying the sample clears. Stopwatch
 * readings become Samples, best reduces them, and the print functions judge processor time against
 * a goal and return the verdict for the caller to combine.
 */
#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "api/api.h"
#include "functions/settings.h"
#include "functions/startup.h"
#include "models/db.h"

namespace bench {

namespace {

#ifdef ZELVARI_FEST_SERVER
const char* kDefaultServer = ZELVARI_FEST_SERVER;
#else
// A bare name, which QProcess looks up on the PATH.
const char* kDefaultServer = "fest-server";
#endif

// Four 32-bit draws from the system generator, each padded to 8 hex digits, so the key always has
// 32 characters: 0x1f gives "0000001f".
QString freshKey() {
    QString key;
    for (int i = 0; i < 4; ++i)
        key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                        QLatin1Char('0'));
    return key;
}

// The steady clock does not jump when the system time is set, so differences stay valid.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

}  // namespace

// The condition is tested before the clock, so one that already holds succeeds even with a
// time-out of 0.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// ---- FestServer ----

FestServer::~FestServer() { stop(); }

bool FestServer::start(const QString& sample, const QString& path) {
    const QString program = path.isEmpty() ? QString::fromLocal8Bit(kDefaultServer) : path;
    const QString key = freshKey();
    // The server's errors go straight to our standard error, which leaves only its standard output
    // to be parsed below.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, so the address has to be read back from the
    // server's output.
    process_.start(program, {QStringLiteral("--port"), QStringLiteral("0"),
                             QStringLiteral("--state"), dir_.filePath(QStringLiteral("state.json")),
                             QStringLiteral("--api-key"), key, QStringLiteral("--sample"), sample});
    // The result is not needed: baseUrl_ stays empty both on a time-out and when the process ends
    // early.
    waitFor(
        [&] {
            // A line that has only partly arrived stays buffered until its newline comes, so the
            // pattern never sees half an address.
            while (process_.canReadLine()) {
                static const QRegularExpression re(QStringLiteral("^listening on (http://\\S+/)$"));
                const auto m = re.match(QString::fromUtf8(process_.readLine()).trimmed());
                if (m.hasMatch()) baseUrl_ = m.captured(1);
            }
            return !baseUrl_.isEmpty() || process_.state() == QProcess::NotRunning;
        },
        180000);
    if (baseUrl_.isEmpty()) {
        std::fprintf(stderr, "fest-server did not start (%s)\n", qPrintable(program));
        return false;
    }
    // The pattern accepts only an address ending in a slash, so "probe" can be appended directly.
    setAppSettings({QUrl(baseUrl_), key, QUrl(baseUrl_ + QStringLiteral("probe"))});
    return true;
}

// Does nothing when the process is not running, so the destructor may follow an explicit stop.
// Otherwise it asks politely, waits up to 5 s, then kills.
void FestServer::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// ---- LargeSample ----

LargeSample::LargeSample(const QString& serverPath, Server keep) {
    auto server = std::make_unique<FestServer>();
    if (!server->start(QStringLiteral("large"), serverPath)) std::exit(1);
    StartupResult opened = openFestStore(dir_.filePath(QStringLiteral("store")));
    if (!opened.store) fail(QStringLiteral("store: ") + opened.error);
    store_ = std::move(opened.store);
    int downloads = 0;
    // Counts into a local by reference, which holds because the constructor does not return before
    // all four calls have come.
    const auto done = [&downloads] { ++downloads; };
    getPrograms(done);
    getStudents(done);
    getCampuses(done);
    getParticipation(done);
    // Programs, students and teams are refilled 500 ms after their download returns.
    const bool filled = waitFor(
        [&] {
            // The callbacks alone are not enough, since some boxes are refilled later; the counts
            // must match exactly, except for teams, where one is enough.
            return downloads == 4 && DB::program->count() == 1000 &&
                   DB::students->count() == 20000 && DB::campus->count() > 0 &&
                   DB::programList->count() == 100000;
        },
        180000);
    if (!filled)
        fail(QStringLiteral("the sample did not arrive (%1 programs, %2 students, %3 teams, %4 "
                            "participations)")
                 .arg(DB::program->count())
                 .arg(DB::students->count())
                 .arg(DB::campus->count())
                 .arg(DB::programList->count()));
    // Without Keep the server stays in the local pointer, whose destruction at the end of the
    // constructor stops it.
    if (keep == Server::Keep) server_ = std::move(server);
}

// The body runs before the members are destroyed, so these handles are null before the store goes.
// The members then go in reverse order, the folder last, after the store that keeps its files
// there.
LargeSample::~LargeSample() {
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = DB::outbox =
        nullptr;
}

QString LargeSample::storeDir() const { return dir_.filePath(QStringLiteral("store")); }

// printCounts reads through these handles, so it must not be called after this.
void LargeSample::closeStore() {
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = DB::outbox =
        DB::announcementLog = nullptr;
    store_.reset();
}

void LargeSample::printCounts() const {
    std::printf("boxes: %zu programs, %zu students, %zu teams, %zu participations\n",
                DB::program->count(), DB::students->count(), DB::campus->count(),
                DB::programList->count());
}

void configurePoints() {
    std::vector<std::pair<boxstore::Key, boxstore::Value>> points;
    const char* grades[] = {"aplus", "a", "bplus", "b", "cplus", "c", "nograde"};
    for (int rank = 0; rank <= 3; ++rank) {
        for (int g = 0; g < 7; ++g) {
            // Rank 1 with "aplus" gives 3 * 5 + 7 = 22, stored as text under "1-aplus-ind", and 44
            // under "1-aplus-grp". Rank 0 has no base, so its "nograde" gives 1, the lowest value.
            const int ind = (rank == 0 ? 0 : (4 - rank) * 5) + (7 - g);
            const std::string base = std::to_string(rank) + "-" + grades[g];
            points.emplace_back(boxstore::Key(base + "-ind"), boxstore::Value(std::to_string(ind)));
            points.emplace_back(boxstore::Key(base + "-grp"),
                                boxstore::Value(std::to_string(2 * ind)));
        }
    }
    DB::rankPoint->putAll(std::move(points));
}

// The first match wins. A name in last place has no value after it and gives the fallback; a value
// that is not a number reads as 0.
int intArgument(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

QString textArgument(int argc, char** argv, const char* name, const QString& fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return QString::fromLocal8Bit(argv[i + 1]);
    return fallback;
}

// ---- clocks and figures ----

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void Stopwatch::restart() {
    wallStartNs_ = nowNs();
    cpuStart_ = threadCpuMs();
}

// Reading does not stop the watch; call restart before the next step.
Sample Stopwatch::elapsed() const {
    return {double(nowNs() - wallStartNs_) / 1e6, threadCpuMs() - cpuStart_};
}

// Takes a copy, so sorting leaves the caller's order alone. For 1, 2, 4, 9 the answer is 3.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each clock is minimised separately, so the pair may mix runs: wall 10, cpu 5 and wall 8, cpu 6
// give wall 8, cpu 5. No runs give zeros.
Sample best(const std::vector<Sample>& runs) {
    Sample m{1e300, 1e300};
    for (const Sample& s : runs) m = {std::min(m.wall, s.wall), std::min(m.cpu, s.cpu)};
    return runs.empty() ? Sample{} : m;
}

Sample bestOf(int runs, const std::function<void()>& step) {
    std::vector<Sample> samples;
    for (int i = 0; i < runs; ++i) {
        Stopwatch t;
        step();
        samples.push_back(t.elapsed());
    }
    return best(samples);
}

// The column widths must match those of the row printers below.
void printHeading(const char* title) {
    std::printf("\n%s\n%-44s %9s %9s %9s %7s %7s\n", title, "measure", "cpu ms", "wall ms", "floor",
                "ratio", "goal");
    std::fflush(stdout);
}

// The verdict uses the unrounded ratio, so 1.304 prints as 1.30x yet misses a goal of 1.3. Without
// a floor, the floor and ratio columns stay blank.
bool printMeasure(const char* what, Sample ms, double floorMs, double goalRatio) {
    const double ratio = floorMs > 0 ? ms.cpu / floorMs : 0;
    const bool met = goalRatio <= 0 || ratio <= goalRatio;
    char floor[32] = "", times[32] = "", goal[32] = "";
    if (floorMs > 0) {
        std::snprintf(floor, sizeof floor, "%.2f", floorMs);
        std::snprintf(times, sizeof times, "%.2fx", ratio);
    }
    if (goalRatio > 0) std::snprintf(goal, sizeof goal, "<=%.1fx", goalRatio);
    std::printf("%-44s %9.2f %9.2f %9s %7s %7s %s\n", what, ms.cpu, ms.wall, floor, times, goal,
                goalRatio > 0 ? (met ? "met" : "NOT met") : "");
    std::fflush(stdout);
    return met;
}

bool printMeasureUnder(const char* what, Sample ms, double goalMs) {
    const bool met = ms.cpu <= goalMs;
    char goal[32];
    std::snprintf(goal, sizeof goal, "<%.0fms", goalMs);
    // Blank floor and ratio keep this row aligned with printMeasure's.
    std::printf("%-44s %9.2f %9.2f %9s %7s %7s %s\n", what, ms.cpu, ms.wall, "", "", goal,
                met ? "met" : "NOT met");
    std::fflush(stdout);
    return met;
}

// Here a higher ratio is better: ours 2 ms against 10 ms is 5.0x. A time of 0 for ours counts as
// 0x.
bool printVersus(const char* what, double oursMs, const char* peer, double peerMs,
                 double goalFaster) {
    const double faster = oursMs > 0 ? peerMs / oursMs : 0;
    const bool met = goalFaster <= 0 || faster >= goalFaster;
    char goal[48] = "";
    if (goalFaster > 0)
        std::snprintf(goal, sizeof goal, "  goal >=%.0fx: %s", goalFaster, met ? "met" : "NOT met");
    std::printf("%-44s %9.3f  %s %.3f ms, ours %.1fx faster%s\n", what, oursMs, peer, peerMs,
                faster, goal);
    std::fflush(stdout);
    return met;
}

}  // namespace bench
