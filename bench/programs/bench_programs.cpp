// The programs screen, a program's view and the participant picker over the large sample.
//
// fest-server --sample large fills a store in a temporary folder through the application's own
// downloads. Then, each timed as the median of N runs (milliseconds):
//   floor P        one bare pass decoding every record of the program box
//   list data      the programs screen's redraw: read every program, rebuild the list model
//   list page      the whole page built (menu, frame, list) and its first painting
//   list key       one search keystroke: filter the names and repaint the list
//   floor L        one bare pass decoding every record of the participation box
//   floor L+S      the same plus a bare pass over the student box
//   view open      a program's view built (participants read) and painted
//   picker open    the picker built (entries and their text forms) and painted
//   picker key     one search keystroke in the picker: filter and repaint
// Goals: list data, view open and picker open within 1.5x their floors; keystrokes under 16 ms.
//
//   bench_programs [--server PATH] [--runs N]

#include <boxstore/store.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "api/api.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/result/search_select.h"
#include "functions/settings.h"
#include "models/db.h"
#include "models/records.h"
#include "view/programs/programs.h"
#include "view/programs/single_view.h"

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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs `what` `runs` times and answers the median in milliseconds.
double timeIt(int runs, const std::function<void()>& what) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        what();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

volatile std::size_t gSink = 0;

// A bare pass: decode every record of the box and touch it.
void barePass(const boxstore::Box& box) {
    std::size_t n = 0;
    box.forEach([&n](const boxstore::Key&, const boxstore::Value& v) { n += v.isMap(); });
    gSink = gSink + n;
}

// Paints `w` now, as the first drawing on screen would.
void paint(QWidget* w) { gSink = gSink + static_cast<std::size_t>(w->grab().width()); }

void report(const char* what, double ms, double floor = 0) {
    if (floor > 0)
        std::printf("%-14s %9.2f ms   %.2fx floor\n", what, ms, ms / floor);
    else
        std::printf("%-14s %9.2f ms\n", what, ms);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    QString serverPath = QString::fromUtf8(kDefaultServer);
    int runs = 15;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--server")
            serverPath = args[++i];
        else if (args[i] == "--runs")
            runs = std::max(1, args[++i].toInt());
    }

    QTemporaryDir tmp;
    QString key;
    for (int i = 0; i < 4; ++i)
        key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                        QLatin1Char('0'));
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(serverPath, {"--port", "0", "--state", tmp.filePath("state.json"), "--api-key",
                              key, "--sample", "large"});
    QString baseUrl;
    const bool listening = waitFor(
        [&] {
            while (server.canReadLine()) {
                static const QRegularExpression re("^listening on (http://\\S+/)$");
                const auto m = re.match(QString::fromUtf8(server.readLine()).trimmed());
                if (m.hasMatch()) baseUrl = m.captured(1);
            }
            return !baseUrl.isEmpty() || server.state() == QProcess::NotRunning;
        },
        120000);
    if (!listening || baseUrl.isEmpty()) {
        std::fprintf(stderr, "fest-server did not start\n");
        return 1;
    }
    setAppSettings({QUrl(baseUrl), key, QUrl(baseUrl + "probe")});

    boxstore::Store store(tmp.filePath("store").toStdString());
    DB::program = &store.open("programBox");
    DB::students = &store.open("studentsBox");
    DB::programList = &store.open("programListBox");
    DB::campus = &store.open("campusBox");
    DB::rankPoint = &store.open("rankPointBox");
    getPrograms();
    getStudents();
    getParticipation();
    if (!waitFor(
            [] {
                return DB::program->count() >= 1000 && DB::students->count() >= 20000 &&
                       DB::programList->count() >= 100000;
            },
            180000)) {
        std::fprintf(stderr, "the downloads did not fill the boxes\n");
        return 1;
    }
    server.terminate();
    server.waitForFinished(5000);
    std::printf("boxes: %zu programs, %zu students, %zu participations; median of %d runs\n",
                DB::program->count(), DB::students->count(), DB::programList->count(), runs);

    QWidget window;
    window.resize(1280, 760);
    Navigator nav(&window);
    window.show();
    QCoreApplication::processEvents();

    // The programs screen.
    const double floorP = timeIt(runs, [] { barePass(*DB::program); });
    report("floor P", floorP);
    ProgramListModel model;
    report("list data", timeIt(runs, [&] { model.load(*DB::program); }), floorP);
    report("list page", timeIt(runs, [&] {
               auto* page = new Programs;
               nav.replacePage(page);
               page->setGraphicsEffect(nullptr);
               paint(page);
           }));
    auto* page = new Programs;
    nav.replacePage(page);
    page->setGraphicsEffect(nullptr);
    auto* search = page->findChild<QLineEdit*>("programsSearch");
    auto* list = page->findChild<QListView*>("programsList");
    const QString typed = QStringLiteral("song");
    std::vector<double> keys;
    for (int i = 0; i < runs; ++i) {
        search->clear();
        for (const QChar c : typed) {
            QElapsedTimer t;
            t.start();
            search->setText(search->text() + c);
            paint(list->viewport());
            keys.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    report("list key", median(keys));
    std::printf("%-14s %9.2f ms\n", "list key max", *std::max_element(keys.begin(), keys.end()));

    // A program's view and the picker: the program with the most participants.
    std::map<std::string, int> counts;
    DB::programList->forEach([&](const boxstore::Key&, const boxstore::Value& v) {
        if (const boxstore::Value* p = v.find("programid"); p && p->isText()) ++counts[p->asText()];
    });
    const auto busiest = std::max_element(counts.begin(), counts.end(),
                                          [](auto& a, auto& b) { return a.second < b.second; });
    const ProgramObj program(*DB::program->get(boxstore::Key(busiest->first)));
    std::printf("program %s with %d participants\n", busiest->first.c_str(), busiest->second);

    const double floorL = timeIt(runs, [] { barePass(*DB::programList); });
    const double floorLS = timeIt(runs, [] {
        barePass(*DB::programList);
        barePass(*DB::students);
    });
    report("floor L", floorL);
    report("floor L+S", floorLS);
    report("view rows",
           timeIt(runs,
                  [&] {
                      gSink =
                          gSink +
                          static_cast<std::size_t>(
                              participantRows(program.id, *DB::programList, *DB::students).size());
                  }),
           floorL);
    report("view open",
           timeIt(runs,
                  [&] {
                      SingleProgramView view(program);
                      view.resize(760, 700);
                      paint(&view);
                  }),
           floorL);
    report("picker rows",
           timeIt(runs,
                  [&] {
                      gSink =
                          gSink +
                          participantEntries(program.id, *DB::programList, *DB::students).size();
                  }),
           floorL);
    report("picker open",
           timeIt(runs,
                  [&] {
                      SearchSelect picker({}, program.id);
                      paint(&picker);
                  }),
           floorL);

    SearchSelect picker({}, program.id);
    auto* pickerSearch = picker.findChild<QLineEdit*>("searchSelectSearch");
    auto* pickerList = picker.findChild<QListView*>("searchSelectList");
    paint(&picker);
    keys.clear();
    for (int i = 0; i < runs; ++i) {
        pickerSearch->clear();
        for (const QChar c : QStringLiteral("grade")) {
            QElapsedTimer t;
            t.start();
            pickerSearch->setText(pickerSearch->text() + c);
            paint(pickerList->viewport());
            keys.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    report("picker key", median(keys));
    std::printf("%-14s %9.2f ms\n", "picker key max", *std::max_element(keys.begin(), keys.end()));
    return 0;
}
