// The programs screen and a program's view through their widgets.

#include "view/programs/programs.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>

#include "api/download_status.h"
#include "components/common/controls.h"
#include "components/common/data_age.h"
#include "components/common/name_detail.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "components/common/view_item.h"
#include "components/result/history_text.h"
#include "components/result/search_select.h"
#include "functions/result_history.h"
#include "functions/settings.h"
#include "functions/text.h"
#include "models/db.h"
#include "platform_skips.h"
#include "screen_fixture.h"
#include "view/programs/add_result.h"
#include "view/programs/single_view.h"
#include "view/results/results.h"
#include "view/teams/section_bar.h"

namespace {

// Drives the programs page and a program's view through real clicks and keys, over boxes filled by
// the fixture's put helpers. Lookups go through object names and the list's model, so the tests
// see what the user would. Typing filters the list and a sync click writes the box within the same
// call, so those are checked at once; redraws that follow a box change come later and need
// waitUntil. Messages to the user collect in bars as pairs of text and colour.
class ProgramsTest : public ScreenTest {
protected:
    Programs* open() {
        auto* page = new Programs;
        nav->replacePage(page);
        return page;
    }
    // Reads the model the list is showing now, so rows filtered out by the search are missing and
    // the order is the one on screen.
    static QStringList shownNames(Programs* page) {
        QStringList out;
        auto* list = page->findChild<QListView*>("programsList");
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, 0).data().toString();
        return out;
    }
    // Takes the first row with exactly this name. With no such row the index is invalid, and its
    // data reads as empty or false.
    static QModelIndex rowOf(Programs* page, const QString& name) {
        auto* list = page->findChild<QListView*>("programsList");
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == name)
                return list->model()->index(r, 0);
        return {};
    }
    // The click goes to the viewport because visualRect is in viewport coordinates and item views
    // take their mouse events there. The delegate itself works out the button's place from the
    // row's rectangle, so the test holds no pixel offsets of its own.
    static void clickSync(Programs* page, const QModelIndex& index) {
        auto* list = page->findChild<QListView*>("programsList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          ProgramRowDelegate::syncButtonRect(list->visualRect(index)).center());
    }
};

TEST_F(ProgramsTest, EmptyBoxOffersFetchThenTheListFollowsTheBox) {
    Programs* page = open();
    auto* area = page->findChild<QStackedWidget*>();
    ASSERT_TRUE(area);
    EXPECT_EQ(area->currentWidget()->objectName(), "programsEmpty");
    EXPECT_TRUE(page->findChild<QLineEdit*>("programsSearch")->isVisible());
    EXPECT_EQ(page->findChild<MaterialButton*>("programsFetch")->text(), "Fetch Programs");

    // "Fetch Programs" says so and asks the server (a 404 here: the page stays empty).
    uploadAnswer = [](const ReceivedRequest&) {
        return CraftedReply{httpResponse(404, "text/plain", "no")};
    };
    QTest::mouseClick(page->findChild<MaterialButton*>("programsFetch"), Qt::LeftButton);
    // The first bar announces the fetch and the second can only follow it, so waiting for two
    // keeps the checks below from running while the fetch is still under way.
    ASSERT_TRUE(waitUntil([&] { return bars.size() >= 2; }, 5000));
    EXPECT_EQ(bars[0].first, "Fetching Programs...");
    EXPECT_FALSE(
        requestsTo("/oldApi/api/getProgramData.php?api=0123456789abcdef0123456789abcdef").empty());
    EXPECT_EQ(area->currentWidget()->objectName(), "programsEmpty");

    // Puts in one turn redraw once into the list, in box order ("10" before "9").
    putProgram("9", "Mappila Song");
    putProgram("10", "Essay Writing");
    ASSERT_TRUE(waitUntil([&] { return area->currentWidget()->objectName() == "programsList"; }));
    // Keys are ordered as text: "10" comes before "9" because '1' sorts before '9', although "9"
    // was put first.
    EXPECT_EQ(shownNames(page), QStringList({"Essay Writing", "Mappila Song"}));
}

TEST_F(ProgramsTest, SearchMatchesNameOrIdInAnyCaseInBoxOrderAndFollowsTheBox) {
    putProgram("1", "Speech English");
    putProgram("2", "Poem Recitation");
    putProgram("3", "speech malayalam");
    putProgram("4", "Group Song");
    putProgram("P14", "Group Song");
    Programs* page = open();
    auto* search = page->findChild<QLineEdit*>("programsSearch");
    EXPECT_EQ(search->placeholderText(), "Search programs");
    EXPECT_EQ(search->accessibleName(), "Search programs");

    const struct {
        const char* typed;
        QStringList expected;
    } cases[] = {
        {"SPEECH", {"Speech English", "speech malayalam"}},
        {"ecit", {"Poem Recitation"}},
        {"song", {"Group Song", "Group Song"}},
        {"p14", {"Group Song"}},  // the id tells two programs of one name apart
        {"3", {"speech malayalam"}},
        {"4", {"Group Song", "Group Song"}},
        {"g4", {}},  // the name and the id are not one text
        {"zzz", {}},
        {"", {"Speech English", "Poem Recitation", "speech malayalam", "Group Song", "Group Song"}},
    };
    for (const auto& c : cases) {
        search->clear();
        QTest::keyClicks(search, c.typed);
        EXPECT_EQ(shownNames(page), c.expected) << c.typed;
    }

    // A change of the box keeps the search text and shows its matches among the new records.
    QTest::keyClicks(search, "poem");
    ASSERT_EQ(shownNames(page).size(), 1);
    putProgram("5", "Poème lyrique");
    ASSERT_TRUE(waitUntil([&] { return shownNames(page).size() == 2; }));
    EXPECT_EQ(shownNames(page), QStringList({"Poem Recitation", "Poème lyrique"}));
    EXPECT_EQ(search->text(), "poem");
}

// The search takes every word typed against the name, the id and the section; the chips narrow
// it to a section; what matches nothing says so in place of the list.
TEST_F(ProgramsTest, EveryWordFindsNameIdOrSectionAndChipsNarrowTheSearch) {
    putProgram("17", "Kolkali", "subjunior");
    putProgram("18", "Kolkali", "junior");
    putProgram("19", "Kolkali", "senior");
    putProgram("20", "ഒപ്പന", "junior");
    putProgram("21", "نشيد", "minor");
    putProgram("22", "Sub Journalism", "senior");
    Programs* page = open();
    auto* search = page->findChild<QLineEdit*>("programsSearch");
    auto* chips = page->findChild<SectionBar*>("programsSections");
    auto* area = page->findChild<QStackedWidget*>();
    ASSERT_TRUE(search && chips && area);
    QStringList labels;
    for (auto* b : chips->findChildren<QPushButton*>()) labels << b->text();
    EXPECT_EQ(labels, QStringList({"All", "Minor", "Premier", "Sub Junior", "Junior", "Senior"}));
    EXPECT_TRUE(chips->button("all")->isChecked());

    const auto ids = [&] {
        QStringList out;
        auto* list = page->findChild<QListView*>("programsList");
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, 0).data(ProgramListModel::IdRole).toString();
        return out;
    };
    const struct {
        const char* chip;
        const char* typed;
        QStringList shown;
        const char* noMatch;  // the line shown instead of the list, or null
    } cases[] = {
        {"all", "kolkali junior", {"18"}, nullptr},
        {"all", "junior kolkali", {"18"}, nullptr},
        {"all", "Kolkali Sub Junior", {"17"}, nullptr},
        {"all", "kol sub jun", {"17"}, nullptr},
        {"all", "kolkali sub", {"17"}, nullptr},
        {"all", "kolkali 19", {"19"}, nullptr},
        {"all", "ഒപ്പന junior", {"20"}, nullptr},
        {"all", "نشيد", {"21"}, nullptr},
        {"all", "kolkali premier", {}, "No programs match “kolkali premier”"},
        {"all", "sub j", {"17", "22"}, nullptr},  // begins Sub Junior, or as typed in a name
        {"junior", "", {"18", "20"}, nullptr},
        {"junior", "kolkali", {"18"}, nullptr},
        {"senior", "ഒപ്പന", {}, "No Senior programs match “ഒപ്പന”"},
        {"premier", "", {}, "No Premier programs"},
        {"all", "", {"17", "18", "19", "20", "21", "22"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.typed);
        QTest::mouseClick(chips->button(c.chip), Qt::LeftButton);
        search->clear();
        // Typed key by key; the Malayalam and Arabic words as an input method hands them over.
        const QString typed = QString::fromUtf8(c.typed);
        if (typed.toLatin1() == QByteArray(c.typed))
            QTest::keyClicks(search, typed);
        else
            search->insert(typed);
        EXPECT_EQ(ids(), c.shown);
        if (c.noMatch) {
            EXPECT_EQ(area->currentWidget()->objectName(), "programsNoMatch");
            EXPECT_EQ(page->findChild<QLabel*>("noMatch")->text(), QString::fromUtf8(c.noMatch));
        } else {
            EXPECT_EQ(area->currentWidget()->objectName(), "programsList");
        }
    }

    // The chips work from the keyboard, and a redraw of the box keeps the chip and the search.
    chips->button("junior")->setFocus();
    QTest::keyClick(chips->button("junior"), Qt::Key_Space);
    QTest::keyClicks(search, "kol");
    EXPECT_EQ(ids(), QStringList({"18"}));
    putProgram("23", "Kolkali B", "junior");
    ASSERT_TRUE(waitUntil([&] { return ids().size() == 2; }));
    EXPECT_EQ(ids(), QStringList({"18", "23"}));
}

// The result-sync button reads as the press it is: its tooltip and the row's description say
// what a press does, the state is a word of its own; a press saves at once (also with the server
// down) and offers Undo, which sends the opposite flag.
TEST_F(ProgramsTest, SyncPressWritesTheFlagAtOnceWithTheServerDownAndOffersUndo) {
    setAppSettings(
        {closedPortUrl(), QStringLiteral("0123456789abcdef0123456789abcdef"), closedPortUrl()});
    putProgram("7", "Kathaprasangam", "senior", "g", "0", "1");
    Programs* page = open();
    auto* list = page->findChild<QListView*>("programsList");
    const auto toolTip = [&] {
        const QPoint at =
            ProgramRowDelegate::syncButtonRect(list->visualRect(rowOf(page, "Kathaprasangam")))
                .center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return tip;
    };
    const auto described = [&] {
        return rowOf(page, "Kathaprasangam").data(Qt::AccessibleDescriptionRole).toString();
    };
    const auto synced = [&] {
        return rowOf(page, "Kathaprasangam").data(ProgramListModel::SyncedRole).toBool();
    };
    EXPECT_EQ(toolTip(), "Mark the result synced");
    EXPECT_EQ(described(), "Enter opens the program; Space: Mark the result synced");

    // Mouse on the button: synced at once, all ten fields kept, "resultAnnounced" too.
    clickSync(page, rowOf(page, "Kathaprasangam"));
    EXPECT_EQ(field(DB::program, "7", "resultDeclared"), "1");
    EXPECT_EQ(field(DB::program, "7", "resultAnnounced"), "1");
    EXPECT_EQ(DB::program->get(boxstore::Key("7"))->asMap().size(), 10u);
    ASSERT_TRUE(waitUntil(synced));
    EXPECT_EQ(rowOf(page, "Kathaprasangam").data(Qt::AccessibleTextRole).toString(),
              "Kathaprasangam, SENIOR, Result Synced");
    EXPECT_EQ(toolTip(), "Mark the result not synced");
    EXPECT_EQ(described(), "Enter opens the program; Space: Mark the result not synced");
    SnackBar* bar = nav->snacks().currentOffer();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->message(),
              "Marked the result of \u2068Kathaprasangam\u2069 (\u2068Senior\u2069) synced.");

    // Space on the current row switches it back, with no question either.
    list->setFocus();
    list->setCurrentIndex(rowOf(page, "Kathaprasangam"));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(field(DB::program, "7", "resultDeclared"), "0");
    EXPECT_FALSE(nav->topDialog());
    ASSERT_TRUE(waitUntil([&] { return !synced(); }));
    EXPECT_EQ(rowOf(page, "Kathaprasangam").data(Qt::AccessibleTextRole).toString(),
              "Kathaprasangam, SENIOR, Result Not Synced");

    // Undo takes the last press back.
    bar = nav->snacks().currentOffer();
    ASSERT_TRUE(bar && bar->action());
    EXPECT_EQ(bar->message(),
              "Marked the result of \u2068Kathaprasangam\u2069 (\u2068Senior\u2069) not synced.");
    ASSERT_EQ(QApplication::focusWidget(), list);
    QTest::mouseClick(bar->action(), Qt::LeftButton);
    EXPECT_EQ(field(DB::program, "7", "resultDeclared"), "1");
    EXPECT_EQ(QApplication::focusWidget(), list) << "the keyboard stays on the list";
    EXPECT_EQ(
        bar->message(),
        "Undone: the result of \u2068Kathaprasangam\u2069 (\u2068Senior\u2069) is marked synced.");
    ASSERT_TRUE(waitUntil(synced));
    QStringList told;
    for (const auto& [text, color] : bars) {
        told << text;
        EXPECT_EQ(color, theme::progress);
    }
    EXPECT_EQ(
        told,
        QStringList(
            {"Marked the result of \u2068Kathaprasangam\u2069 (\u2068Senior\u2069) synced.",
             "Marked the result of \u2068Kathaprasangam\u2069 (\u2068Senior\u2069) not synced."}));
}

// After a sync press the rows stay where they are while the pointer is on the list, also when a
// download puts a program above them meanwhile; when the pointer leaves, the list takes the box's
// order with the pressed program current and in view.
TEST_F(ProgramsTest, RowsStayUnderThePointerAfterASyncPress) {
    putProgram("5", "Oppana");
    putProgram("7", "Kathaprasangam");
    Programs* page = open();
    auto* list = page->findChild<QListView*>("programsList");
    ASSERT_TRUE(waitUntil([&] { return shownNames(page).size() == 2; }));
    clickSync(page, rowOf(page, "Kathaprasangam"));
    putProgram("10", "Duffmuttu");  // "10" comes first in the box's order
    ASSERT_TRUE(waitUntil([&] { return shownNames(page).size() == 3; }));
    EXPECT_EQ(shownNames(page), QStringList({"Oppana", "Kathaprasangam", "Duffmuttu"}));
    EXPECT_TRUE(rowOf(page, "Kathaprasangam").data(ProgramListModel::SyncedRole).toBool());

    QEvent left(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &left);
    ASSERT_TRUE(waitUntil([&] { return shownNames(page).first() == "Duffmuttu"; }));
    EXPECT_EQ(shownNames(page), QStringList({"Duffmuttu", "Oppana", "Kathaprasangam"}));
    EXPECT_EQ(list->currentIndex(), rowOf(page, "Kathaprasangam"));
}

TEST_F(ProgramsTest, SyncToggleThatCannotBeSavedShowsARedBar) {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    putProgram("7", "Kathaprasangam");
    Programs* page = open();
    {
        FileSizeLimit limit(DB::program->fileSize());
        clickSync(page, rowOf(page, "Kathaprasangam"));
    }
    EXPECT_EQ(field(DB::program, "7", "resultDeclared"), "0");
    ASSERT_TRUE(waitUntil([&] { return !bars.empty(); }));
    EXPECT_TRUE(bars[0].first.startsWith("Could not save the result sync of Kathaprasangam: "))
        << bars[0].first.toStdString();
    EXPECT_EQ(bars[0].second, theme::failure);
}

TEST_F(ProgramsTest, ProgramViewShowsKindSectionAndParticipantsWithUnknownStudents) {
    putStudent("S1", "Anjali", "MV-101");
    putStudent("S2", "Basil", "MV-102");
    putParticipation("P1", "1", "S2");
    putParticipation("P2", "2", "S1");
    putParticipation("P3", "1", "S9");  // no such student
    putParticipation("P4", "1", "S1");

    const struct {
        const char* id;
        const char* type;
        const char* kind;
        QStringList rows;  // empty: the "no participants" text
    } cases[] = {
        {"1",
         "s",
         "Individual",
         {joinNameParts({"Basil", "T1", "MV-102"}), joinNameParts({"Unknown (S9)"}),
          joinNameParts({"Anjali", "T1", "MV-101"})}},
        {"2", "g", "Group", {joinNameParts({"Anjali", "T1", "MV-101"})}},
        {"3", "", "Group", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        putProgram(c.id, "Program", "subjunior", c.type);
        SingleProgramView view(ProgramObj(*DB::program->get(boxstore::Key(c.id))));
        EXPECT_EQ(view.findChild<QLabel*>("programViewSection")->text(), "Subjunior");
        EXPECT_EQ(view.findChild<QLabel*>("programViewType")->text(), c.kind);
        for (const char* name :
             {"programViewAddResult", "programViewPrintParticipants", "programViewPrintResults"})
            EXPECT_TRUE(view.findChild<MaterialButton*>(name)->isEnabled()) << name;
        auto* list = view.findChild<QListView*>("programViewParticipants");
        auto* none = view.findChild<QLabel*>("programViewNoParticipants");
        if (c.rows.isEmpty()) {
            EXPECT_FALSE(list);
            ASSERT_TRUE(none);
            EXPECT_EQ(none->text(),
                      "No participants found. Add Participants through the web portal");
            continue;
        }
        ASSERT_TRUE(list);
        EXPECT_FALSE(none);
        QStringList rows;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            rows << list->model()->index(r, 0).data(Qt::AccessibleTextRole).toString();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(list->height(), window->height() / 2);
    }
}

TEST_F(ProgramsTest, RowOpensTheProgramViewAndItsAddResultOpensTheDialogOverIt) {
    putProgram("1", "Oppana", "senior", "g");
    putParticipation("P1", "1", "S1");
    Programs* page = open();
    auto* list = page->findChild<QListView*>("programsList");

    // Enter on the current row opens the view in the detail dialog, titled with the name.
    list->setFocus();
    list->setCurrentIndex(rowOf(page, "Oppana"));
    QTest::keyClick(list, Qt::Key_Return);
    // The dialog is already open when the key press returns, so no wait is needed.
    ASSERT_EQ(nav->openDialogs().size(), 1);
    auto* item = qobject_cast<ViewItem*>(nav->openDialogs()[0]->content());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), "Oppana");
    ASSERT_TRUE(qobject_cast<SingleProgramView*>(item->body()));

    QTest::mouseClick(item->findChild<MaterialButton*>("programViewAddResult"), Qt::LeftButton);
    ASSERT_EQ(nav->openDialogs().size(), 2);
    auto* dialog = qobject_cast<AddResult*>(nav->openDialogs()[1]->content());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->program().id, "1");
    EXPECT_EQ(dialog->width(), window->width() / 2);

    // Escape closes the topmost dialog only.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().size() == 1; }));
    // The same object must remain, not a view rebuilt in its place.
    EXPECT_EQ(nav->openDialogs()[0]->content(), item);
}

// Each participant row ends with the result recorded for the participant, in grey, and follows
// the participation box while the view is open.
TEST_F(ProgramsTest, ProgramViewRowsShowTheRecordedResultInGreyAndFollowTheBox) {
    putProgram("1", "Oppana");
    putStudent("S1", "Anjali", "MV-101");
    putStudent("S2", "Basil", "MV-102");
    putParticipation("P1", "1", "S1", "1", "aplus");
    putParticipation("P2", "1", "S2");
    viewItem(new SingleProgramView(ProgramObj(*DB::program->get(boxstore::Key("1")))), "Oppana");
    auto* item = qobject_cast<ViewItem*>(nav->openDialogs().back()->content());
    ASSERT_TRUE(item);
    const auto rows = [&](int role) {
        QStringList out;
        auto* list = item->findChild<QListView*>("programViewParticipants");
        for (int r = 0; list && r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, 0).data(role).toString();
        return out;
    };
    EXPECT_EQ(rows(NameDetailDelegate::AsideRole), QStringList({"A+, 1", ""}));
    EXPECT_EQ(rows(Qt::AccessibleTextRole),
              QStringList({joinNameParts({"Anjali", "T1", "MV-101", "A+, 1"}),
                           joinNameParts({"Basil", "T1", "MV-102"})}));

    // Painted at the row's end in the secondary colour: the darkest ink there is grey, where the
    // name's is near black.
    QTest::qWait(50);
    auto* list = item->findChild<QListView*>("programViewParticipants");
    const QImage shot = list->viewport()->grab().toImage();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    const auto darkest = [&](int from, int to) {
        int dark = 255;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = from; x < to; ++x) dark = std::min(dark, qGray(shot.pixel(x, y)));
        return dark;
    };
    const int width = row.width();
    EXPECT_LT(darkest(row.left() + 30, row.left() + width / 3), 80) << "the name";
    const int result = darkest(row.right() - width / 4, row.right());
    EXPECT_GT(result, 80) << "the result, grey";
    EXPECT_LT(result, 200) << "the result is painted";

    putParticipation("P2", "1", "S2", "0", "bplus");
    ASSERT_TRUE(waitUntil([&] {
        return rows(NameDetailDelegate::AsideRole) == QStringList({"A+, 1", "B+, no rank"});
    }));
}

}  // namespace

namespace {

// Programs of one name and section, and one of the same name in another section: the first two
// carry their id after the name on their rows, in their view's title, in the entry dialog and on
// Results; the third does not. Renaming one of the pair while the list is open drops both tags.
TEST_F(ProgramsTest, ProgramsSharingNameAndSectionShowTheirIdAfterTheName) {
    putProgram("17", "Elocution Arabic", "minor", "s", "1", "1");
    putProgram("40", "Elocution Arabic", "minor", "s", "1", "1");
    putProgram("41", "Elocution Arabic", "junior");
    putStudent("S1", "Anu", "M1");
    putParticipation("P1", "17", "S1", "1", "aplus");
    putParticipation("P2", "40", "S1", "2", "a");
    Programs* page = open();
    auto* list = page->findChild<QListView*>("programsList");
    const auto tags = [&] {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex row = list->model()->index(r, 0);
            out << row.data(ProgramListModel::TagRole).toString() + " / " +
                       row.data(Qt::AccessibleTextRole).toString().section(',', 0, 0);
        }
        return out;
    };
    EXPECT_EQ(tags(), QStringList({"#17 / Elocution Arabic #17", "#40 / Elocution Arabic #40",
                                   " / Elocution Arabic"}));

    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(nav->openDialogs().size(), 1);
    auto* item = qobject_cast<ViewItem*>(nav->openDialogs()[0]->content());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), "Elocution Arabic");
    EXPECT_EQ(item->accessibleName(), "Elocution Arabic #40");
    const auto* title = item->findChild<QLabel*>("viewItemTitle");
    EXPECT_EQ(title->textFormat(), Qt::RichText);
    EXPECT_TRUE(title->text().contains("#40</span>")) << title->text().toStdString();

    QTest::mouseClick(item->findChild<MaterialButton*>("programViewAddResult"), Qt::LeftButton);
    ASSERT_EQ(nav->openDialogs().size(), 2);
    auto* dialog = qobject_cast<AddResult*>(nav->openDialogs()[1]->content());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>("addResultProgram")->accessibleName(),
              "Elocution Arabic #40");
    // The picker, which covers the dialog, names the program under its title.
    auto* field = dialog->findChild<SearchSelectFormField*>("searchSelectField");
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    ASSERT_EQ(nav->openDialogs().size(), 3);
    auto* picker = qobject_cast<SearchSelect*>(nav->openDialogs()[2]->content());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->findChild<QLabel*>("searchSelectTitle")->text(), "Select Participant");
    EXPECT_EQ(picker->findChild<QLabel*>("searchSelectProgram")->accessibleName(),
              "Elocution Arabic #40");

    auto* results = new Results;
    nav->replacePage(results);
    QStringList shown;
    for (int r = 0; r < results->model()->rowCount(); ++r)
        shown << results->model()->index(r, 0).data(ResultsModel::TagRole).toString();
    EXPECT_EQ(shown, QStringList({"#17", "#40"}));

    page = open();
    list = page->findChild<QListView*>("programsList");
    putProgram("40", "Elocution Urdu", "minor", "s", "1", "1");
    QCoreApplication::processEvents();
    EXPECT_EQ(tags(),
              QStringList({" / Elocution Arabic", " / Elocution Urdu", " / Elocution Arabic"}));
}

}  // namespace

// Under each participant, the last results this desk sent for them with the server's answers and
// what later downloads showed; "History" shows every change of the program, flags included,
// newest first. Both follow the history box while open.
TEST_F(ProgramsTest, ProgramViewShowsEachParticipantsHistoryAndTheProgramsHistory) {
    putProgram("1", "Mappilappattu");
    putStudent("S1", "Anjali", "MV-101");
    putStudent("S2", "Basil", "MV-102");
    putParticipation("P1", "1", "S1");
    putParticipation("P2", "1", "S2");
    const QString first = noteResultSent("1", "P1", "S1", "Anjali", "nograde,0", "aplus,0");
    noteAnswer(first, HistoryAnswer::Stored);
    const QString second = noteResultSent("1", "P1", "S1", "Anjali", "aplus,0", "b,0");
    noteAnswer(second, HistoryAnswer::Stored);
    putParticipation("P1", "1", "S1", "0", "b");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(noteDownloadedResults(*DB::programList, now), 0) << "the server holds what was sent";
    putParticipation("P1", "1", "S1", "3", "aplus");  // another desk's change, downloaded
    EXPECT_EQ(noteDownloadedResults(*DB::programList, now), 1);
    EXPECT_EQ(noteDownloadedResults(*DB::programList, now), 0) << "noted once";
    const QString refused = noteResultSent("1", "P2", "S2", "Basil", "nograde,0", "a,1");
    noteAnswer(refused, HistoryAnswer::Refused, "the server answered with status 500");

    const auto kept = allHistory(*DB::history);
    ASSERT_EQ(kept.size(), 3u);
    const QString t1 = historyTime(kept[0].at), t2 = historyTime(kept[1].at),
                  t3 = historyTime(kept[2].at), seen = historyTime(now);
    const QString anjali = "History: " + t2 + " A+, no rank → B, no rank — stored by the server; " +
                           seen + " changed to A+, 3 elsewhere; " + t1 +
                           " no grade, no rank → A+, no rank — stored by the server";
    const QString basil = "History: " + t3 +
                          " no grade, no rank → A, 1 — refused by the server: the server "
                          "answered with status 500";
    const auto rows = participantRows("1", *DB::programList, *DB::students);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].history, anjali);
    EXPECT_EQ(rows[1].history, basil);

    SingleProgramView view(ProgramObj(*DB::program->get(boxstore::Key("1"))));
    auto* list = view.findChild<QListView*>("programViewParticipants");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              joinNameParts({"Anjali", "T1", "MV-101", "A+, 3"}) + ". " + anjali);

    QTest::mouseClick(view.findChild<MaterialButton*>("programViewHistory"), Qt::LeftButton);
    auto* history = nav->openDialogs().back()->findChild<QWidget*>("programHistory");
    ASSERT_TRUE(history);
    const auto lines = [&] {
        QStringList out;
        auto* shown = history->findChild<QListView*>("programHistoryList");
        for (int r = 0; shown && r < shown->model()->rowCount(); ++r)
            out << shown->model()->index(r, 0).data().toString();
        return out;
    };
    const QStringList before = {
        t3 + " Basil: no grade, no rank → A, 1 — refused by the server: the server answered "
             "with status 500",
        t2 + " Anjali: A+, no rank → B, no rank — stored by the server; " + seen +
            " changed to A+, 3 elsewhere",
        t1 + " Anjali: no grade, no rank → A+, no rank — stored by the server"};
    EXPECT_EQ(lines(), before);

    // An announcement sent while both are open joins the history view and leaves the rows alone.
    noteFlagSent(HistoryKind::ResultAnnounced, "1", "0", "1");
    QTest::qWait(50);
    const auto flagChange = allHistory(*DB::history).back();
    EXPECT_EQ(lines().value(0), historyTime(flagChange.at) +
                                    " Announcement: not announced → announced — no answer yet");
    EXPECT_EQ(lines().mid(1), before);
    EXPECT_EQ(participantRows("1", *DB::programList, *DB::students)[1].history, basil);

    // A program nothing was sent for says so.
    putProgram("2", "Elocution");
    EXPECT_EQ(programHistoryLines("2"), QStringList());
    ProgramHistory empty("2");
    ASSERT_TRUE(empty.findChild<QLabel*>("programHistoryEmpty"));
    EXPECT_FALSE(empty.findChild<QListView*>("programHistoryList"));
}

// The index built on a worker at start-up: what is read or written before it is handed back
// waits for it, and the index handed back afterwards keeps those changes.
TEST_F(ProgramsTest, HistoryReadAndWrittenWhileItsIndexIsBuiltStaysWhole) {
    putProgram("1", "Mappilappattu");
    putStudent("S1", "Anjali", "MV-101");
    putParticipation("P1", "1", "S1");
    for (int i = 0; i < 300; ++i) noteResultSent("1", "P1", "S1", "Anjali", "nograde,0", "aplus,0");
    const auto lines = [] {
        QStringList out;
        for (const HistoryChange& c : programHistory("1")) out << c.key;
        return out;
    };
    const QStringList before = lines();
    ASSERT_EQ(before.size(), 300);

    // An index to build again, as at start-up: an entry not of this module's making (one it
    // skips) leaves the index behind the box.
    int strays = 0;
    const auto stale = [&] {
        DB::history->put(boxstore::Key(std::to_string(++strays)), boxstore::Value("stray"));
    };
    stale();
    loadHistoryIndex();
    EXPECT_EQ(lines(), before);
    EXPECT_FALSE(historyIndexLoading());
    stale();
    loadHistoryIndex();
    EXPECT_TRUE(historyIndexLoading());
    const QString sent = noteResultSent("1", "P1", "S1", "Anjali", "aplus,0", "b,0");
    ASSERT_TRUE(QTest::qWaitFor([] { return !historyIndexLoading(); }));
    EXPECT_EQ(lines(), QStringList{sent} + before);
    EXPECT_EQ(participantHistory("P1", 1).front().sent, "b,0");
}

// The History line under a row is drawn in the detail's smaller text: its row grows by one line
// of that text, and drawing it warns of nothing (the window font is sized in pixels, so a font
// scaled by its point size came out at full size with a warning).
TEST_F(ProgramsTest, ParticipantHistoryLineIsInTheSmallerDetailText) {
    putProgram("1", "Mappilappattu");
    putStudent("S1", "Anjali", "MV-101");
    putStudent("S2", "Basil", "MV-102");
    putParticipation("P1", "1", "S1");
    putParticipation("P2", "1", "S2");
    noteAnswer(noteResultSent("1", "P1", "S1", "Anjali", "nograde,0", "aplus,0"),
               HistoryAnswer::Stored);

    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg) warnings << text;
        });
    SingleProgramView view(ProgramObj(*DB::program->get(boxstore::Key("1"))));
    view.resize(900, 600);
    view.show();
    auto* list = view.findChild<QListView*>("programViewParticipants");
    ASSERT_TRUE(list);
    list->viewport()->grab();
    const int withHistory = list->visualRect(list->model()->index(0, 0)).height();
    const int without = list->visualRect(list->model()->index(1, 0)).height();
    qInstallMessageHandler(before);

    EXPECT_FALSE(warnings.join('\n').contains("Point size")) << warnings.join('\n').toStdString();
    const QFont small = detailFont(list->font());
    EXPECT_LT(small.pixelSize(), list->font().pixelSize());
    EXPECT_EQ(withHistory - without, QFontMetrics(small).height() + 4);
}

// A desk whose participations are older than five minutes says so where results are read and
// entered, and its link downloads them at once.
TEST_F(ProgramsTest, ViewsSayHowOldTheParticipationsAre) {
    const QDateTime now(QDate(2027, 1, 4), QTime(14, 9));
    const struct {
        std::optional<QDateTime> last;
        bool running;
        QString shown;
    } cases[] = {
        {std::nullopt, false,
         "Participations not downloaded since the application started — Sync Participation"},
        {std::nullopt, true, ""},  // the first download is under way
        {now.addSecs(-4 * 60 - 59), false, ""},
        {now.addSecs(-7 * 60), false, "Data from 14:02 (7 minutes ago) — Sync Participation"},
        {now.addSecs(-90 * 60), false, "Data from 12:39 (over an hour ago) — Sync Participation"},
        {now.addDays(-1), false, "Data from 3 Jan 14:09 (24 hours ago) — Sync Participation"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dataAgeText(c.last, now, c.running), c.shown) << c.shown.toStdString();

    putProgram("1", "Mappilappattu");
    SingleProgramView view(ProgramObj(*DB::program->get(boxstore::Key("1"))));
    auto* line = view.findChild<DataAgeLine*>("dataAge");
    ASSERT_TRUE(line);
    DownloadStatus::instance().noteRefilled(FestData::Participations);
    EXPECT_TRUE(line->isHidden()) << "just downloaded";
    const std::size_t before = requestsTo("/participation/get.php").size();
    emit line->linkActivated(QStringLiteral("sync"));
    EXPECT_TRUE(
        waitUntil([&] { return requestsTo("/participation/get.php").size() == before + 1; }));
}
