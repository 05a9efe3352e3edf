// Before a point table is imported: the standings screens say so instead of listing zeros, and
// follow the import at once.

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "components/common/notice.h"
#include "components/common/view_item.h"
#include "models/db.h"
#include "screen_fixture.h"
#include "view/champions/champions.h"
#include "view/configs/configs.h"
#include "view/my_app.h"
#include "view/teams/section_bar.h"
#include "view/teams/teams.h"

namespace {

// Checks what the standings pages and the team dialog show while no usable points are stored, and
// how they react when a value arrives. Both tests fill the fixture's small data set, clear
// DB::rankPoint and register the pages, then open a view through the fixture and read its widgets
// by object name. Every change goes straight into DB::rankPoint, followed by settle() before the
// widgets are read again, so the views have to pick the change up themselves. One key, switched
// between 0, 40 and absent, drives all the states.
class NoPointsTest : public ScreenTest {};

// Each row's title and trailing figure, "title | figure", in text order (equal points have an
// order of their own, which is not what this tests).
QStringList rowsOf(const QListView* list) {
    QStringList out;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        // A missing figure converts to an empty string, so the row keeps its separator: "Alpha -
        // C1" without points becomes "Alpha - C1 | ". The expected lists and the endsWith check
        // below depend on that trailing space.
        out << index.data().toString() + " | " + index.data(Qt::UserRole + 2).toString();
    }
    out.sort();
    return out;
}

TEST_F(NoPointsTest, TeamsAndChampionsSayWhyInsteadOfListingZeros) {
    putSmallFest();
    DB::rankPoint->clear();
    registerPages(*nav);

    struct Screen {
        const char* name;
        // A factory rather than a page, so each page is built inside the loop, after the key has
        // been put to 0.
        std::function<SectionPage*()> make;
        const char* list;
        const char* section;
        // Expected rows while there are no points, written in sorted order because rowsOf sorts
        // its result.
        QStringList without;
    };
    const Screen screens[] = {
        {"Teams",
         [] { return new Teams; },
         "standingsList",
         "all",
         {"Alpha - C1 | ", "Beta - C2 | ", "Gamma - C3 | "}},
        {"Champions",
         [] { return new Champions; },
         "championsList",
         "junior",
         {"Anu | ", "Chitra | "}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        // A key stored as 0 is no point table either.
        DB::rankPoint->put(boxstore::Key("1-aplus-ind"), boxstore::Value("0"));
        settle();
        SectionPage* page = show(screen.make());
        QTest::mouseClick(page->findChild<SectionBar*>("sectionBar")->button(screen.section),
                          Qt::LeftButton);
        auto* notice = page->findChild<Notice*>("noPointsNotice");
        auto* list = page->findChild<QListView*>(screen.list);
        // The pointers are dereferenced from here on, so a missing widget must end the test here.
        ASSERT_TRUE(notice && list);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(
            notice->text(),
            QStringLiteral("No points configured yet \u2014 import the point table in Settings"));
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(notice);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
        EXPECT_EQ(alert->text(QAccessible::Name), notice->text());
        EXPECT_EQ(rowsOf(list), screen.without) << "the rows stay, without their zeros";
        // The spoken text of a row is separate from its painted figure, so it is checked on its
        // own for a leftover mention of points.
        EXPECT_FALSE(list->model()
                         ->index(0, 0)
                         .data(Qt::AccessibleTextRole)
                         .toString()
                         .contains(QStringLiteral("points")));

        // The import shows at once: the notice goes, the figures come.
        DB::rankPoint->put(boxstore::Key("1-aplus-ind"), boxstore::Value("40"));
        settle();
        EXPECT_FALSE(notice->isVisible());
        for (const QString& row : rowsOf(list))
            EXPECT_FALSE(row.endsWith(QStringLiteral("| "))) << row.toStdString();
        // The loop above would pass on an empty list; comparing the count shows that the import
        // dropped no rows.
        EXPECT_EQ(rowsOf(list).size(), screen.without.size());
        // Going back to 0 brings the notice back on the same open page, which the click on its
        // button below needs.
        DB::rankPoint->put(boxstore::Key("1-aplus-ind"), boxstore::Value("0"));
        settle();
        ASSERT_TRUE(notice->isVisible());

        // Its button leads to the point table.
        QTest::mouseClick(notice->findChild<QPushButton*>("openSettings"), Qt::LeftButton);
        settle();
        EXPECT_TRUE(qobject_cast<Settings*>(nav->currentPage()));
    }
}

TEST_F(NoPointsTest, TeamViewSaysWhyInsteadOfTilesOfZerosAndFollowsTheImport) {
    putSmallFest();
    DB::rankPoint->clear();
    registerPages(*nav);
    auto* page = show(new Teams);
    auto* list = page->findChild<QListView*>("standingsList");
    // The index is used at once, before any store change, because a plain QModelIndex is not kept
    // up to date when the model changes.
    const QModelIndex alpha = list->model()->index(0, 0);
    ASSERT_EQ(alpha.data().toString(), "Alpha - C1");
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the list
    // itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(alpha).center());
    auto* dialog = topDialog<ViewItem>();
    ASSERT_TRUE(dialog);
    auto* notice = dialog->findChild<Notice*>("noPointsNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(),
              QStringLiteral("No points configured yet \u2014 import the point table in Settings"));
    EXPECT_EQ(dialog->findChild<QLabel*>("teamPointsHeading")->text(), "Team Points");
    EXPECT_TRUE(dialog->findChildren<QWidget*>("pointCell").isEmpty()) << "no tiles of zeros";
    EXPECT_TRUE(dialog->findChild<QListView*>("membersList")) << "the members stay";

    // The import shows at once in the open view.
    DB::rankPoint->put(boxstore::Key("1-aplus-ind"), boxstore::Value("40"));
    settle();
    // Unlike on the pages, where the notice is only hidden, here it can no longer be found in the
    // dialog. The earlier pointer must not be used after this, and the notice is looked up afresh
    // once the points are cleared again.
    EXPECT_FALSE(dialog->findChild<Notice*>("noPointsNotice"));
    EXPECT_EQ(dialog->findChild<QLabel*>("teamPointsHeading")->text(), "Team Points - 40");
    // One stored key is enough to bring up all five cells, not just one for the key that has a
    // value.
    EXPECT_EQ(dialog->findChildren<QWidget*>("pointCell").size(), 5);

    // Its button leads to the point table, closing the view over the page.
    DB::rankPoint->clear();
    settle();
    notice = dialog->findChild<Notice*>("noPointsNotice");
    ASSERT_TRUE(notice);
    QTest::mouseClick(notice->findChild<QPushButton*>("openSettings"), Qt::LeftButton);
    settle();
    // Both results matter: Settings becoming the current page would not by itself show that the
    // dialog above it had closed.
    EXPECT_TRUE(nav->openDialogs().isEmpty());
    EXPECT_TRUE(qobject_cast<Settings*>(nav->currentPage()));
}

}  // namespace
