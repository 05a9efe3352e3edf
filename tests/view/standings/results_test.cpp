// The results screen through its widgets: rows and participants, the announce control with the
// server up and down, a failed write, the search, the empty box and "Print Result".

#include "view/results/results.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>

#include "components/common/certificate_preview.h"
#include "components/common/controls.h"
#include "components/common/print_preview.h"
#include "components/common/still_rows.h"
#include "components/common/theme.h"
#include "file_size_limit.h"
#include "functions/scoreboard/announcement_log.h"
#include "functions/text.h"
#include "models/db.h"
#include "platform_skips.h"
#include "screen_fixture.h"
#include "view/my_app.h"
#include "view/teams/section_bar.h"

namespace {

// Tests the results screen on a fest built so that each program stands for one case: declared,
// announced, unranked only, neither, or without a program record. The static helpers put records,
// find a program's row by its ID and act on it at viewport coordinates, so tests stay valid when
// rows change order. A press first changes the stored flag; the new order appears after settle(),
// once the screen has followed the box. Uploads are checked through the test server's request log
// and messages through the recorded bars.
class ResultsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // P1 declared, P2 announced, P3 only unranked, P4 neither; P9 has no program record.
        program("P1", "Poster art", "senior", "1", "0");
        program("P2", "Essay", "junior", "0", "1");
        program("P3", "Quiz", "minor", "0", "0");
        program("P4", "Debate", "premier", "0", "0");
        student("S1", "Anu");
        student("S2", "Bala");
        student("S3", "Chitra");
        // The ranks are put out of order and include a 10, which tells numeric order (1, 2, 3, 10)
        // from text order (1, 10, 2, 3).
        entry("a1", "P1", "S1", "3");
        entry("a2", "P1", "S2", "10");
        entry("a3", "P1", "S3", "1");
        entry("a4", "P1", "S9", "2");
        entry("b1", "P2", "S1", "1");
        entry("c1", "P3", "S2", "0");
        entry("d1", "P4", "S3", "1");
        entry("z1", "P9", "S1", "1");
    }

    // Both flags are stored as the texts "0" and "1", the form in which storedFlag reads them
    // back.
    static void program(const char* id, const char* name, const char* section, const char* declared,
                        const char* announced) {
        put(*DB::program, id,
            {{"id", id},
             {"name", name},
             {"section", section},
             {"type", "s"},
             {"resultDeclared", declared},
             {"resultAnnounced", announced}});
    }
    static void student(const char* id, const char* name) {
        put(*DB::students, id, {{"id", id}, {"name", name}, {"team", "C1"}, {"morvaneId", "M"}});
    }
    // Rank "0" stands for a participation without a rank. The student and the program need not
    // exist, which is how the unknown participant and the program without a record are made.
    static void entry(const char* id, const char* programId, const char* studentId,
                      const char* rank) {
        put(*DB::programList, id,
            {{"id", id},
             {"programid", programId},
             {"studentid", studentId},
             {"campusId", "C1"},
             {"rank", rank},
             {"grade", "a"}});
    }
    static QString storedFlag(const char* id) {
        // The program has to be in the box with this field; neither lookup is checked.
        return QString::fromStdString(DB::program->get(id)->find("resultAnnounced")->asText());
    }

    // Lists top-level rows only, in the order shown; participants of open rows are children and
    // are not included.
    static QStringList shownIds(const Results* page) {
        QStringList out;
        const ResultsModel* model = page->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, 0).data(ResultsModel::ProgramIdRole).toString();
        return out;
    }
    static QRect rowRect(Results* page, const QString& id) {
        const QModelIndex index = page->model()->index(page->model()->rowOf(id), 0);
        // Scrolled into view first, because a click or a grab needs a rectangle inside the
        // viewport. The rectangle holds only until the list scrolls or is reordered.
        page->list()->scrollTo(index);
        return page->list()->visualRect(index);
    }
    static void clickAnnounce(Results* page, const QString& id) {
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                          ResultsDelegate::announceRect(rowRect(page, id)).center());
    }
    static void clickRow(Results* page, const QString& id) {
        // A point a third of the way across is clear of the announce control, so the click opens
        // or closes the row instead of changing the flag.
        const QRect r = rowRect(page, id);
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                          QPoint(r.left() + r.width() / 3, r.center().y()));
    }
    static QString toolTipOfAnnounce(Results* page, const QString& id) {
        const QPoint at = ResultsDelegate::announceRect(rowRect(page, id)).center();
        QWidget* viewport = page->list()->viewport();
        // The help event is sent directly, so the test does not have to hover and wait. It carries
        // the point twice, in viewport and in screen coordinates, and an empty result means that
        // no tooltip came up.
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return tip;
    }
    // True when some pixel of the announce control is painted close to `colour`.
    static bool announcePainted(Results* page, const QString& id, const QColor& colour) {
        const QImage image = page->list()
                                 ->viewport()
                                 ->grab(ResultsDelegate::announceRect(rowRect(page, id)))
                                 .toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Each channel may differ by at most 11, so a channel of 100 matches 89 to 111.
                // One matching pixel is enough.
                if (std::abs(c.red() - colour.red()) < 12 &&
                    std::abs(c.green() - colour.green()) < 12 &&
                    std::abs(c.blue() - colour.blue()) < 12)
                    return true;
            }
        return false;
    }
    // Children of an expanded program row: rank and name of each participant line.
    static QStringList participantLines(Results* page, const QString& id) {
        const ResultsModel* model = page->model();
        const QModelIndex parent = model->index(model->rowOf(id), 0);
        QStringList out;
        // Row 0 below a program is its "Print Result" line, so participants are read from row 1.
        for (int row = 1; row < model->rowCount(parent); ++row) {
            const QModelIndex child = model->index(row, 0, parent);
            out << child.data(ResultsModel::RankRole).toString() + " " +
                       child.data(Qt::DisplayRole).toString();
        }
        return out;
    }
};

TEST_F(ResultsTest, ListsRankedProgramsAnnouncedFirstWithParticipantsInRankOrder) {
    auto* page = show(new Results);
    // P1, P2, P4 and the program-less P9; not P3, whose only participation has no rank.
    EXPECT_EQ(page->findChild<QLabel*>("totalEntered")->text(), "Total Entered: 4");
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P4"}));

    clickRow(page, "P1");
    ASSERT_TRUE(page->list()->isExpanded(page->model()->index(1, 0)));
    const QModelIndex p1 = page->model()->index(1, 0);
    EXPECT_EQ(page->model()->index(0, 0, p1).data().toString(), "Print Result");
    EXPECT_EQ(participantLines(page, "P1"),
              QStringList({"1 Chitra", "2 Unknown", "3 Anu", "10 Bala"}));
    clickRow(page, "P1");
    EXPECT_FALSE(page->list()->isExpanded(p1));

    // A program ranked while the screen is open gets its row, its check mark and its place in
    // the total at the next drawing.
    entry("c2", "P3", "S3", "1");
    put(*DB::program, "P3", {{"id", "P3"}, {"name", "Quiz"}, {"section", "minor"}, {"type", "s"}});
    settle();
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P3", "P4"}));
    const ResultsModel* model = page->model();
    EXPECT_TRUE(model->index(model->rowOf("P3"), 0).data(ResultsModel::EnteredRole).toBool());
    EXPECT_TRUE(model->index(model->rowOf("P4"), 0).data(ResultsModel::EnteredRole).toBool());
    EXPECT_EQ(page->findChild<QLabel*>("totalEntered")->text(), "Total Entered: 5");
}

// A name and a team as the questions join them, each in its own direction.
QString place(const char* rank, const char* student, const char* team) {
    return QString::fromUtf8(rank) + " " + joinNameParts({student, team});
}

// The announce control with the fest server up (true) and down (false): each press asks first;
// a yes flips the local flag, the icon and the tooltip at once, offers Undo, and keeps the rows
// where they are until the pointer leaves the list; Escape keeps everything as it was.
class AnnounceTest : public ResultsTest, public testing::WithParamInterface<bool> {};

TEST_P(AnnounceTest, AnnounceAndWithdrawAskFirstThenFlipTheStoredFlagWithUndo) {
    const bool serverUp = GetParam();
    if (!serverUp) takeServerDown();
    auto* page = show(new Results);
    clickRow(page, "P1");
    EXPECT_EQ(toolTipOfAnnounce(page, "P1"), "Not Announced");
    EXPECT_TRUE(announcePainted(page, "P1", theme::failure));

    clickAnnounce(page, "P1");
    ASSERT_TRUE(question());
    // The hall's first three places, each with its team (here the participation's campusId, as
    // no team record is kept).
    EXPECT_EQ(question()->text(), "Announce \u2068Poster art\u2069 (\u2068Senior\u2069)?\n" +
                                      place("1", "Chitra", "C1") + "\n" +
                                      place("2", "Unknown", "C1") + "\n" + place("3", "Anu", "C1") +
                                      "\nIt goes on the hall's scoreboard now.");
    EXPECT_EQ(storedFlag("P1"), "0");
    answer(true);
    EXPECT_EQ(storedFlag("P1"), "1");  // before any reply and before the redraw
    EXPECT_EQ(QString::fromStdString(DB::program->get("P1")->find("name")->asText()), "Poster art");
    ASSERT_TRUE(offer());
    EXPECT_EQ(
        offer()->message(),
        "Announced \u2068Poster art\u2069 (\u2068Senior\u2069): it is on the hall's scoreboard.");
    settle();
    // Announced, but still in its place under the pointer; its row stays open.
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P4"}));
    EXPECT_EQ(page->model()->index(1, 0).data(ResultsModel::AnnounceIconRole).toString(),
              "volume_up");
    EXPECT_EQ(toolTipOfAnnounce(page, "P1"), "Announced");
    EXPECT_TRUE(announcePainted(page, "P1", theme::confirmed));
    EXPECT_FALSE(announcePainted(page, "P1", theme::failure));
    // The pointer leaves: both announced now, the declared P1 comes first and stays current.
    leave(page->list());
    EXPECT_EQ(shownIds(page), QStringList({"P1", "P2", "P4"}));
    EXPECT_TRUE(page->list()->isExpanded(page->model()->index(0, 0)));
    EXPECT_EQ(page->list()->currentIndex(), page->model()->index(0, 0));

    // From the keyboard: Space on the program row asks to withdraw; Escape keeps it announced.
    page->list()->setFocus();
    page->list()->setCurrentIndex(page->model()->index(0, 0));
    QTest::keyClick(page->list(), Qt::Key_Space);
    ASSERT_TRUE(question());
    EXPECT_TRUE(
        question()->text().startsWith("Withdraw \u2068Poster art\u2069 (\u2068Senior\u2069)?\n" +
                                      place("1", "Chitra", "C1") + "\n"));
    EXPECT_TRUE(
        question()->text().endsWith("\nIts points leave the standings and the scoreboard."));
    answer(false);
    EXPECT_EQ(storedFlag("P1"), "1");
    QTest::keyClick(page->list(), Qt::Key_Space);
    answer(true);
    EXPECT_EQ(storedFlag("P1"), "0");
    ASSERT_TRUE(offer());
    EXPECT_EQ(offer()->message(),
              "Withdrew \u2068Poster art\u2069 (\u2068Senior\u2069) from the standings and the "
              "scoreboard.");
    settle();
    EXPECT_EQ(shownIds(page), QStringList({"P1", "P2", "P4"}));  // held
    leave(page->list());
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P4"}));
    EXPECT_EQ(page->model()->index(1, 0).data(ResultsModel::AnnounceIconRole).toString(),
              "volume_off");
    EXPECT_EQ(toolTipOfAnnounce(page, "P1"), "Not Announced");
    EXPECT_TRUE(announcePainted(page, "P1", theme::failure));

    // Undo sends the opposite flag like any press.
    pressUndo();
    EXPECT_EQ(storedFlag("P1"), "1");
    EXPECT_EQ(offer()->message(),
              "Undone: \u2068Poster art\u2069 (\u2068Senior\u2069) is announced.");

    if (serverUp) {
        ASSERT_TRUE(waitFor([&] { return server.requests().size() == 3; }));
        for (std::size_t i = 0; i < 3; ++i) {
            const ReceivedRequest& request = server.requests()[i];
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.target, "/programs/syncAnnounced.php");
            EXPECT_EQ(request.body,
                      "api=" + kTestApiKey.toUtf8() + "&id=P1&sync=" + (i == 1 ? "0" : "1"));
        }
    }
    QStringList told;
    for (const ShownBar& bar : bars) told << bar.text;
    EXPECT_EQ(
        told,
        QStringList(
            {"Announced \u2068Poster art\u2069 (\u2068Senior\u2069): it is on the hall's "
             "scoreboard.",
             "Withdrew \u2068Poster art\u2069 (\u2068Senior\u2069) from the standings and the "
             "scoreboard."}));
}

// Runs the test once for false and once for true; the function turns the value into a readable
// test name.
INSTANTIATE_TEST_SUITE_P(ServerUpAndDown, AnnounceTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ServerUp")
                                               : std::string("ServerDown");
                         });

// A program named right to left keeps the question and its bars in their order: its name and
// section sit in isolates of their own in each sentence.
TEST_F(ResultsTest, AnArabicProgramNameIsIsolatedInTheQuestionAndItsBars) {
    const QString name = QString::fromUtf8("\u0645\u0646\u0627\u0638\u0631\u0629");
    program("P5", name.toUtf8().constData(), "senior", "1", "0");
    entry("e1", "P5", "S1", "1");
    const QString label = isolateDirection(name) + " (" + isolateDirection("Senior") + ")";
    auto* page = show(new Results);
    clickAnnounce(page, "P5");
    ASSERT_TRUE(question());
    EXPECT_TRUE(question()->text().startsWith("Announce " + label + "?\n"))
        << question()->text().toStdString();
    answer(true);
    ASSERT_TRUE(offer());
    EXPECT_EQ(offer()->message(), "Announced " + label + ": it is on the hall's scoreboard.");
    pressUndo();
    EXPECT_EQ(offer()->message(), "Undone: " + label + " is not announced.");
}

// A result not yet synced says so before it goes to the hall. Once announced, the rows stay
// where they were for as long as the pointer clicks on the list, and re-order three seconds
// after the last click, with the announced program current and in view.
TEST_F(ResultsTest, AQuestionTellsAnUnsyncedResultAndTheRowsReorderAfterAQuietSpell) {
    auto* page = show(new Results);
    clickAnnounce(page, "P4");
    ASSERT_TRUE(question());
    EXPECT_EQ(question()->text(), "Announce \u2068Debate\u2069 (\u2068Premier\u2069)?\n" +
                                      place("1", "Chitra", "C1") +
                                      "\nIts result is not synced.\nIt goes on the hall's "
                                      "scoreboard now.");
    answer(true);
    EXPECT_EQ(storedFlag("P4"), "1");
    settle();
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P4"}));
    // A click on the list (here opening P1) keeps the rows still for another spell.
    QTest::qWait(StillRows::kHoldMs / 3);
    clickRow(page, "P1");
    QTest::qWait(StillRows::kHoldMs * 11 / 15);  // past the first spell, well within the second
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P4"}));
    ASSERT_TRUE(waitFor([&] { return shownIds(page).first() != "P2" || shownIds(page)[1] != "P1"; },
                        StillRows::kHoldMs * 2));
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P4", "P1"}));
    const QModelIndex p4 = page->model()->index(1, 0);
    EXPECT_EQ(page->list()->currentIndex(), p4);
    EXPECT_TRUE(page->list()->viewport()->rect().contains(page->list()->visualRect(p4)));
    EXPECT_TRUE(page->list()->isExpanded(page->model()->index(2, 0))) << "P1 stays open";
}

// Announcements in quick succession: while the next question covers the list, the rows stay
// where the pointer left them, however long it takes to answer.
TEST_F(ResultsTest, RowsStayStillUnderTheNextQuestion) {
    auto* page = show(new Results);
    clickAnnounce(page, "P4");
    answer(true);
    clickAnnounce(page, "P1");
    ASSERT_TRUE(question());
    leave(page->list());  // the question's scrim covers the list
    QTest::qWait(StillRows::kHoldMs + 300);
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P4"}));
    answer(true);
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P4"}));
    leave(page->list());
    EXPECT_EQ(shownIds(page), QStringList({"P1", "P2", "P4"}));
    EXPECT_EQ(page->list()->currentIndex(), page->model()->index(0, 0));
}

// The announcements the hall's board shows, oldest first.
QStringList loggedIds() {
    QStringList out;
    for (const QString& id : loggedAnnouncements(*DB::announcementLog)) out << id;
    return out;
}

// Undo of a withdrawal puts the program back where it was among the hall's latest results: it
// was not announced anew.
TEST_F(ResultsTest, UndoOfAWithdrawalKeepsTheProgramsPlaceOnTheBoard) {
    ASSERT_TRUE(DB::announcementLog);
    program("P5", "Oppana", "senior", "1", "1");
    entry("e1", "P5", "S3", "1");
    AnnouncementRecorder recorder(*DB::announcementLog, *DB::program);
    ASSERT_EQ(loggedIds(), QStringList({"P2", "P5"}));
    auto* page = show(new Results);
    clickAnnounce(page, "P2");
    ASSERT_TRUE(question());
    EXPECT_TRUE(
        question()->text().startsWith("Withdraw \u2068Essay\u2069 (\u2068Junior\u2069)?\n"));
    answer(true);
    settle();
    EXPECT_EQ(loggedIds(), QStringList({"P5"}));
    pressUndo();
    settle();
    EXPECT_EQ(storedFlag("P2"), "1");
    EXPECT_EQ(loggedIds(), QStringList({"P2", "P5"}));
}

// An Undo of a withdrawal that cannot be written says so and leaves the program withdrawn.
TEST_F(ResultsTest, AnUndoOfAWithdrawalThatCannotBeWrittenLeavesItWithdrawn) {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    ASSERT_TRUE(DB::announcementLog);
    program("P5", "Oppana", "senior", "1", "1");
    entry("e1", "P5", "S3", "1");
    AnnouncementRecorder recorder(*DB::announcementLog, *DB::program);
    auto* page = show(new Results);
    clickAnnounce(page, "P2");
    answer(true);
    settle();
    EXPECT_EQ(loggedIds(), QStringList({"P5"}));
    bars.clear();
    {
        FileSizeLimit limit(DB::announcementLog->fileSize());
        pressUndo();
    }
    EXPECT_EQ(storedFlag("P2"), "0");
    ASSERT_TRUE(offer());
    EXPECT_EQ(offer()->message(),
              "Could not undo: \u2068Essay\u2069 (\u2068Junior\u2069) is not announced.");
    ASSERT_FALSE(bars.empty());
    EXPECT_TRUE(
        bars[0].text.startsWith("Could not keep the place of \u2068Essay\u2069 "
                                "(\u2068Junior\u2069) among the latest results: "))
        << bars[0].text.toStdString();
    EXPECT_EQ(bars[0].color, theme::failure);
}

TEST_F(ResultsTest, AnnouncementThatCannotBeStoredShowsARedBarAndSendsNothing) {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    auto* page = show(new Results);
    clickAnnounce(page, "P1");
    {
        FileSizeLimit limit(DB::program->fileSize());
        answer(true);
    }
    EXPECT_FALSE(offer()) << "nothing to undo";
    EXPECT_EQ(storedFlag("P1"), "0");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(bars[0].text.startsWith("Could not save the announcement of Poster art: "))
        << bars[0].text.toStdString();
    EXPECT_EQ(bars[0].color, theme::failure);
    settle();
    EXPECT_EQ(shownIds(page), QStringList({"P2", "P1", "P4"}));
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ResultsTest, SearchMatchesEveryWordInNamesIdsAndSectionsAndChipsNarrowIt) {
    auto* page = show(new Results);
    auto* search = page->findChild<QLineEdit*>("resultsSearch");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->placeholderText(), "Search programs");
    EXPECT_EQ(search->accessibleName(), "Search programs");
    const struct {
        const char* typed;
        QStringList shown;
    } cases[] = {
        {"ART", {"P1"}},                            // Poster art
        {"e", {"P2", "P1", "P4"}}, {"p4", {"P4"}},  // the id
        {"senior", {"P1"}},                         // by its section
        {"art senior", {"P1"}},    {"art junior", {}},
        {"e jun", {"P2"}},         {"Anu", {}},  // not by participants
        {"", {"P2", "P1", "P4"}},
    };
    for (const auto& c : cases) {
        search->clear();
        QTest::keyClicks(search, c.typed);
        EXPECT_EQ(shownIds(page), c.shown) << c.typed;
    }

    // A chip narrows what the search shows; what matches nothing says so in place of the list.
    auto* chips = page->findChild<SectionBar*>("resultsSections");
    ASSERT_TRUE(chips);
    auto* stack = page->findChild<QStackedWidget*>();
    QTest::mouseClick(chips->button("junior"), Qt::LeftButton);
    EXPECT_EQ(shownIds(page), QStringList({"P2"}));
    QTest::keyClicks(search, "debate");
    EXPECT_EQ(stack->currentWidget()->objectName(), "resultsNoMatch");
    EXPECT_EQ(page->findChild<QLabel*>("noMatch")->text(), "No Junior programs match “debate”");
    QTest::mouseClick(chips->button("minor"), Qt::LeftButton);
    search->clear();
    // P3 is a minor program, but without a ranked participant.
    EXPECT_EQ(page->findChild<QLabel*>("noMatch")->text(), "No Minor program has a result yet");
    QTest::keyClicks(search, "debate");
    QTest::mouseClick(chips->button("all"), Qt::LeftButton);
    EXPECT_EQ(shownIds(page), QStringList({"P4"}));
    EXPECT_EQ(stack->currentWidget(), page->list());
    search->clear();
    // A redraw caused by the box keeps the search applied.
    QTest::keyClicks(search, "art");
    clickAnnounce(page, "P1");
    settle();
    EXPECT_EQ(shownIds(page), QStringList({"P1"}));
}

TEST_F(ResultsTest, CertificatesPrintTheAnnouncedProgramsTheSearchShows) {
    auto* page = show(new Results);
    auto* button = page->findChild<QAbstractButton*>("resultsCertificates");
    auto* search = page->findChild<QLineEdit*>("resultsSearch");
    ASSERT_TRUE(button && search);
    EXPECT_TRUE(button->isEnabled());  // P2 is announced
    QTest::keyClicks(search, "art");   // only P1, not announced
    EXPECT_FALSE(button->isEnabled());
    clickAnnounce(page, "P1");
    answer(true);
    EXPECT_TRUE(button->isEnabled());

    search->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    auto* preview = Navigator::instance()->host()->findChild<CertificatePreview*>();
    ASSERT_TRUE(preview);
    // P1 then P2, in the program box's order; P1's participants in rank order ("10" last), its
    // participant without a student record named above the pages.
    QStringList shown;
    for (const Certificate& c : preview->list().certificates)
        shown << c.programId + " " + c.student;
    EXPECT_EQ(shown, QStringList({"P1 Chitra", "P1 ", "P1 Anu", "P1 Bala", "P2 Anu"}));
    EXPECT_TRUE(preview->findChild<QLabel*>("certificateProblems")->text().contains("a4"));
}

TEST_F(ResultsTest, EmptyProgramBoxOffersTheDownloadAndShowsTheListOnceFilled) {
    // Only the programs are removed. The participations stay, so the downloaded P4 already has a
    // ranked entry and gets a row as soon as its record arrives.
    DB::program->clear();
    server.setAnswer([](const ReceivedRequest&, int) {
        return CraftedReply{httpResponse(
            200, "application/json",
            R"({"statusMsg":"AVAILABLE","data":[{"id":"P4","name":"Debate","section":"premier",)"
            R"("type":"s","resultDeclared":"0","resultAnnounced":"0"}]})")};
    });
    auto* page = show(new Results);
    auto* stack = page->findChild<QStackedWidget*>();
    ASSERT_EQ(stack->currentWidget()->objectName(), "resultsEmpty");
    EXPECT_EQ(stack->currentWidget()->findChild<QLabel*>("emptyMessage")->text(),
              "No Programs Found");
    auto* fetch = stack->currentWidget()->findChild<FxButtonLarge*>("emptyAction");
    EXPECT_EQ(fetch->text(), "Fetch Programs");
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].text, "Fetching Programs...");
    EXPECT_EQ(bars[0].color, theme::progress);
    // Nothing in the test refreshes the screen: the page has to switch from the empty state to the
    // list by following the box.
    ASSERT_TRUE(waitFor([&] { return stack->currentWidget() == page->list(); }));
    EXPECT_EQ(server.requests()[0].target,
              "/oldApi/api/getProgramData.php?api=" + kTestApiKey.toUtf8());
    EXPECT_EQ(shownIds(page), QStringList({"P4"}));
}

TEST_F(ResultsTest, PrintResultOpensTheResultDocumentOfItsProgram) {
    auto* page = show(new Results);
    QWidget* viewport = page->list()->viewport();
    clickRow(page, "P1");
    const QModelIndex printRow =
        page->model()->index(0, 0, page->model()->index(page->model()->rowOf("P1"), 0));
    const QRect row = page->list()->visualRect(printRow);
    // Twenty pixels from the right edge is still on the line but outside the button, so the line
    // as a whole does not react to the mouse.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(row.right() - 20, row.center().y()));
    EXPECT_TRUE(nav->openDialogs().isEmpty());  // beside the button

    QTest::mouseClick(viewport, Qt::LeftButton, {}, ResultsDelegate::printButtonRect(row).center());
    auto* preview = topDialog<PrintPreview>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->kind(), "result");
    // The subject is a variant. For a result document it holds the program ID as a string, and
    // std::get would throw for another type.
    EXPECT_EQ(std::get<QString>(preview->subject()), "P1");
    // Closed so that the next topDialog call cannot find this preview again.
    nav->openDialogs().last()->dismiss();
    settle();

    // From the keyboard: Enter on the "Print Result" line of another program.
    clickRow(page, "P2");
    page->list()->setFocus();
    page->list()->setCurrentIndex(
        page->model()->index(0, 0, page->model()->index(page->model()->rowOf("P2"), 0)));
    QTest::keyClick(page->list(), Qt::Key_Return);
    preview = topDialog<PrintPreview>();
    ASSERT_TRUE(preview);
    // A different program than before shows that the preview takes its subject from the current
    // line and not from the earlier click.
    EXPECT_EQ(std::get<QString>(preview->subject()), "P2");
}

TEST_F(ResultsTest, MenuEntriesOpenTheThreeScreens) {
    registerPages(*nav);
    for (const char* key : {"results", "teams", "champions"}) {
        ASSERT_TRUE(nav->openMenuKey(key)) << key;
        // The menu key is also the object name of the page it opens, so one string serves for both
        // checks.
        EXPECT_EQ(nav->currentPage()->objectName(), key);
    }
}

}  // namespace

namespace {

// A program opened near the bottom of the list, by a tap or by Enter, scrolls up so that its
// participants are in view; a program with more participants than the view holds keeps its own
// row at the top. A redraw reopens rows without scrolling.
TEST_F(ResultsTest, AnOpenedProgramScrollsIntoViewWithItsParticipants) {
    for (int p = 10; p < 40; ++p) {
        const QByteArray id = "Q" + QByteArray::number(p);
        program(id.constData(), "Dance", "minor", "0", "0");
        for (int s = 0; s < (p == 39 ? 30 : 3); ++s) {
            const QByteArray key = id + "-" + QByteArray::number(s);
            entry(key.constData(), id.constData(), "S1", QByteArray::number(s + 1).constData());
        }
    }
    auto* page = show(new Results);
    ResultsView* view = page->list();
    const QRect viewport = view->viewport()->rect();
    const auto bottomRow = [&] {
        // The last program row that is whole in view, not at the top.
        for (int row = page->model()->rowCount() - 1; row > 0; --row) {
            const QModelIndex index = page->model()->index(row, 0);
            if (viewport.contains(view->visualRect(index))) return index;
        }
        return QModelIndex();
    };
    // Whole in view; the tree view puts a row scrolled up from below flush with the viewport's
    // lower edge, whose last pixel row it counts in its visual rectangle.
    const auto inView = [&](const QModelIndex& index) {
        return viewport.adjusted(0, 0, 0, 1).contains(view->visualRect(index));
    };

    QModelIndex program = bottomRow();
    ASSERT_TRUE(program.isValid());
    const QRect r = view->visualRect(program);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() + r.width() / 3, r.center().y()));
    settle();
    ASSERT_TRUE(view->isExpanded(program));
    std::cerr << "viewport " << viewport.height() << " prog " << view->visualRect(program).top()
              << " child " << view->visualRect(page->model()->index(3, 0, program)).bottom()
              << " sb " << view->verticalScrollBar()->value() << "/"
              << view->verticalScrollBar()->maximum() << "\n";
    EXPECT_TRUE(inView(program));
    EXPECT_TRUE(inView(page->model()->index(3, 0, program)));  // the last of its three

    view->collapse(program);
    view->verticalScrollBar()->setValue(0);
    program = bottomRow();
    view->setFocus();
    view->setCurrentIndex(program);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(view->isExpanded(program));
    EXPECT_TRUE(inView(page->model()->index(3, 0, program)));

    // Q39 has thirty: its own row stands at the top.
    const QModelIndex big = page->model()->index(page->model()->rowOf("Q39"), 0);
    view->expand(big);
    EXPECT_EQ(view->visualRect(big).top(), 0);

    // A redraw keeps the rows open and the list where it was.
    const int scroll = view->verticalScrollBar()->value();
    view->verticalScrollBar()->setValue(scroll / 2);
    put(*DB::students, "S1", {{"id", "S1"}, {"name", "Anu R"}, {"team", "C1"}});
    settle();
    EXPECT_TRUE(view->isExpanded(page->model()->index(page->model()->rowOf("Q39"), 0)));
    EXPECT_EQ(view->verticalScrollBar()->value(), scroll / 2);
}

}  // namespace
