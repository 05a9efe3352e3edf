// The programs screen, a program's view and the participant picker over the large sample.
//
// fest-server --sample large fills a store in a temporary folder through the application's own
// downloads (bench_support). Then, each the best of N runs on this thread's processor time (wall
// time beside it), keystrokes the worst of them:
//   floor P        one bare pass decoding every record of the program box
//   list data      the programs screen's redraw: read every program, rebuild the list model
//   list page      the whole page built (menu, frame, list) and its first painting
//   list keys      the first letter typed on a page just drawn, once the worker has folded the
//                  names and ids (as it has long before anyone types: it starts with the list),
//                  up to the repainted list; then the later letters of "song", the worst of them.
//                  Before: the first search folded every name on this thread at the keystroke
//                  (kept here: the same folding, then the same keystroke)
//   floor L        one bare pass decoding every record of the participation box
//   bare L         one bare pass reading the participations' five fields in place, as the
//                  computations do (and, for the record, "programid" alone)
//   view open      a program's view built (participants read) and painted, with the ranked
//                  index held as the application holds it for its whole run (it lists the
//                  program's participations); before: without it (one pass reading "programid"
//                  of every participation)
//   index listing  the first listing of a program by a fresh index (as after a refill): every
//                  participation's program and student read once (after that, only changed keys
//                  are read), and the index let go of
//   picker open    the picker built (entries and their text forms) and painted; with the index
//                  held and, before, without it
//   picker keys    the first and the later letters of "grade" typed into the picker: filter
//                  and repaint (its texts were folded as it opened, now on a worker)
// Goals: list data within 1.3x its floor; view open and picker open within 1.5x the bare pass;
// keystrokes under 16 ms.
//
//   bench_programs [--server PATH] [--runs N]

#include <boxstore/store.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/result/search_select.h"
#include "functions/scoring/ranked_index.h"
#include "functions/search.h"
#include "models/db.h"
#include "models/records.h"
#include "navigator_window.h"
#include "view/programs/programs.h"
#include "view/programs/single_view.h"

namespace {

using bench::bestOf;
using bench::Sample;
using bench::Stopwatch;

volatile std::size_t gSink = 0;

// A bare pass: decode every record of the box and touch it.
void barePass(const boxstore::Box& box) {
    std::size_t n = 0;
    box.forEach([&n](const boxstore::Key&, const boxstore::Value& v) { n += v.isMap(); });
    gSink = gSink + n;
}

// A bare pass through the in-place read of every participation: with the five fields the
// computations read, the floor the goals are held to (as in the results, standings and champions
// benchmark); with "programid" alone, the least a reading of one program's participants can do.
void bareInPlace(const boxstore::Box& box, std::span<const std::string_view> names) {
    std::size_t n = 0;
    box.forEachTextFields(names, [&n](const boxstore::Key&, const boxstore::TextFields& f) {
        n += f[0].state == boxstore::TextField::State::Text;
    });
    gSink = gSink + n;
}

constexpr std::string_view kFiveFields[] = {"programid", "studentid", "campusId", "rank", "grade"};
constexpr std::string_view kProgramId[] = {"programid"};

// The paths before the in-place read, kept here so that one run gives both figures: the list
// data from decoded records, and one program's participants found by decoding every
// participation (the picker decoded them all the same way).
std::size_t listDataDecoded(const boxstore::Box& box) {
    struct Row {
        boxstore::Value record;
        QString id, name, section;
        bool synced;
    };
    std::vector<Row> rows;
    rows.reserve(box.count());
    const auto text = [](const boxstore::Value* v) {
        return v && v->isText() ? QString::fromStdString(v->asText()) : QString();
    };
    box.forEach([&](const boxstore::Key&, const boxstore::Value& record) {
        rows.push_back({record, text(record.find("id")), text(record.find("name")),
                        text(record.find("section")),
                        text(record.find("resultDeclared")) == QLatin1String("1")});
    });
    return rows.size();
}

std::size_t participantsDecoded(const QString& programId, const boxstore::Box& programList,
                                const boxstore::Box& students) {
    const std::string wanted = programId.toStdString();
    std::size_t rows = 0;
    programList.forEach([&](const boxstore::Key&, const boxstore::Value& record) {
        const boxstore::Value* program = record.find("programid");
        if (!program || !program->isText() || program->asText() != wanted) return;
        const boxstore::Value* student = record.find("studentid");
        if (student && student->isText())
            rows += students.get(boxstore::Key(student->asText())).has_value();
    });
    return rows;
}

// Paints `w` now, as the first drawing on screen would.
void paint(QWidget* w) { gSink = gSink + static_cast<std::size_t>(w->grab().width()); }

Sample worse(Sample a, Sample b) { return {std::max(a.wall, b.wall), std::max(a.cpu, b.cpu)}; }

// Waits until the workers have folded what the screens gave them.
void foldsDone() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// One letter added to `field`, up to the repainted `view`.
Sample keystroke(QLineEdit* field, QWidget* view, QChar c) {
    Stopwatch t;
    field->setText(field->text() + c);
    paint(view);
    return t.elapsed();
}

struct Keystrokes {
    Sample first, later, firstBefore;
};

// Each letter of `typed` into `field` up to the repainted `view`, `runs` times: the best first
// letter and the best of each run's worst later letter; with `before`, also the first letter
// after `before()` (the work the old path did at that keystroke).
Keystrokes keystrokes(int runs, QLineEdit* field, QWidget* view, const QString& typed,
                      const std::function<void()>& before = {}) {
    std::vector<Sample> first, later, firstBefore;
    for (int i = 0; i < runs; ++i) {
        field->clear();
        foldsDone();
        first.push_back(keystroke(field, view, typed.front()));
        Sample worst;
        for (const QChar c : typed.mid(1)) worst = worse(worst, keystroke(field, view, c));
        later.push_back(worst);
        if (!before) continue;
        field->clear();
        paint(view);
        Stopwatch t;
        before();
        keystroke(field, view, typed.front());
        firstBefore.push_back(t.elapsed());
    }
    return {bench::best(first), bench::best(later), bench::best(firstBefore)};
}

// The search path before the folding worker: every program name of the list folded at the first
// search after a redraw.
void foldedOnThisThread(const QStringList& names) {
    QStringList folded;
    folded.reserve(names.size());
    for (const QString& name : names) folded << foldForSearch(name);
    gSink = gSink + static_cast<std::size_t>(folded.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    const int runs = std::max(1, bench::intArgument(argc, argv, "--runs", 15));
    const bench::LargeSample sample(bench::textArgument(argc, argv, "--server"));
    sample.printCounts();
    std::printf("%d runs, best of each\n", runs);

    bench::NavigatorWindow shown;
    Navigator& nav = shown.nav;
    QCoreApplication::processEvents();

    // The programs screen.
    bench::printHeading("Programs screen, program view and picker (large sample)");
    const Sample floorP = bestOf(runs, [] { barePass(*DB::program); });
    bench::printMeasure("floor P: decode every program", floorP, 0);
    ProgramListModel model;
    bool met = bench::printMeasure("list data", bestOf(runs, [&] { model.load(*DB::program); }),
                                   floorP.cpu, 1.3);
    bench::printMeasure("  before: from decoded records",
                        bestOf(runs, [] { gSink = gSink + listDataDecoded(*DB::program); }),
                        floorP.cpu);
    bench::printMeasure("list page",
                        bestOf(runs,
                               [&] {
                                   auto* page = new Programs;
                                   nav.replacePage(page);
                                   page->setGraphicsEffect(nullptr);
                                   paint(page);
                               }),
                        floorP.cpu);
    auto* page = new Programs;
    nav.replacePage(page);
    page->setGraphicsEffect(nullptr);
    QStringList names;
    for (int r = 0; r < page->model()->rowCount(); ++r)
        names << page->model()->index(r).data().toString();
    const Keystrokes list =
        keystrokes(runs, page->findChild<QLineEdit*>("programsSearch"),
                   page->findChild<QListView*>("programsList")->viewport(), QStringLiteral("song"),
                   [&names] { foldedOnThisThread(names); });
    met = bench::printMeasureUnder("list keystroke, first letter", list.first, 16) && met;
    bench::printMeasureUnder("  before: names folded at the keystroke", list.firstBefore, 16);
    met = bench::printMeasureUnder("list keystroke, later letters (worst)", list.later, 16) && met;

    // A program's view and the picker: the program with the most participants.
    std::map<std::string, int> counts;
    DB::programList->forEach([&](const boxstore::Key&, const boxstore::Value& v) {
        if (const boxstore::Value* p = v.find("programid"); p && p->isText()) ++counts[p->asText()];
    });
    const auto busiest = std::max_element(counts.begin(), counts.end(),
                                          [](auto& a, auto& b) { return a.second < b.second; });
    const ProgramObj program(*DB::program->get(boxstore::Key(busiest->first)));
    std::printf("program %s with %d participants\n", busiest->first.c_str(), busiest->second);

    const Sample floorL = bestOf(runs, [] { barePass(*DB::programList); });
    const Sample bareL = bestOf(runs, [] { bareInPlace(*DB::programList, kFiveFields); });
    bench::printMeasure("floor L: decode every participation", floorL, bareL.cpu);
    bench::printMeasure("bare L: five fields in place", bareL, 0);
    bench::printMeasure("bare L1: programid alone in place",
                        bestOf(runs, [] { bareInPlace(*DB::programList, kProgramId); }), bareL.cpu);
    const auto viewOpen = [&] {
        SingleProgramView view(program);
        view.resize(760, 700);
        paint(&view);
    };
    const auto pickerOpen = [&] {
        SearchSelect picker({}, program.id);
        paint(&picker);
    };
    const Sample viewBefore = bestOf(runs, viewOpen);
    const Sample pickerBefore = bestOf(runs, pickerOpen);
    // As the application does: one index for the whole run.
    const auto index = RankedIndex::ofDb();
    // The first listing of a fresh index over the same boxes, as after a refill.
    const Sample firstListing = bestOf(runs, [&] {
        RankedIndex fresh(*DB::programList, *DB::program, *DB::rankPoint);
        gSink = gSink + fresh.participationsOfProgram(busiest->first).size();
    });
    bench::printMeasure("view rows",
                        bestOf(runs,
                               [&] {
                                   gSink = gSink + static_cast<std::size_t>(
                                                       participantRows(program.id, *DB::programList,
                                                                       *DB::students, DB::campus)
                                                           .size());
                               }),
                        bareL.cpu);
    bench::printMeasure("  before: rows by decoding",
                        bestOf(runs,
                               [&] {
                                   gSink = gSink + participantsDecoded(program.id, *DB::programList,
                                                                       *DB::students);
                               }),
                        bareL.cpu);
    met = bench::printMeasure("view open", bestOf(runs, viewOpen), bareL.cpu, 1.5) && met;
    bench::printMeasure("  before: without the index", viewBefore, bareL.cpu);
    bench::printMeasure("index listing, the first", firstListing, bareL.cpu);
    bench::printMeasure("picker rows",
                        bestOf(runs,
                               [&] {
                                   gSink = gSink + participantEntries(program.id, *DB::programList,
                                                                      *DB::students, DB::campus)
                                                       .size();
                               }),
                        bareL.cpu);
    met = bench::printMeasure("picker open", bestOf(runs, pickerOpen), bareL.cpu, 1.5) && met;
    bench::printMeasure("  before: without the index", pickerBefore, bareL.cpu);

    SearchSelect picker({}, program.id);
    paint(&picker);
    const Keystrokes inPicker = keystrokes(
        runs, picker.findChild<QLineEdit*>("searchSelectSearch"),
        picker.findChild<QListView*>("searchSelectList")->viewport(), QStringLiteral("grade"));
    met = bench::printMeasureUnder("picker keystroke, first letter", inPicker.first, 16) && met;
    met = bench::printMeasureUnder("picker keystroke, later letters (worst)", inPicker.later, 16) &&
          met;
    std::printf("goals (processor time): %s\n", met ? "met" : "NOT met");
    return 0;
}
