// The Students screen and the student view over the large sample (fest-server --sample large:
// 20,000 students, 1,000 programs, 100,000 participations), downloaded into a fresh store the way
// the application fills it.
//
// Each step is timed on two clocks, wall time and this thread's processor time, and each figure is
// the best of --runs runs (default 15), as bench_support says. A step ends when the list has
// painted (its deferred layout and the window's update request included). Each is set against
// its floor: one bare pass over the box the step reads that decodes every record (Box::forEach
// with an empty visitor) and, for the student view, one bare pass reading its two fields in
// place (Box::forEachTextFields of "studentid" and "programid"):
//   first drawing  a new Students screen built, laid out and painted at 1280 x 760
//                  (floor: studentsBox); its parts: the box read into StudentObj, and the screen
//                  built before its first paint
//   keystroke      one letter typed into the search field of a screen just drawn (the first
//                  search after a drawing, which lower-cases the names) up to the repainted list;
//                  then a second letter (floor: studentsBox)
//   student view   viewItem(new SingleStudentView(student), name) for the student with the most
//                  programs, up to the dialog painted over the screen (floor: the bare in-place
//                  pass over programListBox with the five fields the computations read); its
//                  part: the program names read alone
//
//   bench_students [--server PATH] [--runs N]
// Goals, on processor time: the first drawing within 1.3x its floor, the student view within
// 1.5x the bare in-place pass, a keystroke under 16 ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/common/view_item.h"
#include "models/db.h"
#include "models/records.h"
#include "paint_counter.h"
#include "view/students/single_view.h"
#include "view/students/students.h"

namespace {

using bench::best;
using bench::Sample;
using bench::Stopwatch;

// Lets deletions and queued events through so that one run does not pay for the last.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

Sample floorPass(const boxstore::Box& box) {
    Stopwatch t;
    box.forEach([](const boxstore::Key&, const boxstore::Value&) {});
    return t.elapsed();
}

// A bare pass through the in-place read, reading `names` of every participation: with the five
// fields the computations read, the floor the goals are held to (as in the results, standings
// and champions benchmark); with "studentid" and "programid", the least the student view can do.
Sample barePass(const boxstore::Box& box, std::span<const std::string_view> names) {
    std::size_t texts = 0;
    Stopwatch t;
    box.forEachTextFields(names, [&](const boxstore::Key&, const boxstore::TextFields& f) {
        texts += f[0].state == boxstore::TextField::State::Text;
    });
    const Sample s = t.elapsed();
    if (texts == 0) std::printf("(no texts)\n");
    return s;
}

constexpr std::string_view kFiveFields[] = {"studentid", "programid", "campusId", "rank", "grade"};
constexpr std::string_view kTwoFields[] = {"studentid", "programid"};

// The paths before the in-place read, kept here so that one run gives both figures: every
// student decoded into StudentObj, and the student's programs found by decoding every
// participation.
std::size_t studentsDecoded(const boxstore::Box& box) {
    std::vector<StudentObj> out;
    out.reserve(box.count());
    box.forEach([&](const boxstore::Key&, const boxstore::Value& v) {
        try {
            out.emplace_back(v);
        } catch (const RecordError&) {
        }
    });
    return out.size();
}

std::size_t programNamesDecoded(const boxstore::Box& participations, const boxstore::Box& programs,
                                const QString& studentId) {
    const std::string id = studentId.toStdString();
    std::vector<boxstore::Value> programIds;
    participations.forEach([&](const boxstore::Key&, const boxstore::Value& record) {
        if (!record.isMap()) return;
        const boxstore::Value* student = record.find("studentid");
        if (!student || !student->isText() || student->asText() != id) return;
        const boxstore::Value* program = record.find("programid");
        programIds.push_back(program ? *program : boxstore::Value());
    });
    std::size_t names = 0;
    for (const boxstore::Value& programId : programIds) {
        const auto record = programs.get(boxstore::Key(programId.asText()));
        names += record && record->find("name");
    }
    return names;
}

using bench::PaintCounter;

// Runs the event loop until `counter`'s widget has painted: the frame the user waits for, with
// the list's deferred layout (a zero timer) and the window's update request. False after 2 s.
bool drawn(PaintCounter* counter) {
    QElapsedTimer t;
    t.start();
    while (counter->paints == 0 && t.elapsed() < 2000) QCoreApplication::processEvents();
    return counter->paints > 0;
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
    settle();

    // A student who takes part in programs, and the most programs of any (the longest view).
    std::map<std::string, int> perStudent;
    DB::programList->forEach([&](const boxstore::Key&, const boxstore::Value& v) {
        if (const auto* s = v.find("studentid"); s && s->isText()) ++perStudent[s->asText()];
    });
    const auto busiest = std::max_element(perStudent.begin(), perStudent.end(),
                                          [](auto& a, auto& b) { return a.second < b.second; });
    const StudentObj student =
        *readRecord<StudentObj>(*DB::students, boxstore::Key(busiest->first));

    std::vector<Sample> studentsFloor, participationsFloor, bare, bareTwo, drawing, firstKey,
        secondKey, view;
    std::vector<Sample> readStudents, readPrograms, built;  // the box-reading parts, for the record
    std::vector<Sample> beforeStudents, beforePrograms;  // the same parts before the in-place read
    std::size_t rowsShown = 0, programsShown = 0;
    bool drew = true;
    for (int run = 0; run < runs; ++run) {
        studentsFloor.push_back(floorPass(*DB::students));
        participationsFloor.push_back(floorPass(*DB::programList));
        bare.push_back(barePass(*DB::programList, kFiveFields));
        bareTwo.push_back(barePass(*DB::programList, kTwoFields));
        Stopwatch t;
        const auto records = readRecords<StudentObj>(*DB::students);
        readStudents.push_back(t.elapsed());
        t.restart();
        const auto names = studentPrograms(*DB::programList, *DB::program, student.id);
        readPrograms.push_back(t.elapsed());
        t.restart();
        const std::size_t decoded = studentsDecoded(*DB::students);
        beforeStudents.push_back(t.elapsed());
        t.restart();
        const std::size_t namesDecoded =
            programNamesDecoded(*DB::programList, *DB::program, student.id);
        beforePrograms.push_back(t.elapsed());
        if (decoded != records.size() || namesDecoded != names.size())
            std::printf("the paths before and now disagree\n");
        settle();

        t.restart();
        auto* screen = new Students;
        built.push_back(t.elapsed());
        auto* list = screen->findChild<QListView*>(QStringLiteral("studentList"));
        auto* painted = new PaintCounter(list->viewport());
        nav.replacePage(screen);
        screen->setGraphicsEffect(nullptr);  // the fade-in would repaint it many times over
        drew = drawn(painted) && drew;
        drawing.push_back(t.elapsed());
        rowsShown = std::size_t(screen->model()->rowCount());

        auto* search = screen->findChild<QLineEdit*>(QStringLiteral("studentSearch"));
        search->setFocus();
        settle();
        painted->paints = 0;
        t.restart();
        QTest::keyClick(search, Qt::Key_A);
        drew = drawn(painted) && drew;
        firstKey.push_back(t.elapsed());
        painted->paints = 0;
        t.restart();
        QTest::keyClick(search, Qt::Key_N);
        drew = drawn(painted) && drew;
        secondKey.push_back(t.elapsed());

        painted->paints = 0;
        t.restart();
        DialogOverlay* overlay = viewItem(new SingleStudentView(student), student.name);
        drew = drawn(painted) && drew;  // the page under the scrim is drawn with the dialog
        view.push_back(t.elapsed());
        programsShown = std::size_t(overlay->findChildren<QLabel*>("studentProgramName").size());
        overlay->dismiss();
        settle();
    }

    const Sample sFloor = best(studentsFloor), pFloor = best(participationsFloor),
                 bareFloor = best(bare);
    bench::printHeading("Students screen and student view (large sample)");
    bool met =
        bench::printMeasure("first drawing, 20,000 students", best(drawing), sFloor.cpu, 1.3);
    bench::printMeasure("  part: studentsBox into StudentObj", best(readStudents), sFloor.cpu);
    bench::printMeasure("  part: the screen built, not drawn", best(built), sFloor.cpu);
    bench::printMeasure("  before: studentsBox decoded into StudentObj", best(beforeStudents),
                        sFloor.cpu);
    met = bench::printMeasureUnder("keystroke (first search)", best(firstKey), 16) && met;
    met = bench::printMeasureUnder("keystroke (second letter)", best(secondKey), 16) && met;
    met = bench::printMeasure("student view", best(view), bareFloor.cpu, 1.5) && met;
    bench::printMeasure("  part: the student's program names", best(readPrograms), bareFloor.cpu);
    bench::printMeasure("  before: the names by decoding", best(beforePrograms), bareFloor.cpu);
    bench::printMeasure("  (decoding floor of the participations)", pFloor, bareFloor.cpu);
    bench::printMeasure("  (bare pass of the two fields alone)", best(bareTwo), bareFloor.cpu);
    std::printf("rows shown %zu; the viewed student has %zu programs; every step drew: %s\n",
                rowsShown, programsShown, drew ? "yes" : "NO");
    met = met && drew && rowsShown == 20000 && programsShown == std::size_t(busiest->second);
    std::printf("goals (processor time): %s\n", met ? "met" : "NOT met");
    return 0;
}
