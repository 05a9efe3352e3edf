// A refill of 100,000 participations while Teams is open (fest-server --sample large, all 56 point
// keys configured), as the participation download makes it: one Box::replaceAll() of every
// record. Timed, best of --runs (default 10), this thread's processor time
// with wall time beside it:
//   refill            the two store calls (the box's own work, the data file written)
//   refill -> Teams   from the end of the refill to the standings list painted again: the screen's
//                     own redraw on the change of the participations (one per refill, on the
//                     next turn of the event loop), the index of ranked participations read
//                     again, the standings computed from it, the list model reset and the list
//                     painted.
//   before            the standings computed from the boxes after the refill, as the screens did
//                     before the index (no model reset, no painting)
//   floor             one bare pass over the participations reading the five fields in place: the
//                     least any computation from the refilled box must do
// Goal: the redraw within one 16 ms frame of the refill.
//
// Then the dashboard's counts at start-up (results recorded, announced programs), which the
// dashboard drew twice while the window was built: before, each drawing decoded every
// participation and every program; now a fresh index is built once and answers both.
//
//   bench_teams [--server PATH] [--runs N]

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "components/common/theme.h"
#include "functions/scoring/ranked_index.h"
#include "models/db.h"
#include "paint_counter.h"
#include "teams_window.h"
#include "view/teams/teams.h"

namespace {

using bench::Sample;
using bench::Stopwatch;

using bench::PaintCounter;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    const int runs = std::max(1, bench::intArgument(argc, argv, "--runs", 10));
    const bench::LargeSample sample(bench::textArgument(argc, argv, "--server"));
    sample.printCounts();
    bench::configurePoints();
    // As the application does: one index for the whole run.
    const auto index = RankedIndex::ofDb();

    const bench::TeamsWindow shown;
    Teams* teams = shown.teams;
    auto* painted = new PaintCounter(teams->findChild<QListView*>("standingsList")->viewport());
    bench::waitFor([&] { return painted->paints > 0; }, 5000);

    std::vector<std::pair<boxstore::Key, boxstore::Value>> records;
    DB::programList->forEach(
        [&](const boxstore::Key& k, const boxstore::Value& v) { records.emplace_back(k, v); });

    std::vector<Sample> refills, redraws, before, floors;
    bool drew = true;
    const char* sections[] = {"all", "all"};
    int redrawCount = 0;
    QObject::connect(teams, &SectionPage::redrawn, [&] { ++redrawCount; });
    for (int run = 0; run < runs; ++run) {
        boxstore::EntryBatch batch;
        for (const auto& [key, value] : records) batch.add(key, value);
        QCoreApplication::processEvents();
        painted->paints = 0;
        redrawCount = 0;
        Stopwatch t;
        DB::programList->replaceAll(std::move(batch));
        refills.push_back(t.elapsed());

        t.restart();
        drew = bench::waitFor([&] { return painted->paints > 0; }, 2000) && drew;
        redraws.push_back(t.elapsed());
        if (redrawCount != 1) drew = false;

        t.restart();
        const Standings s = computeStandings(*DB::campus, *DB::programList, *DB::program,
                                             PointTable::read(*DB::rankPoint), sections[run % 2]);
        before.push_back(t.elapsed());
        if (s.size() != teams->standings()->size()) drew = false;

        static constexpr std::string_view kFields[] = {"programid", "studentid", "campusId", "rank",
                                                       "grade"};
        std::size_t ranked = 0;
        t.restart();
        DB::programList->forEachTextFields(
            kFields, [&](const boxstore::Key&, const boxstore::TextFields& f) {
                ranked += f[3].state == boxstore::TextField::State::Text && f[3].text != "0";
            });
        floors.push_back(t.elapsed());
    }
    const Sample floor = bench::best(floors);
    bench::printHeading("A refill of 100,000 participations while Teams is open");
    bench::printMeasure("refill (replaceAll)", bench::best(refills), 0);
    bool met = bench::printMeasureUnder("refill -> Teams redrawn", bench::best(redraws), 16);
    bench::printMeasure("  the same against the bare pass", bench::best(redraws), floor.cpu);
    bench::printMeasure("before: standings from the boxes", bench::best(before), floor.cpu);
    bench::printMeasure("floor: bare in-place pass", floor, 0);
    // The dashboard's counts, as the first window computed them before and as it does now.
    std::vector<Sample> countsBefore, countsNow;
    std::size_t agreed = 0;
    for (int run = 0; run < runs; ++run) {
        Stopwatch t;
        std::size_t recorded = 0, announced = 0;
        for (int drawing = 0; drawing < 2; ++drawing) {
            recorded = announced = 0;
            DB::programList->forEach([&](const boxstore::Key&, const boxstore::Value& v) {
                const boxstore::Value* rank = v.isMap() ? v.find("rank") : nullptr;
                recorded += v.isMap() && !(rank && rank->isText() && rank->asText() == "0");
            });
            DB::program->forEach([&](const boxstore::Key&, const boxstore::Value& v) {
                const boxstore::Value* flag = v.isMap() ? v.find("resultAnnounced") : nullptr;
                announced += flag && flag->isText() && flag->asText() == "1";
            });
        }
        countsBefore.push_back(t.elapsed());
        t.restart();
        RankedIndex fresh(*DB::programList, *DB::program, *DB::rankPoint);
        for (int drawing = 0; drawing < 2; ++drawing)
            agreed += fresh.rankedCount() == recorded && fresh.announcedPrograms() == announced;
        countsNow.push_back(t.elapsed());
    }
    bench::printHeading("The dashboard's counts in the first window (two drawings)");
    bench::printMeasure("before: decoding both boxes at each drawing", bench::best(countsBefore),
                        floor.cpu);
    bench::printMeasure("now: one index built, both drawings from it", bench::best(countsNow),
                        floor.cpu);
    std::printf("counts agree: %s\n", agreed == std::size_t(2 * runs) ? "yes" : "NO");

    std::printf("index: %zu whole reads of the participations, %zu keys read one by one\n",
                index->upkeep().participationReads, index->upkeep().keyedReads);
    std::printf("every redraw painted and agreed: %s\ngoal (processor time): %s\n",
                drew ? "yes" : "NO", met && drew ? "met" : "NOT met");
    return 0;
}
