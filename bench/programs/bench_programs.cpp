// The programs screen, a program's view and the participant picker over the large sample.
//
// fest-server --sample large fills a store in a temporary folder through the application's own
// downloads (bench_support). Then, each the best of N runs on this thread's processor time (wall
// time beside it), keystrokes the worst of them:
//   floor P        one bare pass decoding every record of the program box
//   list data      the programs screen's redraw: read every program, rebuild the list model
//   list page      the whole page built (menu, frame, list) and its first painting
//   list key       one search keystroke: filter the names and repaint the list
//   floor L        one bare pass decoding every record of the participation box
//   bare L         one bare pass reading the participations' five fields in place, as the
//                  computations do (and, for the record, "programid" alone)
//   view open      a program's view built (participants read) and painted
//   picker open    the picker built (entries and their text forms) and painted
//   picker key     one search keystroke in the picker: filter and repaint
// Goals: list data within 1.3x its floor; view open and picker open within 1.5x the bare pass;
// keystrokes under 16 ms.
//
//   bench_programs [--server PATH] [--runs N]

#include <boxstore/store.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/result/search_select.h"
#include "models/db.h"
#include "models/records.h"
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

// Keystrokes: each letter of `typed` into `field` up to the repainted `view`; the worst of all.
Sample keystrokes(int runs, QLineEdit* field, QWidget* view, const QString& typed) {
    Sample worst;
    for (int i = 0; i < runs; ++i) {
        field->clear();
        for (const QChar c : typed) {
            Stopwatch t;
            field->setText(field->text() + c);
            paint(view);
            const Sample s = t.elapsed();
            worst = {std::max(worst.wall, s.wall), std::max(worst.cpu, s.cpu)};
        }
    }
    return worst;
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

    QWidget window;
    window.resize(1280, 760);
    Navigator nav(&window);
    window.show();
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
    met =
        bench::printMeasureUnder("list keystroke, worst",
                                 keystrokes(runs, page->findChild<QLineEdit*>("programsSearch"),
                                            page->findChild<QListView*>("programsList")->viewport(),
                                            QStringLiteral("song")),
                                 16) &&
        met;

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
    bench::printMeasure(
        "view rows",
        bestOf(runs,
               [&] {
                   gSink = gSink +
                           static_cast<std::size_t>(
                               participantRows(program.id, *DB::programList, *DB::students).size());
               }),
        bareL.cpu);
    bench::printMeasure("  before: rows by decoding",
                        bestOf(runs,
                               [&] {
                                   gSink = gSink + participantsDecoded(program.id, *DB::programList,
                                                                       *DB::students);
                               }),
                        bareL.cpu);
    met = bench::printMeasure("view open",
                              bestOf(runs,
                                     [&] {
                                         SingleProgramView view(program);
                                         view.resize(760, 700);
                                         paint(&view);
                                     }),
                              bareL.cpu, 1.5) &&
          met;
    bench::printMeasure(
        "picker rows",
        bestOf(runs,
               [&] {
                   gSink = gSink +
                           participantEntries(program.id, *DB::programList, *DB::students).size();
               }),
        bareL.cpu);
    met = bench::printMeasure("picker open",
                              bestOf(runs,
                                     [&] {
                                         SearchSelect picker({}, program.id);
                                         paint(&picker);
                                     }),
                              bareL.cpu, 1.5) &&
          met;

    SearchSelect picker({}, program.id);
    paint(&picker);
    met = bench::printMeasureUnder(
              "picker keystroke, worst",
              keystrokes(runs, picker.findChild<QLineEdit*>("searchSelectSearch"),
                         picker.findChild<QListView*>("searchSelectList")->viewport(),
                         QStringLiteral("grade")),
              16) &&
          met;
    std::printf("goals (processor time): %s\n", met ? "met" : "NOT met");
    return 0;
}
