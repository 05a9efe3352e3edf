// Fest-day hands and a changing fest through the real widgets: a double click on a control that
// changes data is one press on the row under the first click, a tap that moves between rows does
// nothing, and the screens follow every box they read while they are open, once per event-loop
// turn, keeping their place.

#include <boxstore/entry_batch.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "functions/text.h"
#include "models/db.h"
#include "numbered.h"
#include "screen_fixture.h"
#include "view/champions/champions.h"
#include "view/home/home.h"
#include "view/programs/programs.h"
#include "view/programs/single_view.h"
#include "view/results/results.h"
#include "view/students/single_view.h"
#include "view/students/students.h"
#include "view/teams/section_bar.h"
#include "view/teams/single_view.h"
#include "view/teams/teams.h"

namespace {

// A missing record, a missing field and a field that is not text all give a null text. In the flag
// strings built from it, such a program adds nothing, so the string comes out short and the
// comparison fails.
QString text(boxstore::Box* box, const char* key, const char* field) {
    const auto record = box->get(key);
    const boxstore::Value* v = record ? record->find(field) : nullptr;
    return v && v->isText() ? QString::fromStdString(v->asText()) : QString();
}

// Three rounds, because handling one event can post another. Nothing is waited for here, so work
// that needs time to pass may still be open afterwards.
void settleEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A double click as the window system delivers it: press, release, double click, release. The
// redraw the first click causes comes before the second, as on a real desk.
void doubleClick(QWidget* viewport, const QPoint& at) {
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // Lets the first click take effect, a question opening or a row expanding, so that the second
    // click meets the changed screen.
    settleEvents();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    settleEvents();
}

// Pressed at `from`, released at `to`.
void drag(QWidget* viewport, const QPoint& from, const QPoint& to) {
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The move is delivered before the release, so the view knows the pointer has left the first
    // row.
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    settleEvents();
}

// The part after the bar is left out when a row has no trailing text, as for a participant without
// a result.
QStringList rowsOf(const QAbstractItemModel* model) {
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString trailing = index.data(Qt::UserRole + 2).toString();
        out << index.data().toString() + (trailing.isEmpty() ? QString() : " | " + trailing);
    }
    return out;
}

// Declared ahead because LiveTest names the type in a signature. The full definition comes before
// the function's body, where the members are used.
struct FollowCase;

// Tests that act on open screens and compare what the widgets then show with the boxes and with
// the requests the server received. Click tests restore the programs' flags before each case and
// count uploads from there. Follow tests use a table of cases, each run on emptied and refilled
// boxes: open, read, change a box, run the events, read again. The remaining tests watch one
// screen through a download or a large refill and check how often it redraws and whether it keeps
// its place.
class LiveTest : public ScreenTest {
protected:
    // Runs each case on a fresh small fest, with `addToFest` putting what the cases need beside
    // it: opens the screen, reads what it shows, makes the change and reads it again.
    void runFollowCases(const std::vector<FollowCase>& cases,
                        const std::function<void()>& addToFest = {});
    // Counts from the start of the server, so a caller that wants the uploads of one action has to
    // take the count beforehand.
    int posts() const {
        int n = 0;
        for (const ReceivedRequest& r : server.requests()) n += r.method == "POST";
        return n;
    }
    // Waits for `n` uploads, then a little longer to see that no more come.
    void expectPosts(int n) {
        EXPECT_TRUE(waitFor([&] { return posts() >= n; }, 5000));
        QTest::qWait(150);
        EXPECT_EQ(posts(), n);
    }
    // The announced flags of the four programs of the small fest.
    static QString announced() {
        QString out;
        for (const char* id : {"J1", "J2", "S1", "U1"})
            out += text(DB::program, id, "resultAnnounced");
        return out;
    }
    // The declared flags in the same order as announced(): "1101" means that S1 alone is not
    // declared.
    static QString synced() {
        QString out;
        for (const char* id : {"J1", "J2", "S1", "U1"})
            out += text(DB::program, id, "resultDeclared");
        return out;
    }
};

// The rectangle is in viewport coordinates and depends on scrolling and open rows, so it is worked
// out just before each click and not kept.
QRect resultsRow(Results* page, const char* id) {
    const QModelIndex index = page->model()->index(page->model()->rowOf(id), 0);
    return page->list()->visualRect(index);
}

// The same for the programs list. The row is looked up by id, so a case does not depend on the
// sort order.
QRect programsRow(Programs* page, const char* id) {
    auto* list = page->findChild<QListView*>("programsList");
    return list->visualRect(page->model()->index(page->model()->rowOf(id)));
}

// A double click on a data-changing control is one press, on the row under the first click;
// a press that ends on another row does nothing.
TEST_F(LiveTest, ADoubleClickIsOnePressAndATapNeverMovesBetweenRows) {
    putSmallFest();
    struct Case {
        const char* name;
        std::function<void()> act;
        QString announced;  // J1 J2 S1 U1 afterwards
        QString synced;
        int posts;
        QStringList expanded;  // results rows open afterwards
    };
    // Each case sets one of the two when it opens its screen. The other stays null, which later
    // tells whether there are result rows to look at.
    Results* results = nullptr;
    Programs* programs = nullptr;
    const auto openResults = [&] { results = show(new Results); };
    const auto openPrograms = [&] { programs = show(new Programs); };
    const auto resultsViewport = [&] { return results->list()->viewport(); };
    const auto programsViewport = [&] {
        return programs->findChild<QListView*>("programsList")->viewport();
    };
    const std::vector<Case> cases = {
        // U1 is the last row. The first click asks; the second answers nothing and reaches
        // nothing beneath the question; Enter announces it once.
        {"announce, double click",
         [&] {
             openResults();
             // The delegate supplies the button's rectangle from the row's, so the click follows
             // the layout the delegate uses.
             doubleClick(resultsViewport(),
                         ResultsDelegate::announceRect(resultsRow(results, "U1")).center());
             // A second press getting through would show here as a second dialog.
             EXPECT_EQ(nav->openDialogs().size(), 1);
             ASSERT_TRUE(question());
             // The name and the section are wrapped in Unicode isolates, so the expected text
             // contains those characters too.
             EXPECT_TRUE(
                 question()->text().startsWith("Announce \u2068Poem\u2069 (\u2068Junior\u2069)?"));
             // The question alone changes nothing: U1, the last digit, is still 0 until the answer
             // is given.
             EXPECT_EQ(announced(), "1110");
             answer(true);
         },
         "1111",
         "1111",
         1,
         {}},
        {"announce, pressed on one row and released on another",
         [&] {
             openResults();
             // Both ends lie on an announce button, so only the change of row can be what makes
             // the release do nothing.
             drag(resultsViewport(),
                  ResultsDelegate::announceRect(resultsRow(results, "U1")).center(),
                  ResultsDelegate::announceRect(resultsRow(results, "J1")).center());
         },
         "1110",
         "1111",
         0,
         {}},
        {"results row, double click expands once",
         [&] {
             openResults();
             const QRect r = resultsRow(results, "J1");
             // Two presses would open the row and close it again, so J1 being open at the end
             // shows that one was counted.
             doubleClick(resultsViewport(), QPoint(r.left() + r.width() / 3, r.center().y()));
         },
         "1110",
         "1111",
         0,
         {"J1"}},
        {"results row, pressed on one row and released on another",
         [&] {
             openResults();
             const QRect a = resultsRow(results, "J1");
             const QRect b = resultsRow(results, "J2");
             drag(resultsViewport(), QPoint(a.left() + a.width() / 3, a.center().y()),
                  QPoint(b.left() + b.width() / 3, b.center().y()));
         },
         "1110",
         "1111",
         0,
         {}},
        {"result sync, double click",
         [&] {
             openPrograms();
             // One press takes S1's declared flag from 1 to 0 and sends one upload, giving "1101".
             // A second press would show as another upload.
             doubleClick(programsViewport(),
                         ProgramRowDelegate::syncButtonRect(programsRow(programs, "S1")).center());
         },
         "1110",
         "1101",
         1,
         {}},
        {"result sync, pressed on one row and released on another",
         [&] {
             openPrograms();
             // Again from button to button. Neither S1's flag nor J1's may change, and nothing is
             // sent.
             drag(programsViewport(),
                  ProgramRowDelegate::syncButtonRect(programsRow(programs, "S1")).center(),
                  ProgramRowDelegate::syncButtonRect(programsRow(programs, "J1")).center());
         },
         "1110",
         "1111",
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same fest at the start of each case.
        for (const char* id : {"J1", "J2", "S1"}) {
            // The record is copied, its two flags are set to "1" and it is stored again with its
            // other fields as they were. Only fields already present are changed, so a flag the
            // record lacks is not added.
            auto record = DB::program->get(id)->asMap();
            for (auto& [k, v] : record)
                if (k.asText() == "resultAnnounced" || k.asText() == "resultDeclared")
                    v = boxstore::Value("1");
            DB::program->put(id, boxstore::Value::map(record));
        }
        auto u1 = DB::program->get("U1")->asMap();
        // U1 differs from the other three: declared but not announced, so there is one program
        // left to announce and the starting flags read "1110".
        for (auto& [k, v] : u1)
            v = k.asText() == "resultAnnounced"  ? boxstore::Value("0")
                : k.asText() == "resultDeclared" ? boxstore::Value("1")
                                                 : v;
        DB::program->put("U1", boxstore::Value::map(u1));
        settle();
        // Taken after the events have run, so the expected number covers just the act that
        // follows.
        const int before = posts();

        c.act();
        EXPECT_EQ(announced(), c.announced);
        EXPECT_EQ(synced(), c.synced);
        expectPosts(before + c.posts);
        // Null for the cases on the programs screen, which have no rows to expand.
        if (results) {
            QStringList open;
            // Collects the ids of the open top-level rows. A case expecting none fails if a drag
            // opened either of its two rows.
            for (int row = 0; row < results->model()->rowCount(); ++row)
                if (results->list()->isExpanded(results->model()->index(row, 0)))
                    open << results->model()
                                ->index(row, 0)
                                .data(ResultsModel::ProgramIdRole)
                                .toString();
            EXPECT_EQ(open, c.expanded);
        }
        // Forgotten after each case, so a later one on the programs screen does not examine this
        // results page.
        results = nullptr;
        programs = nullptr;
    }
}

// One screen or view of one item, a change of one of the boxes it reads, and what it shows before
// and after.
struct FollowCase {
    // Used as the trace text, so a failure in the shared loop says which case it belongs to.
    const char* name;
    std::function<QWidget*()> open;
    // Called once before and once after the change on the same widget. It must read the widget
    // afresh each time, and it may first click to the part it reads.
    std::function<QString(QWidget*)> shown;
    std::function<void()> change;
    QString before;
    QString after;
};

void LiveTest::runFollowCases(const std::vector<FollowCase>& cases,
                              const std::function<void()>& addToFest) {
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All five boxes are emptied, since a case's change would otherwise remain: the small fest
        // overwrites its own records but would not remove an added one.
        for (boxstore::Box* box :
             {DB::program, DB::students, DB::programList, DB::campus, DB::rankPoint})
            box->clear();
        putSmallFest();
        // Runs before the screen opens, so what it stores belongs to the "before" text.
        if (addToFest) addToFest();
        settle();
        QWidget* w = c.open();
        // A page made by show() has a parent, which deletes it. A view created with plain `new`
        // has none, so it is owned here and deleted at the end of the round; owning both kinds
        // would delete a page twice.
        std::unique_ptr<QWidget> owned(w->parent() ? nullptr : w);
        settle();
        // Checked first, so that a case whose expected text was already on show cannot pass by
        // accident.
        EXPECT_EQ(c.shown(w), c.before);
        c.change();
        settle();
        EXPECT_EQ(c.shown(w), c.after);
    }
}

TEST_F(LiveTest, ScreensAndViewsFollowEveryBoxTheyRead) {
    using boxstore::Value;
    const auto listOf = [](QWidget* w, const char* name) {
        return rowsOf(w->findChild<QListView*>(name)->model()).join("; ");
    };
    const auto labelOf = [](QWidget* w, const char* name) {
        return w->findChild<QLabel*>(name)->text();
    };
    const auto labelsOf = [](QWidget* w, const char* name) {
        QStringList out;
        for (const QLabel* l : w->findChildren<QLabel*>(name)) out << l->text();
        return out.join("; ");
    };
    // With first place and A+ raised from 40 to 50, Alpha goes from 70 to 80 through Anu's J1.
    // Beta stays at 55, because Chitra's first place in U1 is not announced and does not count for
    // the team.
    const std::vector<FollowCase> cases = {
        {"teams, point table", [this] { return show(new Teams); },
         [&](QWidget* w) { return listOf(w, "standingsList"); },
         [] { DB::rankPoint->put("1-aplus-ind", "50"); },
         "Alpha - C1 | 70; Beta - C2 | 55; Gamma - C3 | 0",
         "Alpha - C1 | 80; Beta - C2 | 55; Gamma - C3 | 0"},
        {"teams, participations", [this] { return show(new Teams); },
         [&](QWidget* w) { return listOf(w, "standingsList"); },
         [] {
             // Bala's second place with A in J1 is worth 30 and goes to C1, so Alpha rises from 70
             // to 100.
             put(*DB::programList, "6",
                 {{"id", "6"},
                  {"programid", "J1"},
                  {"studentid", "S2"},
                  {"campusId", "C1"},
                  {"rank", "2"},
                  {"grade", "a"}});
         },
         "Alpha - C1 | 70; Beta - C2 | 55; Gamma - C3 | 0",
         "Alpha - C1 | 100; Beta - C2 | 55; Gamma - C3 | 0"},
        {"team view, programs",
         [] {
             return new SingleTeamView(
                 TeamObj(Value::map({{"id", "1"}, {"campusId", "C1"}, {"name", "Alpha"}})));
         },
         [&](QWidget* w) { return labelOf(w, "teamPointsHeading"); },
         [] {
             // Taking back the announcement of S1 removes Anu's 30 points for it, which leaves 40.
             put(*DB::program, "S1",
                 {{"id", "S1"},
                  {"name", "Essay"},
                  {"section", "senior"},
                  {"type", "s"},
                  {"resultAnnounced", "0"}});
         },
         "Team Points - 70", "Team Points - 40"},
        {"champions, students", [this] { return show(new Champions); },
         [&](QWidget* w) {
             // The page opens on Minor, so Junior is chosen before reading. On the second call the
             // section is already selected and the press leaves it so.
             QTest::mouseClick(w->findChild<SectionBar*>()->button("junior"), Qt::LeftButton);
             return listOf(w, "championsList");
         },
         [] {
             put(*DB::students, "S3",
                 {{"id", "S3"}, {"name", "Chitra K"}, {"team", "C2"}, {"section", "junior"}});
         },
         "Chitra | 70; Anu | 40", "Chitra K | 70; Anu | 40"},
        {"results, participations", [this] { return show(new Results); },
         [](QWidget* w) {
             // The cast is valid because this case's open function returns a Results page.
             const ResultsModel* m = static_cast<Results*>(w)->model();
             QStringList ids;
             for (int row = 0; row < m->rowCount(); ++row)
                 ids << m->index(row, 0).data(ResultsModel::ProgramIdRole).toString();
             return ids.join(" ");
         },
         [] {
             // Entry 4 is stored again with rank 0. U1 then has no ranked result left, and its row
             // leaves the list.
             put(*DB::programList, "4",
                 {{"id", "4"}, {"programid", "U1"}, {"studentid", "S3"}, {"rank", "0"}});
         },
         "J1 J2 S1 U1", "J1 J2 S1"},
        {"results, an open row's participants",
         [this] {
             auto* page = show(new Results);
             // Expanded before the first reading, so the case also shows that a change of a
             // student does not close the row.
             page->list()->expand(page->model()->index(page->model()->rowOf("J1"), 0));
             return page;
         },
         [](QWidget* w) {
             const ResultsModel* m = static_cast<Results*>(w)->model();
             const QModelIndex j1 = m->index(m->rowOf("J1"), 0);
             QStringList names;
             // Starts at child row 1, leaving child row 0 out of the list of names.
             for (int row = 1; row < m->rowCount(j1); ++row)
                 names << m->index(row, 0, j1).data().toString();
             return names.join(", ") +
                    (static_cast<Results*>(w)->list()->isExpanded(j1) ? " (open)" : "");
         },
         [] {
             put(*DB::students, "S1",
                 {{"id", "S1"}, {"name", "Anu R"}, {"team", "C1"}, {"section", "junior"}});
         },
         "Anu, Chitra (open)", "Anu R, Chitra (open)"},
        {"students, teams", [this] { return show(new Students); },
         [](QWidget* w) {
             // The team's name is read from the row's accessible text, where it stands beside the
             // Morvane ID.
             const QAbstractItemModel* m = w->findChild<QListView*>("studentList")->model();
             return m->index(0, 0).data(Qt::AccessibleTextRole).toString();
         },
         [] {
             put(*DB::campus, "C1", {{"id", "1"}, {"campusId", "C1"}, {"name", "Alpha House"}});
         },
         "Anu, " + joinNameParts({"Alpha", "M1"}), "Anu, " + joinNameParts({"Alpha House", "M1"})},
        {"student view, programs",
         [] {
             // The view gets a student object built here, while the programs it lists come from
             // the boxes and therefore follow them.
             return new SingleStudentView(StudentObj(Value::map(
                 {{"id", "S1"}, {"name", "Anu"}, {"team", "C1"}, {"section", "junior"}})));
         },
         [&](QWidget* w) { return labelsOf(w, "studentProgramName"); },
         [] {
             // The new record carries no announced flag, and the result is still listed: this view
             // does not depend on the announcement.
             put(*DB::program, "J1",
                 {{"id", "J1"}, {"name", "Speech"}, {"section", "junior"}, {"type", "s"}});
         },
         "Elocution · A+, 1; Essay · A, 2", "Speech · A+, 1; Essay · A, 2"},
        {"program view, students",
         [] {
             return new SingleProgramView(ProgramObj(Value::map(
                 {{"id", "J1"}, {"name", "Elocution"}, {"section", "junior"}, {"type", "s"}})));
         },
         [&](QWidget* w) { return listOf(w, "programViewParticipants"); },
         [] {
             // Bala takes part in J1 without a rank, so the name stands last and has no result
             // after it.
             put(*DB::students, "S2",
                 {{"id", "S2"}, {"name", "Bala R"}, {"team", "C1"}, {"morvaneId", "M2"}});
         },
         "Anu | A+, 1; Chitra | A, 2; Bala", "Anu | A+, 1; Chitra | A, 2; Bala R"},
    };
    runFollowCases(cases);
}

// Every figure a screen or view shows, read from its widgets before and after one ranked result
// is stored while it is open (a result entered at another desk, or brought by the periodic
// refresh): Bala (C1) first with A+ in J3, an announced junior program that had no result yet.
TEST_F(LiveTest, EveryFigureFollowsAResultStoredWhileItIsOpen) {
    using boxstore::Value;
    // A missing label gives a marker text instead of a null pointer being followed, so the case
    // fails with the name of what was not found.
    const auto labelOf = [](QWidget* w, const char* name) {
        const QLabel* label = w->findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    };
    const auto listOf = [](QWidget* w, const char* name) {
        const QListView* list = w->findChild<QListView*>(name);
        return list ? rowsOf(list->model()).join("; ") : QStringLiteral("<no %1>").arg(name);
    };
    // The one change shared by all the cases below. First place with A+ is worth 40 points, and
    // the entry names Bala's team C1.
    const auto stored = [] {
        put(*DB::programList, "7",
            {{"id", "7"},
             {"programid", "J3"},
             {"studentid", "S2"},
             {"campusId", "C1"},
             {"rank", "1"},
             {"grade", "aplus"}});
    };
    // The entry raises the recorded results from 5 to 6, the participations from 6 to 7 and the
    // programs entered from 4 to 5. Alpha's total goes from 70 to 110.
    const std::vector<FollowCase> cases = {
        {"dashboard, results recorded", [this] { return show(new Home); },
         [&](QWidget* w) { return labelOf(w, "statusResults"); }, stored, "Results recorded: 5",
         "Results recorded: 6"},
        {"dashboard, participations", [this] { return show(new Home); },
         [&](QWidget* w) { return labelOf(w, "statusParticipationsCount"); }, stored, "6 records",
         "7 records"},
        {"results, total entered", [this] { return show(new Results); },
         [&](QWidget* w) { return labelOf(w, "totalEntered"); }, stored, "Total Entered: 4",
         "Total Entered: 5"},
        {"teams, totals", [this] { return show(new Teams); },
         [&](QWidget* w) { return listOf(w, "standingsList"); }, stored,
         "Alpha - C1 | 70; Beta - C2 | 55; Gamma - C3 | 0",
         "Alpha - C1 | 110; Beta - C2 | 55; Gamma - C3 | 0"},
        {"team view, heading and tiles",
         [] {
             return new SingleTeamView(
                 TeamObj(Value::map({{"id", "1"}, {"campusId", "C1"}, {"name", "Alpha"}})));
         },
         [&](QWidget* w) {
             // One tile for each section, in the order of the section buttons. The fourth is
             // Junior, which goes from 40 to 80; the fifth, Senior, stays at 30.
             QStringList tiles;
             for (const QLabel* l : w->findChildren<QLabel*>("pointCellValue")) tiles << l->text();
             return labelOf(w, "teamPointsHeading") + " / " + tiles.join(" ");
         },
         stored, "Team Points - 70 / 0 0 0 40 30", "Team Points - 110 / 0 0 0 80 30"},
        {"champions, junior points", [this] { return show(new Champions); },
         [&](QWidget* w) {
             // After the change Bala's 40 points equal Anu's, and both stay behind Chitra's 70.
             QTest::mouseClick(w->findChild<SectionBar*>()->button("junior"), Qt::LeftButton);
             return listOf(w, "championsList");
         },
         stored, "Chitra | 70; Anu | 40", "Chitra | 70; Anu | 40; Bala | 40"},
        {"program view, participants",
         [] {
             return new SingleProgramView(ProgramObj(Value::map(
                 {{"id", "J3"}, {"name", "Recitation"}, {"section", "junior"}, {"type", "s"}})));
         },
         [&](QWidget* w) {
             // The label exists only while the program has no participants, so its presence is
             // read as "none". After the change it must have made way for the list.
             return w->findChild<QLabel*>("programViewNoParticipants")
                        ? QStringLiteral("none")
                        : listOf(w, "programViewParticipants");
         },
         stored, "none", "Bala | A+, 1"},
        {"student view, programs",
         [] {
             return new SingleStudentView(StudentObj(Value::map(
                 {{"id", "S2"}, {"name", "Bala"}, {"team", "C1"}, {"section", "minor"}})));
         },
         [&](QWidget* w) {
             // Bala already takes part in Elocution without a rank. The new result adds a line and
             // leaves that one alone.
             QStringList names;
             for (const QLabel* l : w->findChildren<QLabel*>("studentProgramName"))
                 names << l->text();
             return names.join("; ");
         },
         stored, "Elocution", "Elocution; Recitation · A+, 1"},
    };
    runFollowCases(cases, [] {
        // J3 is stored before the screen opens, announced and without an entry, so the later
        // result counts towards the totals as soon as it is stored.
        put(*DB::program, "J3",
            {{"id", "J3"},
             {"name", "Recitation"},
             {"section", "junior"},
             {"type", "s"},
             {"resultAnnounced", "1"}});
    });
}

// "Download everything" on a dashboard that stays on screen: its line names each step, then
// waits while programs, students and teams are stored (a moment after their replies), and the
// button comes back once every box holds the server's records.
TEST_F(LiveTest, DownloadEverythingEndsWhenEveryBoxHoldsTheServersRecords) {
    // Each download gets one record. The participation reply names its status field and value
    // differently from the other three, and a request that matches none of the four is answered
    // with 404.
    server.setAnswer([](const ReceivedRequest& request, int) {
        const auto reply = [](const char* status, const char* value, const QByteArray& data) {
            return CraftedReply{httpResponse(
                200, "application/json; charset=utf-8",
                QByteArray("{\"") + status + "\":\"" + value + "\",\"data\":" + data + "}")};
        };
        if (request.target.contains("getProgramData"))
            return reply("statusMsg", "AVAILABLE", R"([{"id":"N1","name":"Mime"}])");
        if (request.target.contains("getStudentsData"))
            return reply("statusMsg", "AVAILABLE", R"([{"id":"T1","name":"Tara"}])");
        if (request.target.contains("getCampusData"))
            return reply("statusMsg", "AVAILABLE",
                         R"([{"id":"9","campusId":"C9","name":"Delta"}])");
        if (request.target.contains("participation/get"))
            return reply("status", "available", R"([{"id":"p1","programid":"N1"}])");
        return CraftedReply{httpResponse(404, "text/plain", "no")};
    });
    auto* home = show(new Home);
    auto* button = home->findChild<QAbstractButton*>("downloadEverything");
    auto* line = home->findChild<QLabel*>("statusDownloadAll");
    ASSERT_TRUE(button && line);
    QStringList steps;
    // Notes the line's text when it differs from the last one noted. It samples while the test
    // waits, so a short step can be missed; the checks therefore name just the first and the last
    // step.
    const auto noteStep = [&] {
        if (line->isVisible() && (steps.isEmpty() || steps.last() != line->text()))
            steps << line->text();
    };
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(nav->currentPage(), home);
    ASSERT_TRUE(waitFor(
        [&] {
            // The step is noted before the button is looked at, so the text on show at each poll
            // is kept even if that poll ends the wait.
            noteStep();
            return button->isEnabled();
        },
        10000));
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(nav->currentPage(), home);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.first(), "Downloading everything: programs (1 of 4)\u2026");
    EXPECT_EQ(steps.last(), "Downloading everything: storing the records\u2026");
    // The small fest is not stored in this test, so a count of one means that exactly the server's
    // record has arrived in each box.
    for (boxstore::Box* box : {DB::program, DB::students, DB::campus, DB::programList})
        EXPECT_EQ(box->count(), 1u) << box->name();
    EXPECT_EQ(home->findChild<QLabel*>("statusStudentsCount")->text(), "1 record");
}

// A refill of many records and a change of another box within one turn are one redraw, which
// keeps the section, the scroll position and the current row; the selected section button
// pressed again redraws too.
TEST_F(LiveTest, TeamsRedrawOncePerTurnAndKeepTheirPlace) {
    putSmallFest();
    // Fifty more teams, C10 to C59, make the list long enough to scroll.
    for (int i = 10; i < 60; ++i) {
        const QByteArray id = "C" + QByteArray::number(i);
        put(*DB::campus, id.constData(),
            {{"id", id.constData()}, {"campusId", id.constData()}, {"name", "Team"}});
    }
    auto* page = show(new Teams);
    QTest::mouseClick(page->findChild<SectionBar*>()->button("junior"), Qt::LeftButton);
    QListView* list = page->list();
    list->setCurrentIndex(list->model()->index(10, 0));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const int scroll = list->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    // The row is remembered by a value it carries and not by its number, so the check would notice
    // the selection staying at row 10 while another team moved there.
    const QString current = list->currentIndex().data(Qt::UserRole + 3).toString();
    // Attached after the page is open and Junior is chosen, so those earlier redraws are not
    // counted.
    QSignalSpy redrawn(page, &SectionPage::redrawn);

    // The refill: the six participations again and 3,000 more, unranked.
    boxstore::EntryBatch refill;
    // The present entries are copied into the batch first, because replaceAll drops what the batch
    // does not contain.
    DB::programList->forEach([&refill](const boxstore::Key& key, const boxstore::Value& value) {
        refill.add(key, value);
    });
    // Entries with rank 0 add no points. They make the refill large without changing the expected
    // standings.
    for (int i = 0; i < 3000; ++i) {
        const std::string id = numbered("x", i);
        refill.add(id, boxstore::Value::map({{"id", boxstore::Value(id)},
                                             {"programid", boxstore::Value("J1")},
                                             {"studentid", boxstore::Value("S9")},
                                             {"campusId", boxstore::Value("C20")},
                                             {"rank", boxstore::Value("0")}}));
    }
    DB::programList->replaceAll(std::move(refill));
    // Written in the same turn as the refill, with no events run in between. That is what allows
    // the two changes to be answered by one redraw.
    DB::rankPoint->put("1-aplus-ind", "50");
    settle();
    EXPECT_EQ(redrawn.count(), 1);
    // In Junior, Beta has 55. Alpha's 40 becomes 50 through the new value for first place with A+,
    // which shows that the single redraw took in both writes.
    EXPECT_EQ(rowsOf(list->model()).first(), "Beta - C2 | 55");
    EXPECT_EQ(rowsOf(list->model())[1], "Alpha - C1 | 50");
    EXPECT_EQ(page->sectionFilter(), "junior");
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(list->currentIndex().data(Qt::UserRole + 3).toString(), current);

    // Junior is already selected, so no filter changes; the count must still go from 1 to 2.
    QTest::mouseClick(page->findChild<SectionBar*>()->button("junior"), Qt::LeftButton);
    EXPECT_EQ(redrawn.count(), 2);
    EXPECT_EQ(page->sectionFilter(), "junior");
}

// The results and students lists keep their search text, open rows and scroll position across a
// refill, and redraw once for it.
TEST_F(LiveTest, ListsKeepSearchOpenRowsAndScrollAcrossARefill) {
    putSmallFest();
    // Forty minor programs with one ranked entry each. The rank is what brings them into the
    // results list, although they are not announced.
    for (int i = 10; i < 50; ++i) {
        const QByteArray id = "P" + QByteArray::number(i);
        put(*DB::program, id.constData(),
            {{"id", id.constData()},
             {"name", "Dance"},
             {"section", "minor"},
             {"type", "s"},
             {"resultAnnounced", "0"}});
        put(*DB::programList, ("e" + id).constData(),
            {{"id", ("e" + id).constData()},
             {"programid", id.constData()},
             {"studentid", "S1"},
             {"rank", "1"}});
    }
    auto* results = show(new Results);
    ResultsView* view = results->list();
    // One row of the fest and one of the added programs, so rows in different parts of the list
    // have to stay open.
    for (const char* id : {"J1", "P45"})
        view->expand(results->model()->index(results->model()->rowOf(id), 0));
    // Half way down, so that a jump to either end would be noticed.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const int scroll = view->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    QSignalSpy resets(results->model(), &QAbstractItemModel::modelReset);

    boxstore::EntryBatch refill;
    DB::programList->forEach([&refill](const boxstore::Key& key, const boxstore::Value& value) {
        refill.add(key, value);
    });
    // The same entries again, followed in the same turn by a student's new name: two changed
    // boxes, one reset of the model.
    DB::programList->replaceAll(std::move(refill));
    put(*DB::students, "S1", {{"id", "S1"}, {"name", "Anu R"}, {"team", "C1"}});
    settle();
    EXPECT_EQ(resets.count(), 1);
    // The index is looked up by id again, because a model reset invalidates the indexes taken
    // before it.
    EXPECT_TRUE(view->isExpanded(results->model()->index(results->model()->rowOf("J1"), 0)));
    EXPECT_TRUE(view->isExpanded(results->model()->index(results->model()->rowOf("P45"), 0)));
    EXPECT_EQ(view->verticalScrollBar()->value(), scroll);

    // The search stays, and a change shows its matches among the new records.
    QTest::keyClicks(results->findChild<QLineEdit*>("resultsSearch"), "ELOC");
    put(*DB::program, "S1",
        {{"id", "S1"}, {"name", "Élocution écrite"}, {"section", "senior"}, {"type", "s"}});
    settle();
    EXPECT_EQ(results->findChild<QLineEdit*>("resultsSearch")->text(), "ELOC");
    QStringList shown;
    for (int row = 0; row < results->model()->rowCount(); ++row)
        shown << results->model()->index(row, 0).data().toString();
    EXPECT_EQ(shown, QStringList({"Elocution", "Élocution écrite"}));

    auto* students = show(new Students);
    auto* search = students->findChild<QLineEdit*>("studentSearch");
    QTest::keyClicks(search, "m3");  // a Morvane ID
    boxstore::EntryBatch people;
    // M30 contains "m3", so this new student must join Chitra, whose ID is M3, without the search
    // being typed again.
    people.add("S0", boxstore::Value::map({{"id", boxstore::Value("S0")},
                                           {"name", boxstore::Value("Çelik")},
                                           {"morvaneId", boxstore::Value("M30")}}));
    // The existing students are added as well, since the batch replaces the whole box.
    DB::students->forEach([&people](const boxstore::Key& key, const boxstore::Value& value) {
        people.add(key, value);
    });
    DB::students->replaceAll(std::move(people));
    settle();
    EXPECT_EQ(search->text(), "m3");
    const QAbstractItemModel* rows = students->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString(), "Çelik");
    EXPECT_EQ(rows->index(1, 0).data().toString(), "Chitra");
    search->clear();
    // Finds "Çelik" without the cedilla. The count is read directly after the typing, so the
    // filter has to apply at each key without waiting for a later turn.
    QTest::keyClicks(search, "celik");
    EXPECT_EQ(rows->rowCount(), 1);
}

}  // namespace
