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
//   keystroke      the first letter typed into the search field of a screen just drawn, up to
//                  the repainted list, once the worker has folded the names (as it has long before
//                  anyone types: it starts with the list); then the later letters, the worst of
//                  two. Before: the first search folded every name and Morvane ID on this thread at
//                  the keystroke (kept here: the same folding, then the same keystroke)
//   box change     a student stored again while a search is typed, up to the repainted list: the
//                  list read again and searched, the worker reusing the folded texts it had;
//                  before, every name and Morvane ID was folded again on this thread on top
//                  (that folding alone, timed here)
//   renamed        once, at the end: every student renamed in one refill while a search is typed,
//                  so that the worker has no fold to reuse: up to the repainted list (the event
//                  loop idles, turning, while the worker folds), and the longest turn of the
//                  event loop meanwhile, the stall a person could feel (floor: studentsBox)
//   student view   viewItem(new SingleStudentView(student), name) for the student with the most
//                  programs, up to the dialog painted over the screen (floor: the bare in-place
//                  pass over programListBox with the five fields the computations read), with
//                  the ranked index held as the application holds it for its whole run (it lists
//                  the student's participations); its part: the program names read alone, and
//                  before: those names without the index (one pass reading every participation's
//                  "studentid")
//
//   bench_students [--server PATH] [--runs N]
// Goals, on processor time: the first drawing within 1.3x its floor, the student view within
// 1.5x the bare in-place pass, every keystroke under 16 ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QThreadPool>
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
#include "functions/scoring/ranked_index.h"
#include "functions/search.h"
#include "models/db.h"
#include "models/records.h"
#include "navigator_window.h"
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

// The search path before the folding worker: every name and Morvane ID folded at the first
// search after a drawing, and at every refill while a search was typed.
qsizetype foldedOnThisThread(const std::vector<StudentObj>& students) {
    QStringList folded;
    folded.reserve(qsizetype(students.size()));
    for (const StudentObj& s : students)
        folded << foldForSearch(s.name + QLatin1Char('\n') + s.morvaneId);
    return folded.size();
}

// Waits until the workers have folded what the screens gave them.
void foldsDone() {
    QThreadPool::globalInstance()->waitForDone();
    settle();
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

    bench::NavigatorWindow shown;
    Navigator& nav = shown.nav;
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

    // The student's program names as they were found before the index listed them.
    const Sample namesWithoutIndex = bench::bestOf(runs, [&] {
        if (studentPrograms(*DB::programList, *DB::program, student.id).empty())
            std::printf("(no programs)\n");
    });
    // As the application does: one index for the whole run.
    const auto index = RankedIndex::ofDb();

    std::vector<Sample> studentsFloor, participationsFloor, bare, bareTwo, drawing, firstKey,
        laterKeys, firstKeyBefore, boxChange, foldAll, view;
    std::vector<Sample> readStudents, readPrograms, built;  // the box-reading parts, for the record
    std::vector<Sample> beforeStudents, beforePrograms;  // the same parts before the in-place read
    // One run only (it grows the box file by every student): up to the repainted list, and the
    // longest turn of the event loop in that time.
    Sample allRenamed, longestTurn;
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
        foldsDone();
        const auto typed = [&](Qt::Key key) {
            painted->paints = 0;
            Stopwatch k;
            QTest::keyClick(search, key);
            drew = drawn(painted) && drew;
            return k.elapsed();
        };
        firstKey.push_back(typed(Qt::Key_A));
        Sample later;
        for (const Qt::Key key : {Qt::Key_N, Qt::Key_I}) {
            const Sample s = typed(key);
            later = {std::max(later.wall, s.wall), std::max(later.cpu, s.cpu)};
        }
        laterKeys.push_back(later);

        // The same first letter on the path before: the folding at the keystroke.
        search->clear();
        drew = drawn(painted) && drew;
        settle();
        painted->paints = 0;
        t.restart();
        const qsizetype folded = foldedOnThisThread(records);
        QTest::keyClick(search, Qt::Key_A);
        drew = drawn(painted) && drew;
        firstKeyBefore.push_back(t.elapsed());
        t.restart();
        if (foldedOnThisThread(records) != folded) std::printf("(folds differ)\n");
        foldAll.push_back(t.elapsed());

        // A box change while "a" is typed: one student stored again, as a refresh does.
        settle();
        painted->paints = 0;
        t.restart();
        DB::students->put(boxstore::Key(student.id.toStdString()),
                          *DB::students->get(boxstore::Key(student.id.toStdString())));
        drew = drawn(painted) && drew;
        boxChange.push_back(t.elapsed());
        foldsDone();

        painted->paints = 0;
        t.restart();
        DialogOverlay* overlay = viewItem(new SingleStudentView(student), student.name);
        drew = drawn(painted) && drew;  // the page under the scrim is drawn with the dialog
        view.push_back(t.elapsed());
        programsShown = std::size_t(overlay->findChildren<QLabel*>("studentProgramName").size());
        overlay->dismiss();
        settle();

        // Once, at the end: a refill that renames every student while "a" is typed, so that the
        // worker has no folded text to reuse and the list waits for all of them.
        if (run + 1 < runs) continue;
        std::vector<std::pair<boxstore::Key, boxstore::Value>> renamed;
        DB::students->forEach([&](const boxstore::Key& key, const boxstore::Value& v) {
            boxstore::Value::Map fields = v.asMap();
            for (auto& [name, value] : fields)
                if (name.isText() && name.asText() == "name" && value.isText())
                    value = boxstore::Value(value.asText() + " B");
            renamed.emplace_back(key, boxstore::Value::map(std::move(fields)));
        });
        DB::students->putAll(std::move(renamed));
        painted->paints = 0;
        t.restart();
        QElapsedTimer waited;
        waited.start();
        while (painted->paints == 0 && waited.elapsed() < 2000) {
            Stopwatch turn;
            QCoreApplication::processEvents();
            const Sample s = turn.elapsed();
            longestTurn = {std::max(longestTurn.wall, s.wall), std::max(longestTurn.cpu, s.cpu)};
        }
        drew = painted->paints > 0 && drew;
        allRenamed = t.elapsed();
        foldsDone();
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
    met = bench::printMeasureUnder("keystroke, first letter", best(firstKey), 16) && met;
    bench::printMeasureUnder("  before: names folded at the keystroke", best(firstKeyBefore), 16);
    met = bench::printMeasureUnder("keystroke, later letters (worst)", best(laterKeys), 16) && met;
    bench::printMeasure("box change while searching", best(boxChange), sFloor.cpu);
    bench::printMeasure("  before, on top: every name folded again", best(foldAll), sFloor.cpu);
    bench::printMeasure("every student renamed while searching", allRenamed, sFloor.cpu);
    bench::printMeasure("  its longest event-loop turn", longestTurn, sFloor.cpu);
    met = bench::printMeasure("student view", best(view), bareFloor.cpu, 1.5) && met;
    bench::printMeasure("  part: the student's program names", best(readPrograms), bareFloor.cpu);
    bench::printMeasure("  before: the names without the index", namesWithoutIndex, bareFloor.cpu);
    bench::printMeasure("  before: the names by decoding", best(beforePrograms), bareFloor.cpu);
    bench::printMeasure("  (decoding floor of the participations)", pFloor, bareFloor.cpu);
    bench::printMeasure("  (bare pass of the two fields alone)", best(bareTwo), bareFloor.cpu);
    std::printf("rows shown %zu; the viewed student has %zu programs; every step drew: %s\n",
                rowsShown, programsShown, drew ? "yes" : "NO");
    met = met && drew && rowsShown == 20000 && programsShown == std::size_t(busiest->second);
    std::printf("goals (processor time): %s\n", met ? "met" : "NOT met");
    return 0;
}
