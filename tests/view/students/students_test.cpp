// The Students screen through its widgets: opened from the menu, search on names in any letter
// case and in box order, the empty state with "Fetch Programs", one rebuild per box change, and
// opening a student by a click or from the keyboard.

#include "view/students/students.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>

#include "components/common/theme.h"
#include "components/common/view_item.h"
#include "fake_fest_server.h"
#include "fest_fixture.h"
#include "functions/settings.h"
#include "numbered.h"
#include "view/my_app.h"
#include "view/students/single_view.h"

namespace {

using namespace fixture;

bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    return done();
}

class StudentsScreen : public FestWindow {
protected:
    // The screen as the menu entry "Students" opens it.
    Students* open() {
        registerPages(*nav);
        EXPECT_TRUE(nav->openMenuKey(QStringLiteral("students")));
        auto* page = qobject_cast<Students*>(nav->currentPage());
        if (page) QTest::qWait(0);
        return page;
    }
    static QStringList shown(const Students& screen) {
        QStringList names;
        const auto* model = screen.model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row).data().toString();
        return names;
    }
    static QLineEdit* search(const Students& s) { return s.findChild<QLineEdit*>("studentSearch"); }
    static QListView* list(const Students& s) { return s.findChild<QListView*>("studentList"); }
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

TEST_F(StudentsScreen, SearchMatchesNamesInAnyLetterCaseInBoxOrder) {
    putStudent("1", "Anand");
    putStudent("2", "Ravi", "junior", "an");  // "an" only in the team: not found by name
    putStudent("10", "JOAN");
    putStudent("3", "Sanjay");
    putStudent("4", "Bob");
    Students* screen = open();
    ASSERT_TRUE(screen);
    // Box order: text keys by character codes, so "10" before "2".
    const QStringList all{"Anand", "JOAN", "Ravi", "Sanjay", "Bob"};
    EXPECT_EQ(shown(*screen), all);
    EXPECT_TRUE(list(*screen)->isVisible());
    EXPECT_TRUE(list(*screen)->verticalScrollBar()->isVisible());  // even when all rows fit
    EXPECT_EQ(search(*screen)->placeholderText(), "Search Student");

    QTest::keyClicks(search(*screen), "AN");
    EXPECT_EQ(shown(*screen), QStringList({"Anand", "JOAN", "Sanjay"}));
    QTest::keyClicks(search(*screen), "a");
    EXPECT_EQ(shown(*screen), QStringList({"Anand"}));
    QTest::keyClicks(search(*screen), "x");
    EXPECT_TRUE(shown(*screen).isEmpty());
    EXPECT_TRUE(list(*screen)->isVisible());  // no match is not an empty box

    search(*screen)->selectAll();
    QTest::keyClick(search(*screen), Qt::Key_Backspace);
    EXPECT_EQ(shown(*screen), all);
}

TEST_F(StudentsScreen, AnEmptyBoxOffersFetchProgramsUntilStudentsArrive) {
    FakeFestServer server;
    setAppSettings({QUrl(server.baseUrl()), QStringLiteral("0123456789abcdef0123456789abcdef"),
                    QUrl(server.baseUrl())});
    Students* screen = open();
    ASSERT_TRUE(screen);
    auto* none = screen->findChild<QLabel*>("noStudentFound");
    auto* fetch = screen->findChild<QAbstractButton*>("fetchPrograms");
    ASSERT_TRUE(none && fetch);
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->text(), "No Student Found");
    EXPECT_EQ(fetch->text(), "Fetch Programs");
    EXPECT_FALSE(list(*screen)->isVisible());

    std::vector<std::pair<QString, QColor>> bars;
    QObject::connect(&nav->snacks(), &SnackQueue::shown,
                     [&](const QString& m, const QColor& c) { bars.emplace_back(m, c); });
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !server.paths().isEmpty(); }));
    EXPECT_TRUE(server.paths().first().startsWith("/oldApi/api/getProgramData.php"));
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.front().first, "Fetching Programs...");
    EXPECT_EQ(bars.front().second, theme::progress);
    EXPECT_TRUE(none->isVisible());  // fetching programs brings no students

    putStudent("1", "Anand");
    ASSERT_TRUE(waitUntil([&] { return list(*screen)->isVisible(); }));
    EXPECT_FALSE(none->isVisible());
    EXPECT_EQ(shown(*screen), QStringList({"Anand"}));
}

TEST_F(StudentsScreen, RebuildsOncePerBoxChangeAndKeepsTheSearch) {
    putStudent("1", "Anand");
    putStudent("2", "Ravi");
    Students* screen = open();
    ASSERT_TRUE(screen);
    QSignalSpy resets(screen->model(), &QAbstractItemModel::modelReset);
    putStudent("3", "Joan");
    putStudent("4", "Sanjay");
    DB::students->remove("2");
    QTest::qWait(0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(shown(*screen), QStringList({"Anand", "Joan", "Sanjay"}));

    QTest::keyClicks(search(*screen), "an");
    EXPECT_EQ(shown(*screen), QStringList({"Anand", "Joan", "Sanjay"}));
    QTest::keyClicks(search(*screen), "j");
    EXPECT_EQ(shown(*screen), QStringList({"Sanjay"}));
    // The search text stays; the rows are its matches among the new records, in box order.
    putStudent("5", "Bob");
    putStudent("0", "Sanjana");
    QTest::qWait(0);
    EXPECT_EQ(shown(*screen), QStringList({"Sanjana", "Sanjay"}));
    EXPECT_EQ(search(*screen)->text(), "anj");
}

TEST_F(StudentsScreen, ARowOpensTheStudentByClickOrFromTheKeyboard) {
    putProgram("p1", "Elocution");
    putStudent("1", "Anand", "senior", "c7");
    putStudent("2", "Ravi");
    putStudent("3", "Sanjay");
    putParticipation("1", "1", "p1", "2");
    Students* screen = open();
    ASSERT_TRUE(screen);
    QListView* rows = list(*screen);

    // Keyboard only: Tab from the search field reaches the list; Down, Enter opens the second
    // student; Escape closes it and gives the focus back to the list.
    search(*screen)->setFocus();
    QTest::keyClick(search(*screen), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), rows);
    EXPECT_EQ(rows->currentIndex().row(), 0);
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_EQ(nav->openDialogs().size(), 1);
    EXPECT_EQ(qobject_cast<ViewItem*>(nav->openDialogs().last()->content())->title(), "Ravi");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(nav->openDialogs().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), rows);

    const QRect first = rows->visualRect(screen->model()->index(0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(nav->openDialogs().size(), 1);
    auto* item = qobject_cast<ViewItem*>(nav->openDialogs().last()->content());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), "Anand");
    auto* view = qobject_cast<SingleStudentView*>(item->body());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->student().id, "1");
    EXPECT_EQ(view->findChild<QLabel*>("studentProgramName")->text(), "Elocution · no grade, 2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(nav->openDialogs().isEmpty());
}

namespace {

// `count` students "s0" ... named "<name> 0" ..., with the Morvane ID `morvaneId`.
std::vector<std::pair<boxstore::Key, boxstore::Value>> students(int count, const char* name,
                                                                const char* morvaneId = "") {
    std::vector<std::pair<boxstore::Key, boxstore::Value>> out;
    for (int i = 0; i < count; ++i) {
        const std::string id = numbered("s", i);
        const std::string named = std::string(name) + numbered(" ", i);
        out.emplace_back(
            id, record({{"id", id.c_str()}, {"name", named.c_str()}, {"morvaneId", morvaneId}}));
    }
    return out;
}

std::vector<StudentObj> studentObjs(int count, const char* name) {
    std::vector<StudentObj> out;
    for (const auto& [key, value] : students(count, name)) out.emplace_back(value);
    return out;
}

// A long list refilled while a search is typed is shown once its texts are folded, from the event
// loop, keeping the search, the current student and the scroll; a search typed meanwhile shows it
// at once; a list superseded before it was shown is never shown.
TEST_F(StudentsScreen, ALongRefillWhileSearchingShowsItsMatchesOnceFolded) {
    const int count = int(StudentListModel::kShownAtOnce) + 1000;
    DB::students->putAll(students(count, "Anu"));
    Students* screen = open();
    ASSERT_TRUE(screen);
    QTest::keyClicks(search(*screen), "anu 12");
    ASSERT_EQ(shown(*screen).size(), 1 + 10 + 100);  // 12, 120 ... 129, 1200 ... 1299
    QListView* rows = list(*screen);
    rows->setCurrentIndex(screen->model()->index(80));
    rows->scrollTo(rows->currentIndex(), QAbstractItemView::PositionAtTop);
    const QString current = rows->currentIndex().data().toString();
    const int scroll = rows->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);

    // Every text new (a Morvane ID for all): no fold to reuse.
    QSignalSpy resets(screen->model(), &QAbstractItemModel::modelReset);
    DB::students->putAll(students(count, "Anu", "M7"));
    ASSERT_TRUE(waitUntil([&] { return resets.count() > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(shown(*screen).size(), 111);
    EXPECT_EQ(search(*screen)->text(), "anu 12");
    EXPECT_EQ(rows->currentIndex().data().toString(), current);
    EXPECT_EQ(rows->verticalScrollBar()->value(), scroll);
    QTest::keyClicks(search(*screen), "7");
    EXPECT_EQ(shown(*screen), QStringList({"Anu 127"}) << "Anu 1270"
                                                       << "Anu 1271"
                                                       << "Anu 1272"
                                                       << "Anu 1273"
                                                       << "Anu 1274"
                                                       << "Anu 1275"
                                                       << "Anu 1276"
                                                       << "Anu 1277"
                                                       << "Anu 1278"
                                                       << "Anu 1279");

    StudentListModel model;
    model.setSearch("x");
    int shownCalls = 0;
    model.setStudents(studentObjs(count, "Chitra"), {}, [&] { ++shownCalls; });
    model.setSearch("chitra 599");
    EXPECT_EQ(model.rowCount(), 1 + 10);
    EXPECT_EQ(model.index(0).data().toString(), "Chitra 599");
    EXPECT_EQ(shownCalls, 1);

    // A list still being folded when the next one comes is never shown after it. (On a busy
    // machine the first may finish folding before the second arrives; it is then shown at once.)
    QStringList shownLists;
    model.setStudents(studentObjs(count, "Dev"), {}, [&] { shownLists << "Dev"; });
    model.setStudents(studentObjs(count, "Esha"), {}, [&] { shownLists << "Esha"; });
    ASSERT_TRUE(waitUntil([&] { return shownLists.contains("Esha"); }));
    QTest::qWait(50);
    EXPECT_EQ(shownLists.count("Esha"), 1);
    EXPECT_EQ(shownLists.last(), "Esha");
    EXPECT_EQ(shownCalls, 1);
    EXPECT_EQ(model.rowCount(), 0);  // "chitra 599" among the Eshas
    model.setSearch("esha 5999");
    EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
