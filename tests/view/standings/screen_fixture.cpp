/*
 * Gives each screen test a temporary fest store, a local test server and a window with its
 * navigator, and offers helpers that act as the user would. SetUp builds these in order and
 * TearDown takes them apart from the window down. Tests fill the boxes through put or
 * putSmallFest, drive the page, and read the bars that the navigator's snack queue reported. The
 * input helpers end in settle, so that queued work has run before a test looks at the result.
 */
#include "screen_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

#include "functions/settings.h"
#include "models/db.h"

void ScreenTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    store = openFestStore(dir.filePath(QStringLiteral("store")));
    ASSERT_TRUE(store.store) << store.error.toStdString();
    // The default reply to any request; a test that needs other data sets its own answer before it
    // triggers the request.
    server.setAnswer([](const ReceivedRequest&, int) {
        return CraftedReply{httpResponse(200, "application/json", R"({"status":"success"})")};
    });
    setAppSettings({server.url(), kTestApiKey, server.url()});
    window = std::make_unique<QWidget>();
    window->resize(1280, 760);
    nav = new Navigator(window.get());
    // Bars are kept in the order shown, so a test can clear the vector and then find the next bar
    // at index 0.
    QObject::connect(&nav->snacks(), &SnackQueue::shown,
                     [this](const QString& text, const QColor& color) {
                         bars.push_back({text, color});
                     });
    window->show();
}

void ScreenTest::TearDown() {
    // The window goes first: its widgets may still read the boxes, so the pointers are nulled and
    // the store released only after it.
    window.reset();
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = nullptr;
    store.store.reset();
}

void ScreenTest::putSmallFest() {
    put(*DB::campus, "C1", {{"id", "1"}, {"campusId", "C1"}, {"name", "Alpha"}});
    put(*DB::campus, "C2", {{"id", "2"}, {"campusId", "C2"}, {"name", "Beta"}});
    put(*DB::campus, "C3", {{"id", "3"}, {"campusId", "C3"}, {"name", "Gamma"}});
    put(*DB::students, "S1",
        {{"id", "S1"},
         {"name", "Anu"},
         {"team", "C1"},
         {"morvaneId", "M1"},
         {"section", "junior"}});
    put(*DB::students, "S2",
        {{"id", "S2"},
         {"name", "Bala"},
         {"team", "C1"},
         {"morvaneId", "M2"},
         {"section", "minor"}});
    put(*DB::students, "S3",
        {{"id", "S3"},
         {"name", "Chitra"},
         {"team", "C2"},
         {"morvaneId", "M3"},
         {"section", "junior"}});
    const auto program = [](const char* id, const char* name, const char* section, const char* type,
                            const char* announced) {
        put(*DB::program, id,
            {{"id", id},
             {"name", name},
             {"section", section},
             {"type", type},
             {"resultDeclared", "1"},
             {"resultAnnounced", announced}});
    };
    program("J1", "Elocution", "junior", "s", "1");
    program("J2", "Group song", "junior", "g", "1");
    program("S1", "Essay", "senior", "s", "1");
    // The only program here that is not announced; its entry 4 has a rank and a grade all the
    // same, so a total that includes it is noticeable.
    program("U1", "Poem", "junior", "s", "0");
    const auto entry = [](const char* id, const char* programId, const char* studentId,
                          const char* campusId, const char* rank, const char* grade) {
        put(*DB::programList, id,
            {{"id", id},
             {"programid", programId},
             {"studentid", studentId},
             {"campusId", campusId},
             {"rank", rank},
             {"grade", grade}});
    };
    entry("1", "J1", "S1", "C1", "1", "aplus");
    entry("2", "S1", "S1", "C1", "2", "a");
    entry("3", "J1", "S3", "C2", "2", "a");
    entry("4", "U1", "S3", "C2", "1", "aplus");
    entry("5", "J2", "S3", "C2", "1", "aplus");
    // Rank 0 stands for no place, yet "0-nograde-ind" below holds 99 points, so counting this
    // entry by mistake would show up plainly.
    entry("6", "J1", "S2", "C1", "0", "nograde");
    // Keys join rank, grade and a suffix for the program's type: entry 1, rank 1 with aplus in the
    // "s" program J1, fits "1-aplus-ind" (40), while entry 5 in the "g" program J2 fits
    // "1-aplus-grp" (25).
    DB::rankPoint->put("1-aplus-ind", "40");
    DB::rankPoint->put("2-a-ind", "30");
    DB::rankPoint->put("1-aplus-grp", "25");
    DB::rankPoint->put("0-nograde-ind", "99");
}

// Only the settings change; the server object keeps running, but requests sent to these addresses
// no longer reach it.
void ScreenTest::takeServerDown() {
    setAppSettings({closedPortUrl(), kTestApiKey, closedPortUrl()});
}

void ScreenTest::put(boxstore::Box& box, const char* key, const Fields& fields) {
    boxstore::Value::Map map;
    for (const auto& [name, value] : fields) map.emplace_back(name, value);
    box.put(boxstore::Key(key), boxstore::Value::map(std::move(map)));
}

void ScreenTest::settle() {
    // Handling one event can post another, so a single pass may leave work behind. This does not
    // wait for timers that are still to fire; waitFor does.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

bool ScreenTest::waitFor(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}

// Looks at the top dialog alone: null when none is open or when its content is something other
// than a Question.
Question* ScreenTest::question() const {
    DialogOverlay* top = nav->topDialog();
    return top ? qobject_cast<Question*>(top->content()) : nullptr;
}

// Return says yes and Escape says no, sent to the focused widget as a real key press would be. A
// failed ASSERT here leaves only this helper, not the calling test.
void ScreenTest::answer(bool yes) {
    Question* q = question();
    ASSERT_TRUE(q);
    // Past the interval within which a key press counts as the double of the one that asked.
    QTest::qWait(QGuiApplication::styleHints()->keyboardInputInterval() + 50);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : q, yes ? Qt::Key_Return : Qt::Key_Escape);
    settle();
    EXPECT_FALSE(question());
}

void ScreenTest::pressUndo() {
    SnackBar* bar = offer();
    ASSERT_TRUE(bar && bar->action() && bar->action()->isVisible());
    QTest::mouseClick(bar->action(), Qt::LeftButton);
    settle();
}

// Sends the event straight to the viewport, where item views receive pointer events; the real
// pointer does not move.
void ScreenTest::leave(QAbstractItemView* list) {
    QEvent left(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &left);
    settle();
}
