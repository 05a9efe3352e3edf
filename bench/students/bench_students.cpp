// The Students screen and the student view over the large sample (fest-server --sample large:
// 20,000 students, 1,000 programs, 100,000 participations), downloaded into a fresh store the way
// the application fills it.
//
// Each step is timed on two clocks, wall time and this thread's processor time, and each figure is
// the best of --runs runs (default 15): on a machine shared with other work, wall time also
// counts the time other processes held the processor, and the least disturbed run is the closest
// to the cost of the work. A step ends when the list has painted (its deferred layout and the
// window's update request included). Each is set against its floor, one bare pass over the box
// the step reads that decodes every record (Box::forEach with an empty visitor):
//   first drawing  a new Students screen built, laid out and painted at 1280 x 760
//                  (floor: studentsBox); its parts: the box read into StudentObj, and the screen
//                  built before its first paint
//   keystroke      one letter typed into the search field of a screen just drawn (the first
//                  search after a drawing, which lower-cases the names) up to the repainted list;
//                  then a second letter (floor: studentsBox)
//   student view   viewItem(new SingleStudentView(student), name) for the student with the most
//                  programs, up to the dialog painted over the screen (floor: programListBox); its
//                  part: the program names read alone
//
//   bench_students [--server PATH] [--runs N]
// Goals, on processor time: each within 1.5x its floor; a keystroke under 16 ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "api/api.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/common/view_item.h"
#include "functions/settings.h"
#include "functions/startup.h"
#include "models/db.h"
#include "view/students/single_view.h"
#include "view/students/students.h"

namespace {

#ifdef ZELVARI_FEST_SERVER
const char* kDefaultServer = ZELVARI_FEST_SERVER;
#else
const char* kDefaultServer = "fest-server";
#endif

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Lets deletions and queued events through so that one run does not pay for the last.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Both clocks of one measured step: wall time, and the processor time of this thread, which
// other processes on a shared machine do not inflate.
struct Sample {
    double wall = 0, cpu = 0;
};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart() {
        wall_.start();
        cpu_ = threadCpuMs();
    }
    Sample elapsed() const { return {double(wall_.nsecsElapsed()) / 1e6, threadCpuMs() - cpu_}; }

private:
    QElapsedTimer wall_;
    double cpu_ = 0;
};

// The best of the runs, on each clock: on a machine shared with other work, the run least
// disturbed by it is the closest to the cost of the work itself.
Sample best(const std::vector<Sample>& v) {
    Sample m{1e300, 1e300};
    for (const Sample& x : v) m = {std::min(m.wall, x.wall), std::min(m.cpu, x.cpu)};
    return m;
}

Sample floorPass(const boxstore::Box& box) {
    Stopwatch t;
    box.forEach([](const boxstore::Key&, const boxstore::Value&) {});
    return t.elapsed();
}

// Counts the paints of a widget, to make sure that a measured step did draw.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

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
    QString serverPath = QString::fromLocal8Bit(kDefaultServer);
    int runs = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--server") == 0) serverPath = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }

    QTemporaryDir tmp;
    // A fresh key for this run only; it is handed to the server and never printed.
    QString key;
    for (int i = 0; i < 4; ++i)
        key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                        QLatin1Char('0'));
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(serverPath,
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"),
                  tmp.filePath(QStringLiteral("state.json")), QStringLiteral("--api-key"), key,
                  QStringLiteral("--sample"), QStringLiteral("large")});
    QString baseUrl;
    const bool up = waitFor(
        [&] {
            if (!server.canReadLine()) return server.state() == QProcess::NotRunning;
            const QString line = QString::fromUtf8(server.readLine()).trimmed();
            static const QRegularExpression re(QStringLiteral("^listening on (http://\\S+/)$"));
            if (const auto m = re.match(line); m.hasMatch()) baseUrl = m.captured(1);
            return !baseUrl.isEmpty();
        },
        180000);
    if (!up || baseUrl.isEmpty()) {
        std::fprintf(stderr, "fest-server did not start (%s)\n", qPrintable(serverPath));
        return 1;
    }
    setAppSettings({QUrl(baseUrl), key, QUrl(baseUrl + QStringLiteral("probe"))});

    StartupResult store = openFestStore(tmp.filePath(QStringLiteral("store")));
    if (!store.store) {
        std::fprintf(stderr, "store: %s\n", qPrintable(store.error));
        return 1;
    }
    int downloads = 0;
    getPrograms([&] { ++downloads; });
    getStudents([&] { ++downloads; });
    getParticipation([&] { ++downloads; });
    const bool filled = waitFor(
        [&] {
            return downloads == 3 && DB::program->count() == 1000 &&
                   DB::students->count() == 20000 && DB::programList->count() == 100000;
        },
        180000);
    server.terminate();
    server.waitForFinished(5000);
    if (!filled) {
        std::fprintf(stderr,
                     "the sample did not arrive (%zu programs, %zu students, %zu "
                     "participations)\n",
                     DB::program->count(), DB::students->count(), DB::programList->count());
        return 1;
    }
    std::printf("boxes: %zu programs, %zu students, %zu participations; %d runs, best of each\n",
                DB::program->count(), DB::students->count(), DB::programList->count(), runs);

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

    std::vector<Sample> studentsFloor, participationsFloor, drawing, firstKey, secondKey, view;
    std::vector<Sample> readStudents, readPrograms, built;  // the box-reading parts, for the record
    std::size_t rowsShown = 0, programsShown = 0;
    bool drew = true;
    for (int run = 0; run < runs; ++run) {
        studentsFloor.push_back(floorPass(*DB::students));
        participationsFloor.push_back(floorPass(*DB::programList));
        Stopwatch t;
        const auto records = readRecords<StudentObj>(*DB::students);
        readStudents.push_back(t.elapsed());
        t.restart();
        const QStringList names = studentProgramNames(*DB::programList, *DB::program, student.id);
        readPrograms.push_back(t.elapsed());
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
        programsShown = std::size_t(overlay->findChildren<QWidget*>("studentProgram").size());
        overlay->dismiss();
        settle();
    }

    const Sample sFloor = best(studentsFloor), pFloor = best(participationsFloor);
    const Sample drawMs = best(drawing), key1 = best(firstKey), key2 = best(secondKey),
                 viewMs = best(view);
    const auto row = [](const char* what, Sample ms, Sample floor) {
        std::printf("%-40s %8.2f %8.2f %8.2f %7.2f\n", what, ms.wall, ms.cpu, floor.cpu,
                    ms.cpu / floor.cpu);
    };
    std::printf("%-40s %8s %8s %8s %7s\n", "", "wall ms", "cpu ms", "floor", "x floor");
    row("first drawing, 20,000 students", drawMs, sFloor);
    row("  part: studentsBox into StudentObj", best(readStudents), sFloor);
    row("  part: the screen built, not drawn", best(built), sFloor);
    row("keystroke (first search)", key1, sFloor);
    row("keystroke (second letter)", key2, sFloor);
    row("student view", viewMs, pFloor);
    row("  part: the student's program names", best(readPrograms), pFloor);
    std::printf("rows shown %zu; the viewed student has %zu programs; every step drew: %s\n",
                rowsShown, programsShown, drew ? "yes" : "NO");
    const bool met = drew && rowsShown == 20000 && programsShown == std::size_t(busiest->second) &&
                     drawMs.cpu <= 1.5 * sFloor.cpu && key1.cpu <= 1.5 * sFloor.cpu &&
                     key1.cpu < 16 && key2.cpu < 16 && viewMs.cpu <= 1.5 * pFloor.cpu;
    std::printf("goals (each within 1.5x its floor, a keystroke under 16 ms; processor time): %s\n",
                met ? "met" : "NOT met");
    return 0;
}
