// The lists of the standings screens and of a team's view are announced by what they list, as
// the programs and students lists are: a screen reader landing on one says more than "list".

#include <QAbstractItemView>
#include <QAccessible>
#include <QListView>
#include <QTest>
#include <functional>

#include "components/common/view_item.h"
#include "screen_fixture.h"
#include "view/champions/champions.h"
#include "view/results/results.h"
#include "view/teams/teams.h"

namespace {

// Opens the screens one after another in the same window and asks the accessibility interface of
// each list for its name.
class ListNamesTest : public ScreenTest {};

// A widget without an accessible interface gives an empty text, so the comparison fails with a
// readable message instead of a null pointer being followed.
QString accessibleNameOf(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

TEST_F(ListNamesTest, EveryListIsNamedByWhatItLists) {
    putSmallFest();
    const struct {
        const char* screen;
        // Returns the widget to search in. It is a page for the three screens and a dialog for the
        // team's view.
        std::function<QWidget*()> open;
        const char* list;
        const char* name;
    } cases[] = {
        {"Teams", [this] { return show(new Teams); }, "standingsList", "Team standings"},
        {"Champions", [this] { return show(new Champions); }, "championsList", "Champions"},
        {"Results", [this] { return show(new Results); }, "resultsList", "Results"},
        {"a team's view",
         [this]() -> QWidget* {
             // The team's view is reached as a user reaches it, by a click on the first standings
             // row, so the small fest must have put at least one team there.
             auto* standings = show(new Teams)->findChild<QListView*>("standingsList");
             const QModelIndex first = standings->model()->index(0, 0);
             QTest::mouseClick(standings->viewport(), Qt::LeftButton, {},
                               standings->visualRect(first).center());
             return topDialog<ViewItem>();
         },
         "membersList", "Team Members"},
    };
    // The trace names the screen, because the same assertions run for all four.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        QWidget* where = c.open();
        ASSERT_TRUE(where);
        auto* list = where->findChild<QAbstractItemView*>(c.list);
        ASSERT_TRUE(list);
        EXPECT_EQ(accessibleNameOf(list), QString(c.name));
    }
}

}  // namespace
