// The hall's scoreboard through its window: opened from the Teams screen, rows against the
// standings, live changes, rotation and paging by a fake clock, keys, accessible items, and
// zelvari-export's PNG against the window's picture.

#include "view/scoreboard/scoreboard.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "components/common/controls.h"
#include "functions/scoreboard/announcement_log.h"
#include "functions/scoreboard/board_painter.h"
#include "models/db.h"
#include "screen_fixture.h"
#include "tool_run.h"
#include "view/teams/teams.h"

namespace {

// The tests run on the small fest with two sources of time. Section turns and pages follow `now`,
// which moves only through advance(), so a turn can be stopped one millisecond short of its end.
// The slide of rows and the delay before an emptied box shows run on real time, so tests wait for
// them with QTest. Rows are compared with standings computed afresh from the same boxes, and the
// order of the latest results depends on the recorder being alive while programs are written.
class ScoreboardTest : public ScreenTest {
protected:
    // The base set-up comes first because the recorder is given references to the open boxes. The
    // recorder starts after the fest is stored, so it witnesses only the announcements a test
    // makes itself.
    void SetUp() override {
        ScreenTest::SetUp();
        putSmallFest();
        recorder = std::make_unique<AnnouncementRecorder>(*DB::announcementLog, *DB::program);
    }
    // Undone in the reverse order of SetUp: the recorder holds on to boxes that the base class
    // tears down, so it has to go first. The global pointer is then nulled so that no stale
    // address outlives the test.
    void TearDown() override {
        recorder.reset();
        ScreenTest::TearDown();
        DB::announcementLog = nullptr;
    }

    // A board of the test's window, driven by the fake clock `now`.
    Scoreboard* board(int rotateSeconds = 15, QSize size = QSize(1280, 720)) {
        // The clock callback captures the fixture, so a board reads the current value of `now`
        // whenever it asks, and must not be used after the fixture is gone.
        auto* b = new Scoreboard(window.get(), rotateSeconds, [this] { return now; });
        b->resize(size);
        b->show();
        // Events are run before the board is handed back, so that a test can read its first frame
        // straight away.
        settle();
        return b;
    }
    // The clock moves before tick() is called, because the tick judges by the new time. One call
    // is one tick, however large the step, so a test that follows several pages advances once for
    // each.
    void advance(Scoreboard* b, std::int64_t ms) {
        now += ms;
        b->tick();
    }
    // The rows of computeStandings for `key`: "name points".
    static QStringList standingsOf(const QString& key) {
        // Computed from the boxes at the moment of the call, so a test can compare a live board
        // with the present data. The order of computeStandings is kept, which makes the comparison
        // cover the ranking as well as the points.
        QStringList out;
        for (const StandingsEntry& e : computeStandings(*DB::campus, *DB::programList, *DB::program,
                                                        PointTable::read(*DB::rankPoint), key))
            out << QStringLiteral("%1 %2").arg(e.team.name).arg(e.pointsFor(key));
        return out;
    }
    // The same "name points" text as standingsOf, so the two lists compare directly. The frame
    // holds the rows of the page on show, so a board with several pages gives one page's worth.
    static QStringList rowsOf(const Scoreboard* b) {
        QStringList out;
        for (const BoardRow& row : b->frame().rows)
            out << QStringLiteral("%1 %2").arg(row.name).arg(row.points);
        return out;
    }
    // Program ids in the order of the strip, newest announcement first.
    static QStringList latestOf(const Scoreboard* b) {
        QStringList out;
        for (const BoardResult& r : b->frame().latest) out << r.programId;
        return out;
    }
    // Hidden boards are left out, because a closed window can stay among the top-level widgets
    // until its deferred deletion runs. A minimized window still counts as visible in Qt, so it is
    // included.
    static QList<Scoreboard*> openBoards() {
        QList<Scoreboard*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<Scoreboard*>(w); b && b->isVisible()) out << b;
        return out;
    }
    void addTeams(int count) {
        // Teams with points in Total only, so that Total needs several pages.
        put(*DB::program, "G1",
            {{"id", "G1"},
             {"name", "General quiz"},
             {"section", "arts"},
             {"type", "s"},
             {"resultAnnounced", "1"}});
        // Each extra team gets one first place with A+ in G1. The entries share the student S1 and
        // differ in campusId, which is what gives the points to the extra team.
        for (int i = 0; i < count; ++i) {
            // Numbering starts at 10 so that thirty teams run from X10 to X39, all of one length,
            // and sort as text in numeric order. The byte arrays are named variables because the
            // records below take pointers into them.
            const QByteArray id = "X" + QByteArray::number(10 + i);
            const QByteArray name = "Extra " + QByteArray::number(i);
            put(*DB::campus, id.constData(),
                {{"id", "9"}, {"campusId", id.constData()}, {"name", name.constData()}});
            const QByteArray entryId = "g" + QByteArray::number(i);
            put(*DB::programList, entryId.constData(),
                {{"id", entryId.constData()},
                 {"programid", "G1"},
                 {"studentid", "S1"},
                 {"campusId", id.constData()},
                 {"rank", "1"},
                 {"grade", "aplus"}});
        }
    }

    // Milliseconds, starting at 0 and shared by the boards of one test.
    std::int64_t now = 0;
    // Set only between SetUp and TearDown. While it is there, a program going from not announced
    // to announced is noted as the newest result.
    std::unique_ptr<AnnouncementRecorder> recorder;
};

TEST_F(ScoreboardTest, TheTeamsButtonOpensOneWindowAndRaisesItAgain) {
    auto* teams = show(new Teams);
    auto* button = teams->findChild<FxIconLargeButton*>("openScoreboard");
    ASSERT_TRUE(button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "Scoreboard");
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ASSERT_EQ(openBoards().size(), 1);
    // A QPointer turns null when its object is destroyed, which is how the deletion after close()
    // is observed further down.
    QPointer<Scoreboard> first = openBoards()[0];
    EXPECT_EQ(first->windowTitle(), "Zelvari Scoreboard");
    EXPECT_TRUE(first->isWindow());
    EXPECT_FALSE(first->isFullScreen()) << "one screen: a window beside the office's";

    // Minimized is the harder case for "raise it again": the board is out of sight, yet the button
    // must find it instead of making a second one.
    first->showMinimized();
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ASSERT_EQ(openBoards().size(), 1);
    EXPECT_EQ(openBoards()[0], first.data()) << "pressed again: the same window";

    first->close();
    // close() only schedules the deletion. Sending the deferred-delete events here carries it out
    // now, without returning to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(window->isVisible()) << "closing the board leaves the application as it was";
    EXPECT_EQ(nav->currentPage(), teams);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(openBoards().size(), 1) << "and it opens again";
}

TEST_F(ScoreboardTest, RowsAreTheStandingsOfEachSectionReadOutInOrder) {
    Scoreboard* b = board();
    QStringList seen;
    // The key is pressed after each comparison, so three rounds look at three sections and the
    // last press brings the board back to the first.
    for (int i = 0; i < 3; ++i) {
        const QString key = b->frame().section;
        seen << key;
        EXPECT_EQ(rowsOf(b), standingsOf(key)) << key.toStdString();
        QTest::keyClick(b, Qt::Key_Right);
    }
    EXPECT_EQ(seen, (QStringList{"all", "junior", "senior"}))
        << "Total, then the sections with points";
    EXPECT_EQ(b->frame().section, "all") << "Right wraps round";
    QTest::keyClick(b, Qt::Key_Left);
    EXPECT_EQ(b->frame().section, "senior");
    // Back to Total, since the read-outs below are those of the Total page.
    QTest::keyClick(b, Qt::Key_Right);

    // Title, three rows, then the latest results, each named in reading order.
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(b);
    // From here on the local name hides the fixture's board(), so another board cannot be opened
    // by that call in this scope.
    ASSERT_TRUE(board);
    QStringList names;
    for (int i = 0; i < board->childCount(); ++i) names << board->child(i)->text(QAccessible::Name);
    // One title, three teams and three results make seven items. Gamma is among them with 0
    // points, since a team without points is still listed once any points are configured.
    ASSERT_EQ(names.size(), 1 + 3 + 3);
    EXPECT_EQ(names.mid(0, 4), (QStringList{"Total", "1, Alpha, 70 points", "2, Beta, 55 points",
                                            "3, Gamma, 0 points"}));
    // Index 4 is the first result, after the title at 0 and the rows at 1 to 3. The recorder has
    // seen no announcement in this test, so there is no recorded order to go by.
    EXPECT_EQ(names[4], "Essay, Senior: 2, Anu, Alpha") << "the last announced in box order";
    EXPECT_EQ(board->child(1)->role(), QAccessible::ListItem);
    // A child looked up by index must report that same index, or a screen reader would lose its
    // place when moving between items.
    EXPECT_EQ(board->indexOfChild(board->child(2)), 2);
    EXPECT_TRUE(b->frame().rows[0].leader);
    EXPECT_FALSE(b->frame().rows[1].leader);
}

TEST_F(ScoreboardTest, WithoutPointsTheBoardSaysWhyInsteadOfListingZeros) {
    // Both copies are taken before the clear and from the same unchanged box, so keys[i] belongs
    // to values[i] when the table is put back.
    const std::vector<boxstore::Key> keys = DB::rankPoint->keys();
    const std::vector<boxstore::Value> values = DB::rankPoint->values();
    DB::rankPoint->clear();
    Scoreboard* b = board();
    EXPECT_TRUE(b->frame().noPoints);
    EXPECT_TRUE(b->frame().rows.empty());
    EXPECT_EQ(b->frame().latest.size(), 3u) << "the latest results still show";
    EXPECT_EQ(b->frame().section, "all");
    // An empty list still counts as one page, not as zero.
    EXPECT_EQ(b->frame().pages, 1);

    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(b);
    // The null test comes first, so childCount() is not called on a missing interface.
    ASSERT_TRUE(board && board->childCount() >= 2);
    // The message takes position 1, right after the title, where the first team would otherwise
    // be.
    EXPECT_EQ(board->child(1)->text(QAccessible::Name),
              QStringLiteral("No points configured yet \u2014 import the point table in Settings"));
    EXPECT_EQ(board->child(1)->role(), QAccessible::AlertMessage);

    // The import shows at once.
    for (std::size_t i = 0; i < keys.size(); ++i) DB::rankPoint->put(keys[i], values[i]);
    settle();
    EXPECT_FALSE(b->frame().noPoints);
    EXPECT_EQ(rowsOf(b), standingsOf("all"));
    // Asked through the interface obtained before the import: position 1 has changed from the
    // message to a team row without a new query for the board.
    EXPECT_EQ(board->child(1)->role(), QAccessible::ListItem);
}

// Every winner of places 1 to 3 is on the window's card of a result and in its read-out: two
// firsts, a second and a third are four places.
TEST_F(ScoreboardTest, ALatestResultShowsEveryWinnerTiesIncluded) {
    // Bala ties with Anu, who already holds first place in J1; Chitra is second there.
    put(*DB::programList, "6",
        {{"id", "6"},
         {"programid", "J1"},
         {"studentid", "S2"},
         {"campusId", "C1"},
         {"rank", "1"},
         {"grade", "aplus"}});
    // S9 has no student record, so the winner reads "Unknown", while the team still comes from
    // campusId.
    put(*DB::programList, "9",
        {{"id", "9"},
         {"programid", "J1"},
         {"studentid", "S9"},
         {"campusId", "C3"},
         {"rank", "3"},
         {"grade", "a"}});
    Scoreboard* b = board();
    // Announced again, so that J1 is the latest result.
    for (const char* flag : {"0", "1"}) {
        put(*DB::program, "J1",
            {{"id", "J1"},
             {"name", "Elocution"},
             {"section", "junior"},
             {"type", "s"},
             {"resultDeclared", "1"},
             {"resultAnnounced", flag}});
        settle();
    }
    // value(0) gives an empty text when the strip is empty, so the assertion fails cleanly before
    // latest[0] is read.
    ASSERT_EQ(latestOf(b).value(0), "J1");
    const BoardResult& j1 = b->frame().latest[0];
    EXPECT_EQ(
        boardResultName(j1),
        "Elocution, Junior: 1, Anu, Alpha; 1, Bala, Alpha; 2, Chitra, Beta; 3, Unknown, Gamma");
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(b);
    ASSERT_TRUE(board);
    QStringList names;
    for (int i = 0; i < board->childCount(); ++i) names << board->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(boardResultName(j1))) << names.join(" / ").toStdString();
    // The card is laid out for the board's real size, and its badges are counted because places
    // that do not fit would be missing from the picture although the read-out names them.
    const ResultCard card = latestCards(boardLayout(b->size()), b->frame().latest).front();
    EXPECT_EQ(card.badges.size(), 4u) << "four places fit, on smaller lines";
}

TEST_F(ScoreboardTest, ChangesShowAtOnceWithoutAJumpAndPlacesSlide) {
    Scoreboard* b = board();
    // Leaves 5 s of Total's 15 s turn. The change below must neither use them up nor start the
    // turn again, hence the steps of 4,999 ms and 1 ms that follow.
    advance(b, 10000);  // 10 s into Total's turn
    ASSERT_EQ(b->frame().section, "all");
    ASSERT_EQ(rowsOf(b), (QStringList{"Alpha 70", "Beta 55", "Gamma 0"}));
    EXPECT_FALSE(b->animating());

    // Announcing U1 (Chitra of Beta, 40 points) takes Beta past Alpha.
    put(*DB::program, "U1",
        {{"id", "U1"},
         {"name", "Poem"},
         {"section", "junior"},
         {"type", "s"},
         {"resultDeclared", "1"},
         {"resultAnnounced", "1"}});
    settle();
    // Beta had 55 and gains Chitra's 40, which makes 95 and puts it above Alpha's 70.
    EXPECT_EQ(rowsOf(b), (QStringList{"Beta 95", "Alpha 70", "Gamma 0"}));
    EXPECT_EQ(latestOf(b).value(0), "U1") << "the newest announcement comes first";
    EXPECT_TRUE(b->animating()) << "the rows slide to their new places";
    EXPECT_EQ(b->frame().section, "all") << "the rotation did not jump";
    advance(b, 4999);
    EXPECT_EQ(b->frame().section, "all");
    advance(b, 1);
    EXPECT_EQ(b->frame().section, "junior") << "the turn ran on through the change";
    // `now` stands still during this wait, so the slide has to finish by real time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !b->animating(); }, 2000));
    QTest::qWait(50);  // the slide's last picture

    // A write that changes nothing shown: nothing moves and nothing is painted.
    int paints = 0;
    // Counts the paint events delivered to the board. Returning false lets each event through, so
    // the board behaves as it would without the filter.
    struct Counter : QObject {
        int* paints;
        explicit Counter(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*paints;
            return false;
        }
    } counter(&paints);
    b->installEventFilter(&counter);
    // S9 has no participation in this fest, so the new student appears neither in the rows nor
    // among the results.
    put(*DB::students, "S9", {{"id", "S9"}, {"name", "Nobody"}, {"team", "C3"}});
    settle();
    QTest::qWait(50);
    EXPECT_FALSE(b->animating());
    EXPECT_EQ(paints, 0);
    // Taken off before the withdrawal, which is expected to repaint.
    b->removeEventFilter(&counter);

    // A withdrawal leaves the strip and the standings at once.
    put(*DB::program, "U1",
        {{"id", "U1"},
         {"name", "Poem"},
         {"section", "junior"},
         {"type", "s"},
         {"resultAnnounced", "0"}});
    settle();
    EXPECT_FALSE(latestOf(b).contains("U1"));
    // The board has moved on to Junior by now, so that section's standings are the ones to
    // compare.
    EXPECT_EQ(rowsOf(b), standingsOf("junior"));
}

// A download clears a box and refills it half a second later: the board keeps its picture
// through the gap instead of blanking and sliding every row twice.
TEST_F(ScoreboardTest, ADownloadDoesNotBlankTheBoard) {
    Scoreboard* b = board();
    const QStringList before = rowsOf(b);
    const std::vector<boxstore::Value> programs = DB::program->values();
    const std::vector<boxstore::Key> keys = DB::program->keys();
    // Once the programs are gone no result counts as announced, so a board that redrew at once
    // would lose its points and its strip.
    DB::program->clearDeferred();
    settle();
    EXPECT_EQ(rowsOf(b), before);
    EXPECT_EQ(b->frame().latest.size(), 3u);
    // Real time, and short of the moment at which the board would accept the box as empty.
    QTest::qWait(300);
    std::vector<std::pair<boxstore::Key, boxstore::Value>> refill;
    // Keys and values were read from the same unchanged box, so the refill restores exactly the
    // records that were there.
    for (std::size_t i = 0; i < keys.size(); ++i) refill.emplace_back(keys[i], programs[i]);
    DB::program->putAll(std::move(refill));
    settle();
    EXPECT_EQ(rowsOf(b), before);
    EXPECT_FALSE(b->animating()) << "nothing moved";

    // A box that stays empty shows so within a second.
    DB::campus->clear();
    // Right after the clear the old rows must still stand. They disappear later in real time, as
    // the fake clock is not moved in this test.
    settle();
    EXPECT_EQ(rowsOf(b), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->frame().rows.empty(); }, 1500));
}

TEST_F(ScoreboardTest, TeamsThatDoNotFitPageWithinTheRotation) {
    addTeams(30);
    Scoreboard* b = board(15, QSize(1280, 720));
    const int per = b->boardLayout().rowsPerPage();
    // Rounds up: 33 is the fest's three teams and the thirty added. With 9 rows a page this gives
    // (33 + 8) / 9 = 4, and with 10 rows (33 + 9) / 10 = 4; 8 rows would give 5 pages and 11 rows
    // 3.
    const int pages = (33 + per - 1) / per;
    ASSERT_EQ(pages, 4) << "the paces below are for four pages";
    EXPECT_EQ(b->frame().pages, pages);
    EXPECT_EQ(b->items()[0].name, QStringLiteral("Total, page 1 of %1").arg(pages));

    // Four pages at 15 s a turn: two in each of Total's turns, 7.5 s each, Junior's and Senior's
    // turns between.
    const std::pair<const char*, int> order[] = {{"all", 0},    {"all", 1},    {"junior", 0},
                                                 {"junior", 1}, {"senior", 0}, {"senior", 1},
                                                 {"all", 2},    {"all", 3}};
    const QStringList total = standingsOf("all");
    QStringList shown;
    // Eight steps of 7.5 s are 60 s, or four turns of 15 s: Total, Junior, Senior and Total again.
    // Each section remembers its next page, so Total resumes at page 2 of the zero-based count.
    for (const auto& [section, page] : order) {
        EXPECT_EQ(b->frame().section, section);
        EXPECT_EQ(b->frame().page, page);
        if (b->frame().section == "all") shown << rowsOf(b);
        advance(b, 7499);
        EXPECT_EQ(b->frame().page, page) << "each page stays its share of the turn";
        advance(b, 1);
    }
    EXPECT_EQ(shown, total) << "every team once, in standings order";
    EXPECT_EQ(b->frame().section, "junior");
    EXPECT_EQ(b->frame().page, 2) << "Junior carries on where it stopped";
    EXPECT_EQ(b->items()[0].name, QStringLiteral("Junior, page 3 of %1").arg(pages));

    // The same board four times as large: the section and its pages kept.
    b->resize(3840, 2160);
    settle();
    EXPECT_EQ(b->frame().section, "junior");
    EXPECT_EQ(b->frame().pages, pages);
}

TEST_F(ScoreboardTest, ZeroSecondsStaysOnTotal) {
    addTeams(30);
    Scoreboard* b = board(0);
    // With a single page the remainder below would always be 0 and the loop would prove nothing
    // about paging.
    ASSERT_GT(b->frame().pages, 1);
    // Two full rounds: with four pages the expected indexes are 1, 2, 3, 0, 1, 2, 3, 0, which
    // includes the wrap from the last page to the first.
    for (int i = 1; i <= 2 * b->frame().pages; ++i) {
        advance(b, 15000);
        EXPECT_EQ(b->frame().section, "all");
        EXPECT_EQ(b->frame().page, i % b->frame().pages) << "its pages still turn";
    }
    QTest::keyClick(b, Qt::Key_Right);
    EXPECT_EQ(b->frame().section, "junior") << "switched by hand";
}

TEST_F(ScoreboardTest, F11TogglesFullScreenAndEscapeLeavesIt) {
    Scoreboard* b = board();
    QTest::keyClick(b, Qt::Key_F11);
    EXPECT_TRUE(b->isFullScreen());
    QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_FALSE(b->isFullScreen());
    // This second Escape arrives in an ordinary window, where there is no full screen left to
    // leave.
    QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_TRUE(b->isVisible()) << "Escape never closes the board";
    QTest::keyClick(b, Qt::Key_F11);
    QTest::keyClick(b, Qt::Key_F11);
    EXPECT_FALSE(b->isFullScreen());
}

// Runs the export tool as a process of its own on the given data folder. The options in `args`
// follow the subcommand, so each test chooses section, size and output.
ToolRun exportBoard(const QString& dataDir, const QStringList& args) {
    return runTool(QStringLiteral(ZELVARI_EXPORT),
                   QStringList{"--data-dir", dataDir, "scoreboard"} + args);
}

TEST_F(ScoreboardTest, TheExportedPictureIsTheWindowsPicture) {
    addTeams(30);
    // Announced in this order: the strip must come out the same in the other process.
    const auto announce = [](const char* id, const char* name, const char* section, bool on) {
        put(*DB::program, id,
            {{"id", id},
             {"name", name},
             {"section", section},
             {"type", "s"},
             {"resultAnnounced", on ? "1" : "0"}});
        settle();
    };
    // S1 goes first and J1 second, so J1 is the newer one and leads the strip in the window and in
    // the file.
    for (bool on : {false, true}) announce("S1", "Essay", "senior", on);
    for (bool on : {false, true}) announce("J1", "Elocution", "junior", on);
    const QString storeDir = dir.filePath(QStringLiteral("store"));
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        Scoreboard* b = board(15, size);
        // A new board starts on Total's first page, so one press reaches the first page of Junior,
        // the page the tool draws.
        QTest::keyClick(b, Qt::Key_Right);  // Junior
        ASSERT_EQ(b->frame().section, "junior");
        ASSERT_EQ(latestOf(b).mid(0, 2), (QStringList{"J1", "S1"}));
        const QString file = dir.filePath(QStringLiteral("board.png"));
        const ToolRun run = exportBoard(
            storeDir, {"--section", "junior", "--size",
                       QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "-o", file});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage png(file);
        ASSERT_EQ(png.size(), size);
        // Both pictures are brought to one pixel format, so the comparison is about colours and
        // not about how grab() or the PNG reader stores them.
        const QImage shown = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) == shown)
            << "the file is the window's first page of Junior";
        b->close();
    }

    // The default size, and standard output.
    const ToolRun out = exportBoard(storeDir, {"-o", "-"});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    EXPECT_EQ(QImage::fromData(out.out, "PNG").size(), QSize(1920, 1080));

    struct Bad {
        QStringList args;
        int exitCode;
    };
    // In turn: a size without a height, a width of zero, an unknown section, and no options at
    // all. Each must end with code 64 and leave standard output empty.
    for (const Bad& bad :
         {Bad{{"--size", "1920x", "-o", "-"}, 64}, Bad{{"--size", "0x100", "-o", "-"}, 64},
          Bad{{"--section", "zz", "-o", "-"}, 64}, Bad{{}, 64}}) {
        const ToolRun run = exportBoard(storeDir, bad.args);
        EXPECT_EQ(run.exitCode, bad.exitCode) << bad.args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // A data folder that does not exist has its own exit code, apart from the 64 of wrong options.
    EXPECT_EQ(exportBoard(dir.filePath("nowhere"), {"-o", "-"}).exitCode, 2);
}

}  // namespace
