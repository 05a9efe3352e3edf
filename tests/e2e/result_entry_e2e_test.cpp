// The road of one result against fest-server as a separate process: the application's window
// (built in this process, offscreen) downloads the fest at start-up, the office opens "Programs",
// finds a program by typing, opens its view, presses "Add Result", picks a participant in the
// picker, chooses a grade and a rank and presses "Add Result". The result is then in
// fest-server's state (read back from the server) and, with the student's "name", in the box as
// `zelvari-box dump` reads it from the file.
//
// The dialog is driven in this process, through its widgets, because the application offers no
// way to drive its window from outside; everything the dialog talks to is real: the server
// process, the box files and the tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include "api/api.h"
#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/question.h"
#include "components/result/search_select.h"
#include "e2e_support.h"
#include "functions/result_history.h"
#include "functions/settings.h"
#include "functions/startup.h"
#include "functions/text.h"
#include "models/db.h"
#include "view/my_app.h"
#include "view/programs/add_result.h"
#include "view/programs/programs.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    return done();
}

// A fest-server of its own on the small sample, with the application's settings aimed at it.
class ResultEntryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        baseUrl = startFestServer(processes.server, tmp.path(), key, "small");
        ASSERT_FALSE(baseUrl.isEmpty());
        setAppSettings({QUrl(baseUrl), key, QUrl(baseUrl + "probe")});
    }

    QTemporaryDir tmp;
    const QString key = freshKey();
    Processes processes;
    QString baseUrl;
};

TEST_F(ResultEntryEndToEnd, AResultRecordedThroughTheDialogIsOnTheServerAndInTheBox) {
    const QString dataDir = tmp.filePath("data");
    StartupResult store = openFestStore(dataDir);
    ASSERT_TRUE(store.store) << store.error.toStdString();

    // The window downloads everything at start-up.
    MyApp window;
    window.show();
    ASSERT_TRUE(waitUntil(
        [] {
            return DB::program->count() > 0 && DB::students->count() > 0 &&
                   DB::programList->count() > 0;
        },
        60000));
    QTest::qWait(300);

    // A participation without a result, of a program whose name finds only that program.
    std::string participationId, programId, studentName;
    QString programName;
    DB::programList->forEach([&](const boxstore::Key& k, const boxstore::Value& v) {
        if (!participationId.empty() || v.find("rank")->asText() != "0") return;
        const auto program = DB::program->get(boxstore::Key(v.find("programid")->asText()));
        const auto student = DB::students->get(boxstore::Key(v.find("studentid")->asText()));
        if (!program || !student) return;
        const QString name = toQString(program->find("name")->asText());
        int sameName = 0;
        DB::program->forEach([&](const boxstore::Key&, const boxstore::Value& p) {
            sameName += toQString(p.find("name")->asText()).toLower().contains(name.toLower());
        });
        if (sameName != 1) return;
        participationId = k.asText();
        programId = v.find("programid")->asText();
        studentName = student->find("name")->asText();
        programName = name;
    });
    ASSERT_FALSE(participationId.empty());

    // "Programs" from the menu; type the program's name; Enter opens its view.
    Navigator& nav = window.navigator();
    ASSERT_TRUE(nav.openMenuKey(QStringLiteral("programs")));
    auto* page = qobject_cast<Programs*>(nav.currentPage());
    ASSERT_TRUE(page);
    QTest::keyClicks(page->findChild<QLineEdit*>("programsSearch"), programName);
    auto* list = page->findChild<QListView*>("programsList");
    ASSERT_EQ(list->model()->rowCount(), 1);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(nav.openDialogs().size(), 1);
    QTest::mouseClick(nav.openDialogs()[0]->findChild<MaterialButton*>("programViewAddResult"),
                      Qt::LeftButton);
    ASSERT_EQ(nav.openDialogs().size(), 2);
    auto* dialog = qobject_cast<AddResult*>(nav.openDialogs()[1]->content());
    ASSERT_TRUE(dialog);

    // The picker: search by the participation's id, Enter takes it.
    auto* field = dialog->findChild<SearchSelectFormField*>("searchSelectField");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    ASSERT_EQ(nav.openDialogs().size(), 3);
    QTest::keyClicks(QApplication::focusWidget(),
                     QStringLiteral("id: %1,").arg(QString::fromStdString(participationId)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return nav.openDialogs().size() == 2; }, 5000));
    ASSERT_TRUE(dialog->chosen());
    ASSERT_EQ(dialog->chosen()->id.toStdString(), participationId);

    // "B+" (third grade) and "2" (second rank), then Enter.
    auto* grade = dialog->findChild<QComboBox*>("addResultGrade");
    auto* rank = dialog->findChild<QComboBox*>("addResultRank");
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Home);
    QTest::keyClick(grade, Qt::Key_Down);
    QTest::keyClick(grade, Qt::Key_Down);
    rank->setFocus();
    QTest::keyClick(rank, Qt::Key_Home);
    QTest::keyClick(rank, Qt::Key_Down);
    ASSERT_EQ(grade->currentText(), "B+");
    ASSERT_EQ(rank->currentText(), "2");
    ASSERT_TRUE(waitUntil([&] { return dialog->connected(); }, 10000));
    QTest::keyClick(rank, Qt::Key_Return);
    auto* confirmation = dialog->findChild<QWidget*>("addResultConfirmation");
    ASSERT_TRUE(waitUntil([&] { return confirmation->isVisible(); }, 30000));
    // Who, with team and Morvane ID between, and the result now recorded.
    const QString confirmed = confirmation->accessibleName();
    EXPECT_TRUE(confirmed.startsWith("Updated Result of " +
                                     joinNameParts({QString::fromStdString(studentName)}) + " · "))
        << confirmed.toStdString();
    EXPECT_TRUE(confirmed.endsWith(" · " + joinNameParts({"B+, 2"}))) << confirmed.toStdString();

    // fest-server holds the result.
    const auto served = serverRecords(baseUrl + "participation/get.php", "id");
    const auto onServer = served.find(participationId);
    ASSERT_NE(onServer, served.end());
    EXPECT_EQ(onServer->second.at("grade"), "bplus");
    EXPECT_EQ(onServer->second.at("rank"), "2");

    // The box file holds it with the student's name, every server member kept in its place.
    const Dump dump = dumpBox(dataDir, "programListBox");
    ASSERT_TRUE(dump.ok);
    const auto stored = dump.records.find(participationId);
    ASSERT_NE(stored, dump.records.end());
    Json expected = onServer->second;
    expected["name"] = studentName;
    EXPECT_EQ(stored->second, expected);
}

}  // namespace

namespace {

// One desk's boxes: its own data folder, opened in this process, whose handles take the DB
// holder's place while the desk is in use (two desks take turns on the one event loop).
class Desk {
public:
    explicit Desk(const QString& dataDir) : store_(openFestStore(dataDir)) {
        for (boxstore::Box** slot : handleSlots()) handles_.push_back(*slot);
    }
    bool ok() const { return store_.store != nullptr; }
    void use() const {
        const auto s = handleSlots();
        for (std::size_t i = 0; i < s.size(); ++i) *s[i] = handles_[i];
    }

private:
    static std::vector<boxstore::Box**> handleSlots() {
        return {&DB::program,         &DB::students,          &DB::programList,
                &DB::campus,          &DB::rankPoint,         &DB::outbox,
                &DB::announcementLog, &DB::certificateLayout, &DB::certificateNumbers,
                &DB::history};
    }
    StartupResult store_;
    std::vector<boxstore::Box*> handles_;
};

// Downloads what the result entry reads, as the first screen does, and waits for the boxes.
bool downloadFest() {
    getPrograms();
    getStudents();
    bool participations = false;
    getParticipation([&participations] { participations = true; });
    return waitUntil(
        [&] {
            return participations && DB::program->count() > 0 && DB::students->count() > 0 &&
                   DB::programList->count() > 0;
        },
        60000);
}

// "ADD RESULT" of `program` driven from the keyboard: the participation picked by its id, the
// grade and rank at the given rows of their drop-downs, then Enter.
struct EntryDialog {
    Navigator& nav;
    AddResult* dialog = nullptr;

    EntryDialog(Navigator& n, const ProgramObj& program) : nav(n) {
        addResult(program);
        dialog = qobject_cast<AddResult*>(nav.openDialogs().back()->content());
    }
    void enter(const std::string& participationId, int gradeRow, int rankRow) {
        auto* field = dialog->findChild<SearchSelectFormField*>("searchSelectField");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Space);
        QTest::keyClicks(QApplication::focusWidget(),
                         QStringLiteral("id: %1,").arg(QString::fromStdString(participationId)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        waitUntil([&] { return nav.openDialogs().size() == 1; }, 5000);
        for (auto [name, row] :
             {std::pair{"addResultGrade", gradeRow}, {"addResultRank", rankRow}}) {
            auto* box = dialog->findChild<QComboBox*>(name);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Home);
            for (int i = 0; i < row; ++i) QTest::keyClick(box, Qt::Key_Down);
        }
        waitUntil([&] { return dialog->connected(); }, 10000);
        QTest::keyClick(dialog->findChild<QComboBox*>("addResultRank"), Qt::Key_Return);
    }
    Question* question() const {
        waitUntil([&] { return qobject_cast<Question*>(nav.topDialog()->content()) != nullptr; },
                  10000);
        return qobject_cast<Question*>(nav.topDialog()->content());
    }
    void close() {
        nav.openDialogs().back()->dismiss();
        waitUntil([&] { return nav.openDialogs().isEmpty(); }, 5000);
    }
};

// Two desks, one server. Desk B records a result; desk A, which has not downloaded since, is
// told before it overwrites it and keeps it. Then desk A replaces it while the server holds its
// reply back: it stops waiting, and the download that settles it shows the server stored it. Both
// desks' result histories tell what happened, desk B's with the change seen elsewhere.
TEST_F(ResultEntryEndToEnd, TwoDesksSeeEachOthersResultsAndKeepTheirHistory) {
    QWidget window;
    window.resize(1280, 800);
    Navigator nav(&window);
    window.show();
    const Desk a(tmp.filePath("desk-a"));
    const Desk b(tmp.filePath("desk-b"));
    ASSERT_TRUE(a.ok() && b.ok());
    a.use();
    ASSERT_TRUE(downloadFest());
    b.use();
    ASSERT_TRUE(downloadFest());

    // A participation without a result whose student has a name.
    std::string pid;
    QString name;
    std::optional<ProgramObj> program;
    DB::programList->forEach([&](const boxstore::Key& k, const boxstore::Value& v) {
        if (!pid.empty() || v.find("rank")->asText() != "0") return;
        const auto p = DB::program->get(boxstore::Key(v.find("programid")->asText()));
        const auto s = DB::students->get(boxstore::Key(v.find("studentid")->asText()));
        if (!p || !s) return;
        pid = k.asText();
        name = toQString(s->find("name")->asText());
        program = ProgramObj(*p);
    });
    ASSERT_TRUE(program);

    // Desk B: A+ (first grade), 3 (third rank).
    {
        EntryDialog entry(nav, *program);
        entry.enter(pid, 0, 2);
        ASSERT_TRUE(waitUntil([&] { return entry.dialog->confirmed(); }, 30000));
        entry.close();
    }
    // Desk A still shows no result for the participant, and enters B (fourth grade), no rank.
    a.use();
    {
        EntryDialog entry(nav, *program);
        entry.enter(pid, 3, 3);
        Question* q = entry.question();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->text(), QStringLiteral("Another desk changed %1's result to A+, 3 (this desk "
                                            "showed no grade, no rank). Replace it with B, no "
                                            "rank?")
                                 .arg(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // keep it
        ASSERT_TRUE(waitUntil([&] { return !entry.dialog->asking(); }, 5000));
        EXPECT_EQ(dumpBox(tmp.filePath("desk-a"), "programListBox").records[pid].at("rank"), "3")
            << "desk A's box follows the server";
        EXPECT_EQ(serverRecords(baseUrl + "participation/get.php", "id")[pid].at("grade"), "aplus");
        entry.close();
    }

    // The server holds its answers back 8 s; desk A replaces the result and stops waiting.
    post(baseUrl + "__control",
         R"({"add":[{"path":"participation/update.php","delayMs":8000,"times":1}]})",
         "application/json");
    {
        EntryDialog entry(nav, *program);
        entry.enter(pid, 3, 3);
        Question* q = entry.question();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->text(), name + " has A+, 3. Replace with B, no rank?");
        QTest::qWait(QGuiApplication::styleHints()->keyboardInputInterval() + 50);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto* stop = entry.dialog->findChild<QPushButton*>("addResultStopWaiting");
        ASSERT_TRUE(waitUntil([&] { return stop->isVisible(); }, 10000));
        QTest::mouseClick(stop, Qt::LeftButton);
        auto* settled = entry.dialog->findChild<QLabel*>("addResultSettled");
        ASSERT_TRUE(waitUntil([&] { return settled->isVisible(); }, 10000));
        EXPECT_EQ(settled->text(), "The server has stored B, no rank for " + name);
        // The late answer still comes and is kept.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto kept = allHistory(*DB::history);
                return !kept.empty() && kept.back().answeredAt && kept.back().reason.isEmpty();
            },
            15000));
        entry.close();
    }
    EXPECT_EQ(serverRecords(baseUrl + "participation/get.php", "id")[pid].at("grade"), "b");

    // Desk A's history, read from outside: the one result it sent, stored.
    const Dump historyA = dumpBox(tmp.filePath("desk-a"), "resultHistoryBox");
    ASSERT_TRUE(historyA.ok);
    ASSERT_EQ(historyA.records.size(), 1u);
    const Json& sentA = historyA.records.begin()->second;
    EXPECT_EQ(sentA.at("participationid"), pid);
    EXPECT_EQ(sentA.at("before"), "aplus,3");
    EXPECT_EQ(sentA.at("sent"), "b,0");
    EXPECT_EQ(sentA.at("answer"), "stored");

    // Desk B downloads again: its history shows its result changed elsewhere.
    b.use();
    bool downloaded = false;
    getParticipation([&downloaded] { downloaded = true; });
    ASSERT_TRUE(waitUntil([&] { return downloaded; }, 30000));
    const Dump historyB = dumpBox(tmp.filePath("desk-b"), "resultHistoryBox");
    ASSERT_EQ(historyB.records.size(), 1u);
    const Json& sentB = historyB.records.begin()->second;
    EXPECT_EQ(sentB.at("before"), "nograde,0");
    EXPECT_EQ(sentB.at("sent"), "aplus,3");
    EXPECT_EQ(sentB.at("answer"), "stored");
    ASSERT_EQ(sentB.at("later").size(), 1u);
    EXPECT_EQ(sentB.at("later")[0].at("value"), "b,0");
    a.use();
}

}  // namespace
