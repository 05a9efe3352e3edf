#pragma once
// What the benchmarks over the large sample share (as tests/e2e/e2e_support does for the
// end-to-end tests): fest-server on the large sample, a fresh store filled through the
// application's own downloads, the two clocks and the report lines.
//
// Figures on a shared machine: wall time also counts the time other processes held the
// processor, so each step is timed on this thread's processor time as well, and the best of N
// runs is reported (the least disturbed run is the closest to the cost of the work).

#include <boxstore/store.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

// Runs the event loop until `condition` holds or `timeoutMs` has passed; false on time-out.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);

// fest-server on a free loopback port with a fresh API key (handed to the server and the
// settings, never printed); the application's settings point at it while it runs. Stopped when
// destroyed or by stop().
class FestServer {
public:
    FestServer() = default;
    ~FestServer();
    FestServer(const FestServer&) = delete;
    FestServer& operator=(const FestServer&) = delete;

    // Starts the server on `sample` ("small" or "large"); `path` empty means the one built with
    // the benchmarks. False, with the reason on standard error, when it did not come up.
    bool start(const QString& sample = QStringLiteral("large"), const QString& path = {});
    void stop();
    QString baseUrl() const { return baseUrl_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString baseUrl_;
};

// A fresh store in a temporary folder, its boxes opened as start-up opens them (DB's handles
// point at them while it lives), filled from fest-server's large sample through the four
// downloads the application makes at start-up. The server is stopped once the boxes are full,
// unless it is kept: it then serves the same sample, and the application's settings point at it,
// until the LargeSample is destroyed, so that a benchmark can time the downloads again.
class LargeSample {
public:
    enum class Server { Stop, Keep };
    // Exits the process with status 1, the reason on standard error, when the sample cannot
    // be had. `serverPath` empty: the fest-server built with the benchmarks.
    explicit LargeSample(const QString& serverPath = {}, Server server = Server::Stop);
    ~LargeSample();
    void printCounts() const;
    // The folder of the box files.
    QString storeDir() const;
    // Closes the boxes (their locks go with them), so that another process can open the store;
    // DB's handles are cleared.
    void closeStore();

private:
    QTemporaryDir dir_;
    std::unique_ptr<boxstore::Store> store_;
    std::unique_ptr<FestServer> server_;  // only when kept
};

// Fills DB's point table with all 56 keys (a point for every rank and grade, individual and
// group), so that the standings count every ranked participation.
void configurePoints();

// The value of "--NAME N" or "--NAME TEXT" among the arguments, or `fallback`.
int intArgument(int argc, char** argv, const char* name, int fallback);
QString textArgument(int argc, char** argv, const char* name, const QString& fallback = {});

// ---- clocks and figures ----

double threadCpuMs();

// One measured step on both clocks, in milliseconds.
struct Sample {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart();
    Sample elapsed() const;

private:
    std::int64_t wallStartNs_ = 0;
    double cpuStart_ = 0;
};

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// The best run on each clock.
Sample best(const std::vector<Sample>& runs);
// Runs `step` `runs` times and answers the best of each clock.
Sample bestOf(int runs, const std::function<void()>& step);

// The report: one line per measure, with its floor, the ratio and the goal it is held to.
// Figures are processor times unless the heading says otherwise.
void printHeading(const char* title);
// "what  ms (wall ms)  floor  ratio  goal  verdict"; goalRatio 0: no ratio goal. Answers
// whether the goal is met (true without a goal).
bool printMeasure(const char* what, Sample ms, double floorMs, double goalRatio = 0);
// A measure held to a time (ms) instead of a ratio.
bool printMeasureUnder(const char* what, Sample ms, double goalMs);
// Ours beside a peer (SQLite): the peer's time over ours, held to `goalFaster` (0: none).
bool printVersus(const char* what, double oursMs, const char* peer, double peerMs,
                 double goalFaster = 0);

}  // namespace bench
