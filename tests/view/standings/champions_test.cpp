// The champions screen through its widgets.

#include "view/champions/champions.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "components/common/controls.h"
#include "components/common/print_preview.h"
#include "components/common/theme.h"
#include "components/common/view_item.h"
#include "models/db.h"
#include "screen_fixture.h"
#include "view/teams/list_rows.h"
#include "view/teams/section_bar.h"

namespace {

// One text per row, "name | points", in the order shown, so that a single comparison covers
// ranking, names and points.
QStringList rowsOf(const QListView* list) {
    QStringList out;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        out << index.data().toString() + " | " + index.data(Qt::UserRole + 2).toString();
    }
    return out;
}

// The champions screen is driven by clicks on its section buttons, rows and actions, and read back
// through its list model. Entries are added to the small fest before the page is opened. They
// bring in a student without a record and two students level on points, the cases where naming and
// placing need care. The last test leaves the boxes empty instead, so that the screen offers its
// download.
class ChampionsTest : public ScreenTest {};

TEST_F(ChampionsTest, SectionsStartOnMinorAtEveryVisitAndRankTheirStudents) {
    putSmallFest();
    // A student without a record, in an individual junior program.
    put(*DB::programList, "7",
        {{"id", "7"},
         {"programid", "J1"},
         {"studentid", "S9"},
         {"campusId", "C2"},
         {"rank", "2"},
         {"grade", "a"}});
    auto* page = show(new Champions);
    auto* bar = page->findChild<SectionBar*>("sectionBar");
    auto* stack = page->findChild<QStackedWidget*>();
    auto* list = page->findChild<QListView*>("championsList");
    ASSERT_TRUE(bar && stack && list);
    // The texts are collected in child order, so the comparison also fixes the order of the
    // buttons.
    QStringList labels;
    for (auto* b : bar->findChildren<QPushButton*>()) labels << b->text();
    EXPECT_EQ(labels, QStringList({"Minor", "Premier", "Sub Junior", "Junior", "Senior"}));
    EXPECT_EQ(page->sectionFilter(), "minor");
    EXPECT_TRUE(bar->button("minor")->isChecked());

    // Nobody ranked in an individual minor program: nothing to print either.
    ASSERT_EQ(stack->currentWidget()->objectName(), "championsEmpty");
    EXPECT_FALSE(page->findChild<QWidget*>("printChampions")->isEnabled());
    EXPECT_EQ(stack->currentWidget()->findChild<QLabel*>("emptyMessage")->text(),
              "No Student Found");

    // The stack changes from the empty message to the list, and printing becomes possible together
    // with it.
    QTest::mouseClick(bar->button("junior"), Qt::LeftButton);
    ASSERT_EQ(stack->currentWidget(), list);
    EXPECT_TRUE(page->findChild<QWidget*>("printChampions")->isEnabled());
    // Chitra's unannounced result counts; the group program and rank 0 add nothing.
    EXPECT_EQ(rowsOf(list), QStringList({"Chitra | 70", "Anu | 40", "Unknown | 30"}));
    QTest::mouseClick(bar->button("senior"), Qt::LeftButton);
    EXPECT_EQ(rowsOf(list), QStringList({"Anu | 30"}));
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The first page was left on Senior. A new page must not inherit that choice.
    auto* again = show(new Champions);
    EXPECT_EQ(again->sectionFilter(), "minor");
    EXPECT_TRUE(again->findChild<SectionBar*>()->button("minor")->isChecked());
}

TEST_F(ChampionsTest, RowsOpenTheStudentViewAlsoForAStudentWithoutRecord) {
    putSmallFest();
    // First place with A+ is worth 40, which puts the student without a record above Anu's 30 and
    // so on row 0.
    put(*DB::programList, "7",
        {{"id", "7"},
         {"programid", "S1"},
         {"studentid", "S9"},
         {"campusId", "C2"},
         {"rank", "1"},
         {"grade", "aplus"}});
    auto* page = show(new Champions);
    QTest::mouseClick(page->findChild<SectionBar*>()->button("senior"), Qt::LeftButton);
    auto* list = page->findChild<QListView*>("championsList");
    ASSERT_EQ(rowsOf(list), QStringList({"Unknown | 40", "Anu | 30"}));

    // The recorded student is opened first and the one without a record second, so the ordinary
    // path is proved before the special one.
    for (int row : {1, 0}) {
        const QModelIndex index = list->model()->index(row, 0);
        // Item views receive mouse events on their viewport, and visualRect() is in the viewport's
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        auto* dialog = topDialog<ViewItem>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title(), row == 1 ? "Anu" : "Unknown");
        EXPECT_TRUE(dialog->body());
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("viewItemClose"), Qt::LeftButton);
        settle();
        // The dialog has to be gone before the next round, or topDialog could return the one just
        // closed.
        EXPECT_TRUE(nav->openDialogs().isEmpty());
    }
}

// Two students of the same name with the same points share a place, ordered by id; the next
// place counts both. Each row names the team and the Morvane ID, and Print opens the section's
// champions document.
TEST_F(ChampionsTest, RowsShowPlaceTeamAndMorvaneIdAndPrintTheSection) {
    putSmallFest();
    // A second Anu, in another team and with another Morvane ID. First place with A+ in the junior
    // program U1 gives her 40 points, level with the first Anu.
    put(*DB::students, "S4", {{"id", "S4"}, {"name", "Anu"}, {"team", "C3"}, {"morvaneId", "M4"}});
    put(*DB::programList, "7",
        {{"id", "7"},
         {"programid", "U1"},
         {"studentid", "S4"},
         {"campusId", "C3"},
         {"rank", "1"},
         {"grade", "aplus"}});
    put(*DB::programList, "8",
        {{"id", "8"},
         {"programid", "J1"},
         {"studentid", "S9"},
         {"campusId", "C2"},
         {"rank", "2"},
         {"grade", "a"}});
    auto* page = show(new Champions);
    QTest::mouseClick(page->findChild<SectionBar*>()->button("junior"), Qt::LeftButton);
    auto* list = page->findChild<QListView*>("championsList");
    ASSERT_TRUE(list);
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex i = list->model()->index(row, 0);
        // Place, name, team with Morvane ID, and points. The two characters removed are Unicode's
        // first-strong isolate and its closing mark; they are invisible and would make the plain
        // expected texts differ.
        rows << QStringList{i.data(rowrole::Leading).toString(), i.data().toString(),
                            i.data(rowrole::Subtitle)
                                .toString()
                                .remove(QChar(0x2068))
                                .remove(QChar(0x2069)),
                            i.data(rowrole::Trailing).toString()}
                    .join(" | ");
    }
    // The places run 1, 2, 2, 4, because the tie takes up two places. The last subtitle is empty
    // although the entry names team C2: without a student record there is neither team nor ID to
    // show.
    EXPECT_EQ(rows, QStringList({"1 | Chitra | Beta · M3 | 70", "2 | Anu | Alpha · M1 | 40",
                                 "2 | Anu | Gamma · M4 | 40", "4 | Unknown |  | 30"}));
    // Row 2 is the second of the tied rows. Its read-out says place 2, not the row's position in
    // the list.
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(),
              "Place 2, Anu, team Gamma, Morvane ID M4, 40 points");

    auto* print = page->findChild<QAbstractButton*>("printChampions");
    ASSERT_TRUE(print);
    EXPECT_EQ(print->text(), "Print");
    QTest::mouseClick(print, Qt::LeftButton);
    settle();
    auto* preview = topDialog<DocumentPreview>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->objectName(), "championsPrintPreview");
    // The preview gets its page some time after it opens, so the count is waited for. On failure
    // the preview's own message is printed.
    ASSERT_TRUE(waitFor([&] { return preview->pageCount() == 1; }))
        << preview->message().toStdString();
}

TEST_F(ChampionsTest, FetchProgramsOfTheEmptyStateStartsTheProgramDownload) {
    // Replaces the fixture's answer for all requests. The small fest is not stored here, so the
    // Minor section is empty and the one program counted below can only come from this reply.
    server.setAnswer([](const ReceivedRequest&, int) {
        return CraftedReply{httpResponse(
            200, "application/json",
            R"({"statusMsg":"AVAILABLE","data":[{"id":"P1","name":"Essay","section":"minor"}]})")};
    });
    auto* page = show(new Champions);
    auto* fetch = page->findChild<FxButtonLarge*>("emptyAction");
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->text(), "Fetch Programs");
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].text, "Fetching Programs...");
    EXPECT_EQ(bars[0].color, theme::progress);
    ASSERT_TRUE(waitFor([&] { return DB::program->count() == 1; }));
    EXPECT_EQ(server.requests()[0].target,
              "/oldApi/api/getProgramData.php?api=" + kTestApiKey.toUtf8());
    // Still the single progress bar: the finished download adds none of its own.
    EXPECT_EQ(bars.size(), 1u);
}

}  // namespace
