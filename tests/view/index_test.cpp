// The first screen, the dashboard and the root window against a loopback fest server that
// answers every request with 404.

#include "view/index.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDeadlineTimer>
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
