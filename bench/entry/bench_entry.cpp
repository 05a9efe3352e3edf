// The result entry over the large sample (fest-server --sample large: 1,000 programs, 20,000
// students, 100,000 participations), the server kept serving it.
//
// 1. The download before each result. For --runs N participants without a result, each of
//    another program: "ADD RESULT" opened, the participant picked in the picker, grade B and No
//    Rank chosen (so that no question is asked) and "Add Result" pressed. Timed from the press to
//    the moment the result is kept in the result history, which happens right before its request
//    leaves: the participations are downloaded and compared with the box in between. A 1 ms
//    heartbeat on the event loop gives the longest stall over that time. Printed: median and
//    worst on the wall clock, and the longest stall of each run, against the goal of no stall
//    over 50 ms. These are wall-clock figures: the load average is printed beside them.
// 2. A program's history. The result history is filled with 100,000 changes over the large
//    fest's participations (about 100 per program); then the index of the history is built on a
//    worker as start-up builds it (printed: the event loop's longest stall until it is handed
//    back, against the goal of none over 50 ms), a program's changes are read at first use, and,
//    the best of N, a program's History view is built and painted (its lines read through the
//    index), against the goal of 16 ms.
//
//   bench_entry [--server PATH] [--runs N]

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "components/common/navigation.h"
#include "components/common/question.h"
#include "components/common/theme.h"
#include "components/result/search_select.h"
#include "functions/result_history.h"
#include "heartbeat.h"
#include "models/db.h"
#include "navigator_window.h"
#include "view/programs/add_result.h"
#include "view/programs/single_view.h"

namespace {

constexpr double kStallGoalMs = 50;
constexpr double kHistoryGoalMs = 16;
constexpr int kHistoryChanges = 100000;

void printLoad(const char* when) {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> parts = f.readAll().split(' ');
    if (parts.size() >= 3)
        std::printf("load average %s (1, 5, 15 min): %s %s %s\n", when, parts[0].constData(),
                    parts[1].constData(), parts[2].constData());
}

struct Pick {
    std::string participation;
    ProgramObj program;
};

// One participation without a result (no rank, no grade) in each of the first `n` programs that
// have one.
std::vector<Pick> picks(int n) {
    std::map<std::string, std::string> firstOf;  // program -> participation
    DB::programList->forEach([&](const boxstore::Key& k, const boxstore::Value& v) {
        const boxstore::Value* rank = v.find("rank");
        const boxstore::Value* program = v.find("programid");
        const boxstore::Value* grade = v.find("grade");
        if (!rank || !program || !rank->isText() || rank->asText() != "0") return;
        if (grade && grade->isText() && grade->asText() != "nograde") return;
        firstOf.emplace(program->asText(), k.asText());
    });
    std::vector<Pick> out;
    for (const auto& [program, participation] : firstOf) {
        if (int(out.size()) >= n) break;
        if (auto p = DB::program->get(boxstore::Key(program)))
            out.push_back({participation, ProgramObj(*p)});
    }
    return out;
}

struct EntryRun {
    bool sent = false;
    double pressToRequestMs = 0;
    double longestStallMs = 0;
};

EntryRun enterOne(Navigator& nav, const Pick& pick, bench::Heartbeat& heartbeat) {
    EntryRun run;
    addResult(pick.program);
    auto* dialog = qobject_cast<AddResult*>(nav.openDialogs().back()->content());
    auto* field = dialog->findChild<SearchSelectFormField*>("searchSelectField");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClicks(QApplication::focusWidget(),
                     QStringLiteral("{id: %1,").arg(QString::fromStdString(pick.participation)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    bench::waitFor([&] { return nav.openDialogs().size() == 1; }, 10000);
    if (!dialog->chosen() || dialog->chosen()->id.toStdString() != pick.participation)
        std::printf("picked %s instead of %s\n",
                    dialog->chosen() ? dialog->chosen()->id.toStdString().c_str() : "nobody",
                    pick.participation.c_str());
    auto* grade = dialog->findChild<QComboBox*>("addResultGrade");
    auto* rank = dialog->findChild<QComboBox*>("addResultRank");
    grade->setCurrentIndex(3);  // B
    emit grade->activated(3);
    rank->setCurrentIndex(rank->count() - 1);  // No Rank
    emit rank->activated(rank->count() - 1);
    bench::waitFor([&] { return dialog->connected(); }, 10000);
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    const auto listener = DB::history->listen([&](std::span<const boxstore::BoxEvent>) {
        if (run.sent) return;
        run.sent = true;
        run.pressToRequestMs = double(clock.nsecsElapsed()) / 1e6;
        heartbeat.stop();
    });
    heartbeat.start();
    clock.start();
    QTest::keyClick(rank, Qt::Key_Return);
    bench::waitFor([&] { return run.sent || nav.openDialogs().size() > 1; }, 60000);
    if (!run.sent) {
        const auto* q = qobject_cast<Question*>(nav.topDialog()->content());
        std::printf("not sent: %s\n", q ? q->text().toStdString().c_str() : "not picked");
        while (nav.openDialogs().size() > 0) {
            nav.openDialogs().back()->dismiss();
            bench::waitFor([&] { return false; }, 100);
        }
        return run;
    }
    run.longestStallMs = heartbeat.longestMs();
    DB::history->unlisten(listener);
    bench::waitFor([&] { return dialog->confirmed(); }, 60000);
    nav.openDialogs().back()->dismiss();
    bench::waitFor([&] { return nav.openDialogs().isEmpty(); }, 5000);
    return run;
}

// 100,000 changes of the form the result history keeps, over the participations in box order.
void fillHistory() {
    std::vector<std::pair<boxstore::Key, boxstore::Value>> entries;
    entries.reserve(kHistoryChanges);
    std::vector<std::pair<std::string, std::string>> participations;  // id, program
    DB::programList->forEach([&](const boxstore::Key& k, const boxstore::Value& v) {
        if (const boxstore::Value* p = v.find("programid"); p && p->isText())
            participations.emplace_back(k.asText(), p->asText());
    });
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - kHistoryChanges * 1000LL;
    for (int i = 0; i < kHistoryChanges; ++i) {
        const auto& [id, program] = participations[std::size_t(i) % participations.size()];
        const qint64 ms = start + i * 1000LL;
        const std::string t = std::to_string(ms);
        boxstore::Value::Map m = {{"time", t},
                                  {"kind", "result"},
                                  {"programid", program},
                                  {"participationid", id},
                                  {"studentid", "s"},
                                  {"name", "Participant " + std::to_string(i)},
                                  {"before", "nograde,0"},
                                  {"sent", "a,1"},
                                  {"answer", "stored"},
                                  {"answeredAt", std::to_string(ms + 300)}};
        entries.emplace_back(boxstore::Key(std::string(15 - t.size(), '0') + t),
                             boxstore::Value::map(std::move(m)));
    }
    DB::history->putAll(std::move(entries));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    const int runs = std::max(1, bench::intArgument(argc, argv, "--runs", 10));
    const bench::LargeSample sample(bench::textArgument(argc, argv, "--server"),
                                    bench::LargeSample::Server::Keep);
    sample.printCounts();
    bench::NavigatorWindow shown;
    Navigator& nav = shown.nav;
    QCoreApplication::processEvents();

    // 1. The download before each result.
    bench::printHeading("Add Result to the request leaving (download before each result)");
    printLoad("before");
    bench::Heartbeat heartbeat(kStallGoalMs);
    std::vector<double> times, stalls;
    bool allSent = true;
    for (const Pick& pick : picks(runs)) {
        const EntryRun run = enterOne(nav, pick, heartbeat);
        allSent = allSent && run.sent;
        times.push_back(run.pressToRequestMs);
        stalls.push_back(run.longestStallMs);
        std::printf("run %2zu: press to request %7.1f ms, longest stall %5.1f ms%s\n", times.size(),
                    run.pressToRequestMs, run.longestStallMs, run.sent ? "" : ", NOT SENT");
    }
    printLoad("after");
    const double worstStall = *std::max_element(stalls.begin(), stalls.end());
    std::printf("press to request (wall): median %.1f ms, worst %.1f ms over %zu runs\n",
                bench::median(times), *std::max_element(times.begin(), times.end()), times.size());
    std::printf("longest stall: median %.1f ms, worst %.1f ms; goal (no stall over %.0f ms): %s\n",
                bench::median(stalls), worstStall, kStallGoalMs,
                allSent && worstStall <= kStallGoalMs ? "met" : "NOT met");

    // 2. A program's history over 100,000 changes.
    bench::printHeading("A program's history over 100,000 changes");
    bench::Stopwatch fill;
    fillHistory();
    std::printf("history filled: %zu changes in %.0f ms\n", DB::history->count(),
                fill.elapsed().wall);
    const QString program = picks(1).front().program.id;
    // The index is built on a worker, as at start-up, with the event loop's heartbeat running
    // until it is handed back.
    heartbeat.start();
    QElapsedTimer loadClock;
    loadClock.start();
    bench::Stopwatch startLoad;
    loadHistoryIndex();
    const bench::Sample started = startLoad.elapsed();
    bench::waitFor([] { return !historyIndexLoading(); }, 60000);
    const double handedBackMs = double(loadClock.nsecsElapsed()) / 1e6;
    heartbeat.stop();
    const bool loadOk = !historyIndexLoading() && heartbeat.longestMs() <= kStallGoalMs;
    std::printf(
        "index built on a worker: started in %.2f ms, handed back after %.1f ms (wall); "
        "longest stall meanwhile %.1f ms; goal (no stall over %.0f ms): %s\n",
        started.wall, handedBackMs, heartbeat.longestMs(), kStallGoalMs,
        loadOk ? "met" : "NOT met");
    bench::Stopwatch index;
    const std::size_t changes = programHistory(program).size();
    const bench::Sample indexed = index.elapsed();
    std::printf("first use, the program's %zu changes read: %.1f ms (wall %.1f)\n", changes,
                indexed.cpu, indexed.wall);
    const bench::Sample open = bench::bestOf(runs, [&] {
        auto* view = new ProgramHistory(program, &shown.window);
        view->show();
        view->repaint();
        delete view;
    });
    const bool ok = bench::printMeasureUnder("history view open", open, kHistoryGoalMs);
    return allSent && worstStall <= kStallGoalMs && loadOk && ok ? 0 : 1;
}
