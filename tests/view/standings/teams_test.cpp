// The team standings screen and a team's view through their widgets.

#include "view/teams/teams.h"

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
#include "view/teams/section_bar.h"
#include "view/teams/single_view.h"

namespace {

// "title | trailing" of every row of a browsing list, in order.
QStringList rowsOf(const QListView* list) {
    QStringList out;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // A row without trailing data gives an invalid variant, which turns into an empty string,
        // so its line ends in "| " with nothing after it.
        out << index.data().toString() + " | " + index.data(Qt::UserRole + 2).toString();
    }
    return out;
}

void clickRow(QListView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    // Scroll before asking for the rectangle: visualRect is relative to the viewport, and a row
    // scrolled out of sight would give a point that no click can reach. The click goes to the
    // viewport, as item views take their mouse input there.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// The fill of a section button, away from its label.
QColor fillOf(QPushButton* button) {
    // Six pixels in from the left edge at half height, so that the text's colour is not sampled.
    return button->grab().toImage().pixelColor(6, button->height() / 2);
}

class TeamsTest : public ScreenTest {};

TEST_F(TeamsTest, SectionButtonsReorderTheStandingsAndChangeThePointsShown) {
    putSmallFest();
    auto* page = show(new Teams);
    auto* list = page->findChild<QListView*>("standingsList");
    auto* bar = page->findChild<SectionBar*>("sectionBar");
    // A failed lookup ends the test here, before either pointer is used.
    ASSERT_TRUE(list && bar);
    QStringList labels;
    for (auto* b : bar->findChildren<QPushButton*>()) labels << b->text();
    EXPECT_EQ(labels, QStringList({"Minor", "Premier", "Sub Junior", "Junior", "Senior", "Total"}));
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Junior: Beta has Chitra's 30 in J1 and 25 for the group program J2, 55 in all, which puts it
    // above Alpha with Anu's 40. The total adds Anu's senior 30 to Alpha, giving 70. Chitra's
    // first place in U1 adds nothing, as U1 is not announced. Teams level on points stand in the
    // order C1, C2, C3.
    const struct {
        const char* key;
        QStringList rows;
    } cases[] = {
        {"all", {"Alpha - C1 | 70", "Beta - C2 | 55", "Gamma - C3 | 0"}},
        {"junior", {"Beta - C2 | 55", "Alpha - C1 | 40", "Gamma - C3 | 0"}},
        {"senior", {"Alpha - C1 | 30", "Beta - C2 | 0", "Gamma - C3 | 0"}},
        {"minor", {"Alpha - C1 | 0", "Beta - C2 | 0", "Gamma - C3 | 0"}},
    };
    for (const auto& c : cases) {
        // "all" is not clicked, so its case checks the state a fresh page starts in. It therefore
        // has to stay first in the table.
        if (QString(c.key) != "all") QTest::mouseClick(bar->button(c.key), Qt::LeftButton);
        EXPECT_EQ(page->sectionFilter(), c.key);
        EXPECT_EQ(rowsOf(list), c.rows) << c.key;
        // Every button is checked in each round, which also proves that the one selected before
        // has gone back to white.
        for (auto* b : bar->findChildren<QPushButton*>()) {
            const bool selected = b == bar->button(c.key);
            EXPECT_EQ(fillOf(b), selected ? theme::accent : QColor(Qt::white))
                << c.key << " " << b->text().toStdString();
        }
    }
    // A new visit starts on "Total" again.
    auto* again = show(new Teams);
    EXPECT_EQ(again->sectionFilter(), "all");
    EXPECT_TRUE(again->findChild<SectionBar*>()->button("all")->isChecked());
}

TEST_F(TeamsTest, PrintResultHandsTheStandingsAsShownToThePreview) {
    putSmallFest();
    auto* page = show(new Teams);
    // A section other than the starting one, so that a preview falling back to "all" would fail.
    QTest::mouseClick(page->findChild<SectionBar*>()->button("junior"), Qt::LeftButton);
    QTest::mouseClick(page->findChild<FxIconLargeButton*>("printResult"), Qt::LeftButton);
    auto* preview = topDialog<TeamPrintPreview>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->sectionFilter(), "junior");
    EXPECT_EQ(preview->standings(), page->standings());  // the list drawn, not a recomputation
    QStringList order;
    for (const StandingsEntry& entry : *preview->standings())
        order << entry.team.name + " " + QString::number(entry.pointsFor("junior"));
    EXPECT_EQ(order, QStringList({"Beta 55", "Alpha 40", "Gamma 0"}));
}

TEST_F(TeamsTest, TeamViewWithAStudentViewOverItClosesOneAtATime) {
    putSmallFest();
    auto* page = show(new Teams);
    auto* list = page->findChild<QListView*>("standingsList");
    // Row 0 is Alpha because the page starts on the total, where 70 leads; under "junior" it would
    // be Beta.
    clickRow(list, 0);  // Alpha
    auto* teamDialog = topDialog<ViewItem>();
    ASSERT_TRUE(teamDialog);
    EXPECT_EQ(teamDialog->title(), "Alpha");
    auto* view = qobject_cast<SingleTeamView*>(teamDialog->body());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->findChild<QLabel*>("teamPointsHeading")->text(), "Team Points - 70");
    QStringList tiles;
    for (QWidget* cell : view->findChildren<QWidget*>("pointCell"))
        tiles << cell->findChild<QLabel*>("pointCellLabel")->text() + " " +
                     cell->findChild<QLabel*>("pointCellValue")->text();
    // The tiles add up to the heading: 40 + 30 = 70.
    EXPECT_EQ(tiles,
              QStringList({"Minor 0", "Premier 0", "Sub Junior 0", "Junior 40", "Senior 30"}));
    auto* members = view->findChild<QListView*>("membersList");
    ASSERT_TRUE(members);
    // Only the students of C1 are listed, without Chitra of C2, and member rows have no trailing
    // text.
    EXPECT_EQ(rowsOf(members), QStringList({"Anu - M1 | ", "Bala - M2 | "}));
    EXPECT_EQ(members->height(), window->height() / 2);

    // Enter on a member opens the student's view on top.
    members->setFocus();
    // The second row is made current, so that opening the first member by default would show "Anu"
    // and fail.
    members->setCurrentIndex(members->model()->index(1, 0));
    QTest::keyClick(members, Qt::Key_Return);
    ASSERT_EQ(nav->openDialogs().size(), 2);
    EXPECT_EQ(topDialog<ViewItem>()->title(), "Bala");

    // Both open dialogs have a button of this name, so the search starts from the topmost one.
    QTest::mouseClick(topDialog<ViewItem>()->findChild<QAbstractButton*>("viewItemClose"),
                      Qt::LeftButton);
    settle();
    ASSERT_EQ(nav->openDialogs().size(), 1);
    // The same object as before, not a team view opened anew.
    EXPECT_EQ(topDialog<ViewItem>(), teamDialog);
    QTest::mouseClick(teamDialog->findChild<QAbstractButton*>("viewItemClose"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(nav->openDialogs().isEmpty());
}

TEST_F(TeamsTest, TeamWithoutResultsOrMembersShowsZerosAndNoMembers) {
    putSmallFest();
    auto* page = show(new Teams);
    clickRow(page->findChild<QListView*>("standingsList"), 2);  // Gamma
    auto* dialog = topDialog<ViewItem>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), "Gamma");
    EXPECT_EQ(dialog->findChild<QLabel*>("teamPointsHeading")->text(), "Team Points - 0");
    for (QWidget* cell : dialog->findChildren<QWidget*>("pointCell"))
        EXPECT_EQ(cell->findChild<QLabel*>("pointCellValue")->text(), "0");
    // The loop above passes when it finds no cells at all; this count rules that out.
    EXPECT_EQ(dialog->findChildren<QWidget*>("pointCell").size(), 5);
    EXPECT_EQ(dialog->findChild<QLabel*>("noMembers")->text(), "No Members found");
    EXPECT_FALSE(dialog->findChild<QListView*>("membersList"));
}

TEST_F(TeamsTest, EmptyTeamBoxOffersTheDownloadAndFollowsTheBox) {
    // Set before the button is pressed, so that the fetch gets this one team whatever it asks for.
    server.setAnswer([](const ReceivedRequest&, int) {
        return CraftedReply{httpResponse(
            200, "application/json",
            R"({"statusMsg":"AVAILABLE","data":[{"id":"9","campusId":"C9","name":"Delta"}]})")};
    });
    auto* page = show(new Teams);
    auto* stack = page->findChild<QStackedWidget*>();
    ASSERT_EQ(stack->currentWidget()->objectName(), "teamsEmpty");
    EXPECT_EQ(stack->currentWidget()->findChild<QLabel*>("emptyMessage")->text(), "No Teams Found");
    auto* fetch = stack->currentWidget()->findChild<FxButtonLarge*>("emptyAction");
    EXPECT_EQ(fetch->text(), "Fetch Teams");
    QTest::mouseClick(fetch, Qt::LeftButton);
    // Checked straight after the click, without waiting for the reply: the bar announces the start
    // of the fetch.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].text, "Fetching Teams...");
    EXPECT_EQ(bars[0].color, theme::progress);
    auto* list = page->findChild<QListView*>("standingsList");
    // The reply arrives through the event loop, and the page must change from the empty state to
    // the list by itself, with no new visit.
    ASSERT_TRUE(waitFor([&] { return stack->currentWidget() == list; }));
    EXPECT_EQ(server.requests()[0].target,
              "/oldApi/api/getCampusData.php?api=" + kTestApiKey.toUtf8());
    // No point table here: the row without a figure.
    EXPECT_EQ(rowsOf(list), QStringList({"Delta - C9 | "}));
}

TEST_F(TeamsTest, PrintResultIsOfferedForAnEmptyList) {
    auto* page = show(new Teams);
    QTest::mouseClick(page->findChild<FxIconLargeButton*>("printResult"), Qt::LeftButton);
    auto* preview = topDialog<TeamPrintPreview>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->sectionFilter(), "all");
    // The list must exist and have no entries; the pointer is tested first because the second half
    // dereferences it.
    EXPECT_TRUE(preview->standings() && preview->standings()->empty());
}

}  // namespace
