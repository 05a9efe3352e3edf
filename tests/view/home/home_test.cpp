// The dashboard's status panel through its widgets, over boxes in a temporary store and a
// loopback server that answers every request with 404; the notices of held replies; and the
// panel's texts.

#include "view/home/home.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "../fake_fest_server.h"
#include "api/download_status.h"
#include "api/outbox.h"
#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/notice.h"
#include "components/common/theme.h"
#include "functions/settings.h"
#include "functions/startup.h"
#include "functions/store_recovery.h"
#include "models/db.h"
#include "view/home/dashboard_status.h"

namespace {

using boxstore::Value;
using namespace std::chrono_literals;

Value program(const char* id, const char* announced) {
    return Value::map({{"id", id}, {"name", "P"}, {"resultAnnounced", announced}});
}
Value participation(const char* id, const char* rank) {
    return Value::map({{"id", id}, {"programid", "1"}, {"rank", rank}});
}
Value pendingEntry(const char* id, const char* flag, qint64 time) {
    return Value::map(
        {{"programid", id}, {"flag", flag}, {"value", "1"}, {"time", Value::integer(time)}});
}

class Dashboard : public testing::Test {
protected:
    // The dashboard as the window shows it: a 1000 x 700 window, the page set by the navigation
    // service.
    struct ShownHome {
        QWidget window;
        Navigator nav{&window};
        Home* home = new Home;
        ShownHome() {
            window.resize(1000, 700);
            nav.replacePage(home);
            window.show();
        }
    };

    QTemporaryDir dir;
    FakeFestServer server;
    StartupResult store = openFestStore(dir.filePath("store"));
    std::unique_ptr<Outbox> outbox;

    void SetUp() override {
        ASSERT_TRUE(store.store) << store.error.toStdString();
        setAppSettings({QUrl(server.baseUrl()), QStringLiteral("0123456789abcdef0123456789abcdef"),
                        QUrl(server.baseUrl())});
        DB::program->putAll(
            {{"1", program("1", "1")}, {"2", program("2", "0")}, {"3", program("3", "0")}});
        DB::programList->putAll({{"10", participation("10", "1")},
                                 {"11", participation("11", "0")},
                                 {"12", participation("12", "2")}});
        DB::outbox->put("2|resultAnnounced", pendingEntry("2", "resultAnnounced", 1000));
        DB::outbox->put("3|resultDeclared", pendingEntry("3", "resultDeclared", 2000));
        outbox = std::make_unique<Outbox>(1h);
    }
    void TearDown() override {
        outbox.reset();
        // Let a probe the outbox started at construction finish before the server goes.
        QTest::qWait(50);
    }

    static QString textOf(const QWidget& home, const char* name) {
        const auto* label = home.findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
};

TEST_F(Dashboard, ThePanelCountsRecordsResultsAnnouncementsAndPendingChanges) {
    Home home;
    home.show();
    EXPECT_EQ(textOf(home, "statusProgramsCount"), "3 records");
    // The fixture's records came before this run.
    EXPECT_EQ(textOf(home, "statusPrograms"), "not downloaded since this start");
    EXPECT_EQ(textOf(home, "statusParticipationsCount"), "3 records");
    EXPECT_EQ(textOf(home, "statusTeamsCount"), "0 records");
    EXPECT_EQ(textOf(home, "statusResults"), "Results recorded: 2");
    EXPECT_EQ(textOf(home, "statusAnnounced"), "Announced programs: 1");
    EXPECT_EQ(textOf(home, "statusPending"), "2 changes not yet on the server");
    // Screen readers read the panel's lines by their accessible names.
    EXPECT_EQ(home.findChild<QLabel*>("statusPending")->accessibleName(),
              "2 changes not yet on the server");

    // A result recorded elsewhere shows after the event loop has turned.
    DB::programList->put("13", participation("13", "3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(home, "statusResults").endsWith("3"); }));
    EXPECT_EQ(textOf(home, "statusParticipationsCount"), "4 records");
    // A participation without a rank is a record but no result.
    DB::programList->put("15", Value::map({{"id", "15"}, {"programid", "1"}}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return textOf(home, "statusParticipationsCount") == "5 records"; }));
    EXPECT_EQ(textOf(home, "statusResults"), "Results recorded: 3");
    // Records no screen can read are not counted: a numeric id, a rank that is a number.
    DB::program->put("7", Value::map({{"id", Value::integer(7)}, {"name", "P"}}));
    DB::programList->put(
        "14", Value::map({{"id", "14"}, {"programid", "1"}, {"rank", Value::integer(1)}}));
    QTest::qWait(20);
    EXPECT_EQ(textOf(home, "statusProgramsCount"), "3 records");
    EXPECT_EQ(textOf(home, "statusParticipationsCount"), "5 records");
    EXPECT_EQ(textOf(home, "statusResults"), "Results recorded: 3");

    // "Send now" sends both pending changes in the order made; the server refuses (404), so both
    // stay and the button is ready again.
    auto* sendNow = home.findChild<QPushButton*>("sendNow");
    ASSERT_TRUE(sendNow);
    EXPECT_EQ(sendNow->text(), "Send now");
    EXPECT_TRUE(sendNow->isEnabled());
    EXPECT_TRUE(sendNow->focusPolicy() & Qt::TabFocus);
    sendNow->setFocus();
    QTest::keyClick(sendNow, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.paths().size() >= 2 && !outbox->sending(); }));
    EXPECT_EQ(server.paths().filter("/programs/"),
              QStringList({"/programs/syncAnnounced.php", "/programs/syncResult.php"}));
    EXPECT_EQ(textOf(home, "statusPending"), "2 changes not yet on the server");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sendNow->isEnabled(); }));

    DB::outbox->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sendNow->isEnabled(); }));
    EXPECT_EQ(textOf(home, "statusPending"), "Every change is on the server");
}

TEST_F(Dashboard, SyncParticipationStartsNoSecondDownloadWhileOneRuns) {
    Home home;
    home.show();
    auto* button = home.findChild<FxIconLargeButton*>("syncParticipation");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(DownloadStatus::instance().participationRunning());
    QTest::mouseClick(button, Qt::LeftButton);  // before the first download has returned
    // The panel's redraw is due before the reply can arrive.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return textOf(home, "statusParticipations") == QString::fromUtf8("downloading…"); }));
    ASSERT_TRUE(QTest::qWaitFor([] { return !DownloadStatus::instance().participationRunning(); }));
    EXPECT_EQ(server.paths().filter("participation"), QStringList{"/participation/get.php"});
    // A failed download leaves the line as it was.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return textOf(home, "statusParticipations") ==
               QLatin1String("not downloaded since this start");
    }));
}

// At the smallest window the application supports, every line of the panel is whole on one
// line, and the pending line keeps its colour however often the style is applied again.
TEST_F(Dashboard, LinesStayWholeOnOneLineAndThePendingLineKeepsItsColour) {
    ShownHome shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    Home* home = shown.home;
    DownloadStatus& downloads = DownloadStatus::instance();
    for (FestData d :
         {FestData::Programs, FestData::Students, FestData::Teams, FestData::Participations})
        downloads.noteRefilled(d);
    downloads.noteParticipationStarted();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return textOf(*home, "statusParticipations").endsWith("downloading again…"); }));
    QTest::qWait(20);
    auto* panel = home->findChild<QWidget*>("homeStatus");
    for (auto* label : panel->findChildren<QLabel*>()) {
        if (label->objectName() == "statusReapplied" || label->text().isEmpty()) continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_FALSE(label->wordWrap());
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_TRUE(panel->rect().contains(label->geometry()));
    }
    EXPECT_TRUE(home->rect().contains(panel->geometry()));
    downloads.noteParticipationFinished();

    auto* pending = home->findChild<QLabel*>("statusPending");
    const struct {
        const char* what;
        std::function<void()> change;
        QColor colour;
    } states[] = {
        {"two waiting", [] {}, theme::failure},
        {"none waiting", [] { DB::outbox->clear(); }, theme::confirmed},
        {"one waiting",
         [] { DB::outbox->put("2|resultAnnounced", pendingEntry("2", "resultAnnounced", 3000)); },
         theme::failure},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.what);
        state.change();
        QTest::qWait(20);
        for (int redraw = 0; redraw < 3; ++redraw) {
            // The style applied again, as a change of any style sheet above the line does.
            panel->setStyleSheet(panel->styleSheet());
            QTest::qWait(5);
            EXPECT_EQ(pending->palette().color(QPalette::WindowText), state.colour) << redraw;
        }
    }
}

// "Download everything" runs the first screen's four downloads where the page is: the page stays
// on screen (no new page fades in over it), the button waits with a line naming the download under
// way, and both come back when the last has returned (here each fails: the server answers 404).
TEST_F(Dashboard, DownloadEverythingKeepsThePageAndShowsItsProgress) {
    ShownHome shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    auto* button = shown.home->findChild<FxIconLargeButton*>("downloadEverything");
    auto* line = shown.home->findChild<QLabel*>("statusDownloadAll");
    ASSERT_TRUE(button && line);
    EXPECT_EQ(button->text(), "Download everything");
    EXPECT_FALSE(line->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(shown.nav.currentPage(), shown.home);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), "Downloading everything: programs (1 of 4)\u2026");
    EXPECT_EQ(line->accessibleName(), line->text());
    QTest::mouseClick(button, Qt::LeftButton);  // no second series while one runs

    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 10000));
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(shown.nav.currentPage(), shown.home);
    QStringList asked;
    for (const QString& path : server.paths())  // the downloads, not the outbox's probe
        if (path.section('?', 0, 0).endsWith(".php"))
            asked << path.section('?', 0, 0).section('/', -1);
    EXPECT_EQ(asked, QStringList({"getProgramData.php", "getStudentsData.php", "getCampusData.php",
                                  "get.php"}));
}

// A download that hangs shows as running with its bytes and a Cancel button on its line; Cancel
// ends it as a failure, and "Download everything" goes on with the other three in their order.
TEST_F(Dashboard, AHangingDownloadShowsItsBytesAndCancelLetsTheOthersGoOn) {
    server.hang(QStringLiteral("/oldApi/api/getProgramData.php"), QByteArray(2048, ' '));
    ShownHome shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    auto* button = shown.home->findChild<FxIconLargeButton*>("downloadEverything");
    auto* cancel = shown.home->findChild<QPushButton*>("cancelPrograms");
    ASSERT_TRUE(button && cancel);
    EXPECT_FALSE(cancel->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return textOf(*shown.home, "statusPrograms").endsWith("2.0 kB received"); }, 5000))
        << textOf(*shown.home, "statusPrograms").toStdString();
    EXPECT_TRUE(textOf(*shown.home, "statusPrograms").startsWith("downloading"));
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->accessibleName(), "Cancel the programs download");
    EXPECT_EQ(textOf(*shown.home, "statusDownloadAll"),
              "Downloading everything: programs (1 of 4)\u2026");
    QTest::qWait(300);
    EXPECT_EQ(server.paths().filter(".php").size(), 1) << "the others wait their turn";

    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 10000));
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(textOf(*shown.home, "statusProgramsFailure").section(": ", 1),
              "The download of the programs was cancelled; the stored programs are kept");
    QStringList asked;
    for (const QString& path : server.paths())
        if (path.section('?', 0, 0).endsWith(".php"))
            asked << path.section('?', 0, 0).section('/', -1);
    EXPECT_EQ(asked, QStringList({"getProgramData.php", "getStudentsData.php", "getCampusData.php",
                                  "get.php"}));
    EXPECT_EQ(DB::program->count(), 3u);
}

// A failed download shows under its line, in red, with the time it failed, until a later
// download of the same data is stored; the line's failure is read as one sentence with the line.
TEST_F(Dashboard, ALastFailureStaysUnderItsLineUntilALaterDownloadIsStored) {
    ShownHome shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    Home* home = shown.home;
    DownloadStatus& downloads = DownloadStatus::instance();
    auto* failure = home->findChild<QLabel*>("statusParticipationsFailure");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isVisible());

    downloads.noteRefilled(FestData::Participations);
    const QString refused = "Please check your connection. Connection refused";
    downloads.noteFailed(FestData::Participations, refused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failure->isVisible(); }));
    const QString stored = downloads.lastRefill(FestData::Participations)->toString("HH:mm:ss");
    const QString failed = downloads.lastFailure(FestData::Participations)->at.toString("HH:mm:ss");
    EXPECT_EQ(failure->text(), "Last try failed at " + failed + ": " + refused);
    EXPECT_EQ(failure->accessibleName(),
              QString::fromUtf8("Participations: 3 records, downloaded at ") + stored +
                  QString::fromUtf8(" — last try failed at ") + failed + ": " + refused);
    EXPECT_EQ(failure->palette().color(QPalette::WindowText), theme::failure);
    EXPECT_EQ(textOf(*home, "statusParticipations"), "downloaded at " + stored)
        << "the last success stays on its line";
    for (const char* other :
         {"statusProgramsFailure", "statusStudentsFailure", "statusTeamsFailure"})
        EXPECT_FALSE(home->findChild<QLabel*>(other)->isVisible()) << other;

    // A long failure wraps inside the panel rather than widening it.
    const QString longText = "Request failed with status: 502 Bad Gateway" +
                             QString(" from the proxy in front of the fest server").repeated(5);
    downloads.noteFailed(FestData::Participations, longText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failure->text().endsWith(longText); }));
    QTest::qWait(20);
    auto* panel = home->findChild<QWidget*>("homeStatus");
    EXPECT_TRUE(panel->rect().contains(failure->geometry()));
    EXPECT_GT(failure->height(), 2 * failure->fontMetrics().height());
    EXPECT_GE(failure->height(), failure->heightForWidth(failure->width())) << "no line cut off";
    EXPECT_EQ(failure->toolTip(), failure->text()) << "whole, for a word too long for a line";

    // The next stored download clears it.
    downloads.noteRefilled(FestData::Participations);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failure->isVisible(); }));
}

// A reply held instead of emptying a filled box stays on the dashboard as an alert until the
// office replaces the box's records by it (the button, from the keyboard here) or a later
// download is stored.
TEST_F(Dashboard, AHeldReplyStaysAsANoticeUntilReplacedOrOvertaken) {
    ShownHome shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    Home* home = shown.home;
    DownloadStatus& downloads = DownloadStatus::instance();
    auto* participations = home->findChild<Notice*>("heldParticipations");
    auto* programs = home->findChild<Notice*>("heldPrograms");
    ASSERT_TRUE(participations && programs);
    EXPECT_FALSE(participations->isVisible());

    downloads.noteHeld(FestData::Participations, {QDateTime::currentDateTime(), 3, 0, {}});
    downloads.noteHeld(FestData::Programs,
                       {QDateTime::currentDateTime(), 3, 2, R"(whose "id" is the number 7)"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return participations->isVisible(); }));
    EXPECT_EQ(participations->text(), "The server sent no participations; the 3 stored are kept");
    EXPECT_TRUE(programs->isVisible());
    EXPECT_EQ(programs->text(),
              R"(The server sent no programs that could be read (2 could not, for example one )"
              R"(whose "id" is the number 7); the 3 stored are kept)");
    EXPECT_FALSE(home->findChild<Notice*>("heldTeams")->isVisible());
    QTest::qWait(20);
    for (const Notice* notice : {participations, programs}) {
        const auto* label = notice->findChild<QLabel*>();
        ASSERT_TRUE(label);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "no line cut off";
    }
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(participations);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), participations->text());

    auto* replace = participations->findChild<QPushButton*>("replaceHeldParticipations");
    ASSERT_TRUE(replace);
    EXPECT_EQ(replace->text(), "Replace with the server's empty list");
    EXPECT_TRUE(replace->focusPolicy() & Qt::TabFocus);
    replace->setFocus();
    QTest::keyClick(replace, Qt::Key_Space);
    EXPECT_EQ(DB::programList->count(), 0u) << "the box holds what the server sent";
    EXPECT_EQ(DB::program->count(), 3u) << "only the box of the notice";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !participations->isVisible(); }));
    EXPECT_EQ(textOf(*home, "statusParticipationsCount"), "0 records");
    EXPECT_TRUE(programs->isVisible());

    // A later program download that is stored lets the held one go.
    downloads.noteRefilled(FestData::Programs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !programs->isVisible(); }));
    EXPECT_EQ(DB::program->count(), 3u);
}

// A damaged outbox met at start-up: the dashboard names it in a lasting notice, which every new
// dashboard of the run shows again until it is dismissed from the keyboard.
TEST(DashboardRecoveries, ADamagedBoxStaysAsANoticeUntilDismissed) {
    StoreRecoveries::instance().clear();
    QTemporaryDir dir;
    {
        // Two unsent changes, the first one's value damaged by one flipped bit.
        StartupResult first = openFestStore(dir.path());
        ASSERT_TRUE(first.store) << first.error.toStdString();
        DB::outbox->put("2|resultAnnounced", pendingEntry("2", "resultAnnounced", 1000));
        DB::outbox->put("3|resultDeclared", pendingEntry("3", "resultDeclared", 2000));
    }
    {
        QFile file(dir.filePath("outboxbox.cella"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes[30] = char(bytes[30] ^ 0x04);
        file.seek(0);
        file.write(bytes);
    }
    StartupResult store = openFestStore(dir.path());
    ASSERT_TRUE(store.store) << store.error.toStdString();
    EXPECT_EQ(DB::outbox->count(), 1u);
    for (int round = 0; round < 2; ++round) {
        QWidget window;
        Navigator nav(&window);
        auto* home = new Home;
        window.resize(1000, 700);
        nav.replacePage(home);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* notice = home->findChild<Notice*>("storeRecovery0");
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(
            notice->text().startsWith("The unsent changes box (outboxBox) was damaged at offset 0"))
            << notice->text().toStdString();
        EXPECT_TRUE(notice->text().contains("1 of 2 unsent changes kept"))
            << notice->text().toStdString();
        EXPECT_TRUE(notice->text().contains("outboxbox.cella.damaged-"))
            << notice->text().toStdString();
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(notice);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
        if (round == 1) {
            auto* dismiss = notice->findChild<QPushButton*>("dismissStoreRecovery0");
            ASSERT_TRUE(dismiss);
            EXPECT_TRUE(dismiss->focusPolicy() & Qt::TabFocus);
            dismiss->setFocus();
            QTest::keyClick(dismiss, Qt::Key_Space);
            auto* column = home->findChild<QWidget*>("storeRecoveries");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !column->isVisible(); }));
        }
    }
    Home again;
    EXPECT_EQ(again.findChild<Notice*>("storeRecovery0"), nullptr) << "dismissed for the run";
    StoreRecoveries::instance().clear();
}

TEST(DashboardTexts, SayCountsTimesAndPendingChanges) {
    const QDateTime at(QDate(2024, 3, 1), QTime(9, 5, 7));
    EXPECT_EQ(recordsText(1), "1 record");
    EXPECT_EQ(recordsText(0), "0 records");
    EXPECT_EQ(recordsText(100000), "100,000 records");
    // A line of data as the panel reads it.
    const auto dataLine = [](int records, std::optional<QDateTime> lastDownload, bool downloading,
                             std::optional<DownloadFailure> failure = std::nullopt) {
        DataLine line;
        line.label = "Teams";
        line.records = records;
        line.lastDownload = lastDownload;
        line.downloading = downloading;
        line.failure = failure;
        return line;
    };
    const DataLine teams = dataLine(4, at, false);
    EXPECT_EQ(downloadText(teams), "downloaded at 09:05:07");
    EXPECT_EQ(downloadText(dataLine(4, at, true)), "downloaded at 09:05:07, downloading again…");
    EXPECT_EQ(downloadText(dataLine(4, std::nullopt, false)), "not downloaded since this start");
    EXPECT_EQ(downloadText(dataLine(0, std::nullopt, false)), "not downloaded yet");

    // A failure after the last success, and one before any.
    const DownloadFailure refused{at.addSecs(60), "Please check your connection. Refused"};
    EXPECT_EQ(failureText(teams), "");
    EXPECT_EQ(lineSummary(teams), "Teams: 4 records, downloaded at 09:05:07");
    const DataLine failed = dataLine(4, at, false, refused);
    EXPECT_EQ(failureText(failed),
              "Last try failed at 09:06:07: Please check your connection. Refused");
    EXPECT_EQ(lineSummary(failed),
              QString::fromUtf8("Teams: 4 records, downloaded at 09:05:07 — last try failed at "
                                "09:06:07: Please check your connection. Refused"));
    EXPECT_EQ(lineSummary(dataLine(0, std::nullopt, false, refused)),
              QString::fromUtf8("Teams: 0 records, not downloaded yet — last try failed at "
                                "09:06:07: Please check your connection. Refused"));
    EXPECT_EQ(pendingText(1), "1 change not yet on the server");
    EXPECT_EQ(pendingText(12), "12 changes not yet on the server");

    DashboardStatus status;
    EXPECT_EQ(reappliedText(status), "");
    status.reappliedAt = at;
    status.reappliedPrograms = 2;
    EXPECT_EQ(reappliedText(status),
              "Unsent changes applied again on top of the program download at 09:05:07 (2 "
              "programs)");
}

}  // namespace
