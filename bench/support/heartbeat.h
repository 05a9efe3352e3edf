#pragma once
// The event loop's heartbeat of the benchmarks that time how long the user-interface thread stops
// answering (bench_refresh, bench_entry).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "bench_support.h"

namespace bench {

// Ticks every millisecond on the event loop while it runs and keeps the longest time between two
// consecutive ticks (and how many gaps were longer than the goal); start() and stop() count as
// ticks, so the first and last stretches count. It also keeps this thread's processor time within
// that longest gap: work done on the thread, as opposed to waiting (for the disk, or for a
// processor other processes hold).
class Heartbeat {
public:
    explicit Heartbeat(double goalMs = 50) : goalMs_(goalMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longestNs_ = 0;
        overGoal_ = 0;
        clock_.start();
        lastNs_ = 0;
        lastCpuMs_ = threadCpuMs();
        timer_.start();
    }
    void stop() {
        tick();
        timer_.stop();
    }
    double longestMs() const { return double(longestNs_) / 1e6; }
    double longestCpuMs() const { return longestCpuMs_; }
    int overGoal() const { return overGoal_; }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const double cpu = threadCpuMs();
        const qint64 gap = now - lastNs_;
        if (gap > longestNs_) {
            longestNs_ = gap;
            longestCpuMs_ = cpu - lastCpuMs_;
        }
        overGoal_ += double(gap) > goalMs_ * 1e6;
        lastNs_ = now;
        lastCpuMs_ = cpu;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    double lastCpuMs_ = 0;
    double longestCpuMs_ = 0;
    int overGoal_ = 0;
    double goalMs_;
};

}  // namespace bench
