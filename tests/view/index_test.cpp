// The first screen, the dashboard and the root window against a loopback fest server that
// answers every request with 404.

#include "view/index.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "api/download_status.h"
#include "components/common/controls.h"
#include "components/common/nav_menu.h"
#include "components/common/navigation.h"
#include "components/common/snack.h"
#include "fake_fest_server.h"
#include "functions/settings.h"
#include "functions/startup.h"
#include "view/home/home.h"
#include "view/my_app.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    return done();
}

class Shell : public testing::Test {
protected:
    QTemporaryDir dir;
    FakeFestServer server;
    StartupResult store = openFestStore(dir.filePath("store"));

    void SetUp() override {
        ASSERT_TRUE(store.store) << store.error.toStdString();
        setAppSettings({QUrl(server.baseUrl()), QStringLiteral("0123456789abcdef0123456789abcdef"),
                        QUrl(server.baseUrl())});
    }
};

const QStringList kDownloadPaths = {
    "/oldApi/api/getProgramData.php?api=0123456789abcdef0123456789abcdef",
    "/oldApi/api/getStudentsData.php?api=0123456789abcdef0123456789abcdef",
    "/oldApi/api/getCampusData.php?api=0123456789abcdef0123456789abcdef",
    "/participation/get.php",
};

}  // namespace

TEST_F(Shell, InitFunctionsRunsTheFourDownloadsInOrderThroughFailures) {
    bool done = false;
    initFunctions([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(server.paths(), kDownloadPaths);
}

TEST_F(Shell, MyAppShowsIndexAtOnceAndReportsEachFailedDownloadInTurn) {
    MyApp app;
    std::vector<std::pair<QString, QColor>> bars;
    QObject::connect(&app.navigator().snacks(), &SnackQueue::shown,
                     [&](const QString& m, const QColor& c) { bars.emplace_back(m, c); });
    app.show();
    EXPECT_EQ(app.windowTitle(), "Zelvari Software");
    // Assistive technology meets a window (a frame), not a filler.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&app);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Zelvari Software");
    EXPECT_EQ(app.navigator().currentKind(), PageKind::Index);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(app.width(), avail.width());
    EXPECT_LE(app.height(), avail.height());

    // Index holds the dashboard, with "Dashboard" highlighted.
    QWidget* page = app.navigator().currentPage();
    ASSERT_TRUE(page->findChild<Home*>());
    EXPECT_TRUE(page->findChild<NavEntry*>("navEntry_home")->isSelected());
    EXPECT_FALSE(page->findChild<NavEntry*>("navEntry_cloud")->isSelected());

    // A failure bar stays until it is read: here each is clicked away as it shows.
    ASSERT_TRUE(waitUntil([&] {
        if (SnackBar* bar = app.navigator().snacks().current(); bar && bar->closesOnClick())
            QTest::mouseClick(bar, Qt::LeftButton);
        return bars.size() == 4;
    }));
    EXPECT_EQ(server.paths(), kDownloadPaths);
    // Each bar names its data and the status the server answered.
    const QStringList expected = {"programs", "students", "teams", "participations"};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].first,
                  QStringLiteral("Failed to get the %1: the server answered with HTTP status 404")
                      .arg(expected[qsizetype(i)]));
        EXPECT_EQ(bars[i].second, QColor(0xC6, 0x28, 0x28));
    }

    // "Dashboard" replaces Index by a dashboard without downloading again.
    QTest::mouseClick(page->findChild<NavEntry*>("navEntry_home"), Qt::LeftButton);
    EXPECT_EQ(app.navigator().currentKind(), PageKind::Home);
    QTest::qWait(100);
    EXPECT_EQ(server.paths().size(), 4);

    // The title starts a new Index: four more downloads.
    QTest::mouseClick(app.navigator().currentPage()->findChild<QPushButton*>("navTitle"),
                      Qt::LeftButton);
    EXPECT_EQ(app.navigator().currentKind(), PageKind::Index);
    ASSERT_TRUE(waitUntil([&] { return server.paths().size() == 8; }));
    EXPECT_EQ(server.paths().mid(4), kDownloadPaths);
}

// What a later start with the same data folder asks of the running window.
TEST_F(Shell, BringForwardShowsAMinimisedWindowAndActivatesIt) {
    MyApp app;
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    app.showMinimized();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_TRUE(app.isMinimized());

    app.bringForward();
    EXPECT_FALSE(app.isMinimized());
    EXPECT_TRUE(app.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&app));
    // The window's first screen downloads everything; those downloads end here.
    ASSERT_TRUE(waitUntil([&] {
        return server.paths().size() == 4 && !DownloadStatus::instance().participationRunning();
    }));
}

TEST_F(Shell, SyncParticipationDownloadsTheParticipations) {
    Home home;
    home.show();
    auto* button = home.findChild<FxIconLargeButton*>("syncParticipation");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Sync Participation");
    EXPECT_EQ(button->iconName(), "sync");
    EXPECT_EQ(button->color(), QColor(0xC2, 0x43, 0x32));
    EXPECT_TRUE(button->isEnabled());
    // A second press while the first download runs starts none; one after it has returned does.
    // (A download of an earlier test may still be finishing.)
    ASSERT_TRUE(waitUntil([&] { return !DownloadStatus::instance().participationRunning(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !DownloadStatus::instance().participationRunning(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return server.paths().size() == 2; }));
    EXPECT_EQ(server.paths(), QStringList({"/participation/get.php", "/participation/get.php"}));
}

// The menu from the keyboard: Ctrl+digit opens an entry's page, Tab runs from the page's controls
// into the menu, Up and Down move along it, Enter and Space open an entry. Each page opens with
// its search field focused, so typing searches at once.
TEST_F(Shell, TheMenuWorksFromTheKeyboardAndEachPageKeepsItsFirstFocus) {
    MyApp app;
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
    ASSERT_TRUE(waitUntil([&] {
        if (SnackBar* bar = app.navigator().snacks().current(); bar && bar->closesOnClick())
            QTest::mouseClick(bar, Qt::LeftButton);
        return server.paths().size() == 4 && !DownloadStatus::instance().participationRunning() &&
               !app.navigator().snacks().current();
    }));
    Navigator& nav = app.navigator();
    const auto focus = [] { return QApplication::focusWidget(); };
    const auto focusName = [&] { return focus() ? focus()->objectName() : QString(); };

    QTest::keyClick(focus() ? focus() : &app, Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(nav.currentKind(), PageKind::Programs);
    EXPECT_EQ(focusName(), "programsSearch");

    // Forward from the search: the page's controls, then the title and the entries.
    QStringList reached;
    for (int i = 0; i < 40 && focusName() != "navTitle"; ++i) {
        QTest::keyClick(focus(), Qt::Key_Tab);
        reached << focusName();
    }
    ASSERT_EQ(focusName(), "navTitle") << reached.join(' ').toStdString();
    QTest::keyClick(focus(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), "navEntry_home");
    for (int i = 0; i < 5; ++i) QTest::keyClick(focus(), Qt::Key_Down);
    QTest::keyClick(focus(), Qt::Key_Up);
    ASSERT_EQ(focusName(), "navEntry_results");
    EXPECT_EQ(nav.currentKind(), PageKind::Programs);  // moving opens nothing
    QTest::keyClick(focus(), Qt::Key_Return);
    ASSERT_EQ(nav.currentKind(), PageKind::Results);
    EXPECT_EQ(focusName(), "resultsSearch");

    // Back from Results' search into the menu, then up as far as it goes.
    for (int i = 0; i < 40 && !qobject_cast<NavEntry*>(focus()); ++i)
        QTest::keyClick(focus(), Qt::Key_Backtab);
    ASSERT_TRUE(qobject_cast<NavEntry*>(focus())) << focusName().toStdString();
    for (int i = 0; i < 10; ++i) QTest::keyClick(focus(), Qt::Key_Up);
    EXPECT_EQ(focusName(), "navEntry_home");  // the top entry stays the last one up
    QTest::keyClick(focus(), Qt::Key_Down);
    QTest::keyClick(focus(), Qt::Key_Space);
    ASSERT_EQ(nav.currentKind(), PageKind::Programs);
    EXPECT_EQ(focusName(), "programsSearch");

    // An open dialog keeps the keyboard: the shortcuts change no page under it.
    auto* label = new QLabel(QStringLiteral("A dialog"));
    label->setFocusPolicy(Qt::StrongFocus);
    DialogOverlay* dialog = nav.showDialog(label);
    ASSERT_TRUE(dialog->isAncestorOf(focus()));
    QTest::keyClick(focus(), Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(nav.currentKind(), PageKind::Programs);
    dialog->dismiss();
    QTest::qWait(50);

    // Every entry names its shortcut where a pointer or a screen reader finds it.
    const auto rows = nav.currentPage()->findChildren<NavEntry*>();
    ASSERT_EQ(rows.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const QString keys = QStringLiteral("Ctrl+%1").arg(i + 1);
        EXPECT_TRUE(rows[i]->toolTip().contains(keys)) << rows[i]->toolTip().toStdString();
        EXPECT_TRUE(rows[i]->accessibleDescription().contains(keys));
    }
    QTest::keyClick(focus(), Qt::Key_8, Qt::ControlModifier);
    EXPECT_EQ(nav.currentKind(), PageKind::Settings);
}
