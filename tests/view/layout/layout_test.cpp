// Every screen and every dialog in a small window (1000 x 700) and on a large screen, walked by one
// check: no visible control clipped, squeezed or lying over another.

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <functional>

#include "components/common/certificate_preview.h"
#include "components/common/print_preview.h"
#include "components/common/view_item.h"
#include "components/result/search_select.h"
#include "functions/scoring/standings.h"
#include "layout_walk.h"
#include "models/db.h"
#include "screen_fixture.h"
#include "view/champions/champions.h"
#include "view/configs/certificates.h"
#include "view/configs/configs.h"
#include "view/configs/points.h"
#include "view/home/home.h"
#include "view/programs/add_result.h"
#include "view/programs/programs.h"
#include "view/programs/single_view.h"
#include "view/results/results.h"
#include "view/students/students.h"
#include "view/teams/single_view.h"
#include "view/teams/student_dialog.h"
#include "view/teams/teams.h"

namespace {

// Fixture for both tests. It adds records with long names to the small fest's data, because short
// names could fit where real ones would not. Despite its name it sets no window size: the first
// test resizes the window for each pass, and the second builds small widgets of its own.
class SmallWindow : public ScreenTest {
protected:
    // The base set-up runs first, then the small fest, then the two extra records, which use the
    // keys C4 and L1. Changing the names to short ones would leave the tests passing but make them
    // check less.
    void SetUp() override {
        ScreenTest::SetUp();
        putSmallFest();
        // Names longer than the small fest's, as a real fest has them.
        put(*DB::campus, "C4",
            {{"id", "4"}, {"campusId", "C4"}, {"name", "Café Lumière House of Arts and Letters"}});
        put(*DB::program, "L1",
            {{"id", "L1"},
             {"name", "Elocution Malayalam and English (Open)"},
             {"section", "subjunior"},
             {"type", "s"},
             {"resultDeclared", "1"},
             {"resultAnnounced", "1"}});
        settle();
    }

    // Reads one program for a case to open. The result is dereferenced without a check, so `id`
    // must be the key of a stored program.
    static ProgramObj program(const char* id) {
        return *readRecord<ProgramObj>(*DB::program, boxstore::Key(id));
    }
};

// One screen to check. `name` appears in the trace of a failure. `open` is called with Home as the
// page and no dialog open, and it must leave the screen to be walked on show.
struct Case {
    const char* name;
    std::function<void(Navigator&)> open;
};

// Runs 20 cases at two sizes, 40 walks in one window. Layout faults are reported with EXPECT, so
// one broken screen does not hide the faults of the screens after it. A new screen or dialog is
// covered only once it has an entry in the table.
TEST_F(SmallWindow, NoControlIsClippedOrLiesOverAnother) {
    const Case cases[] = {
        {"Dashboard", [](Navigator& nav) { nav.replacePage(new Home); }},
        {"Programs", [](Navigator& nav) { nav.replacePage(new Programs); }},
        {"Students", [](Navigator& nav) { nav.replacePage(new Students); }},
        {"Teams", [](Navigator& nav) { nav.replacePage(new Teams); }},
        {"Results", [](Navigator& nav) { nav.replacePage(new Results); }},
        {"Champions", [](Navigator& nav) { nav.replacePage(new Champions); }},
        {"Settings", [](Navigator& nav) { nav.replacePage(new Settings); }},
        {"Program view",
         [](Navigator& nav) {
             // The page is set before the dialog opens, so the dialog lies over its usual page and
             // not over the Home that the loop put up.
             nav.replacePage(new Programs);
             viewItem(new SingleProgramView(program("J1")), "Elocution");
         }},
        {"Add result", [](Navigator&) { addResult(program("J1")); }},
        {"Participant picker",
         [](Navigator& nav) {
             // The picker opens from a field inside the entry dialog, so two dialogs are open at
             // the end of this case. The loop below therefore has to close dialogs until none is
             // left.
             addResult(program("J1"));
             settle();
             auto* field =
                 nav.openDialogs().last()->findChild<SearchSelectFormField*>("searchSelectField");
             // A fatal assertion returns only from this lambda. The failure is recorded, but the
             // loop goes on and walks whatever is open by then.
             ASSERT_TRUE(field);
             QTest::mouseClick(field, Qt::LeftButton);
         }},
        {"Point configuration",
         [](Navigator& nav) {
             nav.replacePage(new Settings);
             configurePoints();
         }},
        {"Certificates",
         [](Navigator& nav) {
             nav.replacePage(new Settings);
             configureCertificates();
         }},
        {"Certificates on pre-printed forms",
         [](Navigator& nav) {
             nav.replacePage(new Settings);
             auto* settings =
                 qobject_cast<CertificateSettings*>(configureCertificates()->content());
             // Starts from the current draft and changes only the paper kind, so every other
             // setting of the layout stays as it was.
             CertificateLayout layout = settings->draft();
             layout.paper = PaperKind::PrePrinted;
             settings->show(layout);
         }},
        {"Certificate preview",
         [](Navigator&) {
             showCertificatePreview({QStringLiteral("J1"), QStringLiteral("S1")},
                                    QStringLiteral("Certificates"));
         }},
        {"Alignment page", [](Navigator&) { showAlignmentPage(CertificateLayout::defaults()); }},
        {"Result preview", [](Navigator&) { showPrintPreview("result", QStringLiteral("J1")); }},
        {"Participant list preview",
         [](Navigator&) { showPrintPreview("participant", program("J1")); }},
        {"Team points preview",
         [](Navigator&) {
             showTeamsPrintPreview("all",
                                   std::make_shared<const Standings>(computeStandings(
                                       *DB::campus, *DB::programList, *DB::program,
                                       PointTable::read(*DB::rankPoint), QStringLiteral("all"))));
         }},
        {"Team view",
         [](Navigator& nav) {
             nav.replacePage(new Teams);
             const auto team = readRecord<TeamObj>(*DB::campus, boxstore::Key("C1"));
             viewItem(new SingleTeamView(*team), team->name);
         }},
        {"Student view",
         [](Navigator&) {
             openStudentView(*readRecord<StudentObj>(*DB::students, boxstore::Key("S1")));
         }},
    };
    // The small window the office may have, and a large screen.
    for (const QSize size : {QSize(1000, 700), QSize(1920, 1080)})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " at " << size.width() << "x" << size.height());
            // All cases share one window, so what the last one left is cleared first: the new size
            // is set, Home replaces the page and the dialogs are closed from the top down. The
            // list is read again after each `settle()`, as dismissing one dialog changes it.
            window->resize(size);
            nav->replacePage(new Home);
            settle();
            while (!nav->openDialogs().isEmpty()) {
                nav->openDialogs().last()->dismiss();
                settle();
            }
            c.open(*nav);
            settle();
            // The previews lay out once their documents are built and their pages drawn.
            for (DocumentPreview* preview : window->findChildren<DocumentPreview*>())
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return !preview->building() && !preview->rendering(); }, 10000));
            // A preview that has finished drawing may have changed the layout again, so events are
            // settled once more before anything is measured.
            settle();
            // A top-level window does not shrink below the minimum its layout asks for. A screen
            // that needs more than 1000 x 700 would enlarge the window and then pass the walk, so
            // the size itself is checked. A mismatch ends the whole test.
            ASSERT_EQ(window->size(), size);
            const QStringList faults = layoutFaults(window.get());
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
}

// The walk itself finds what it is for: a squeezed button, a label cut short, two widgets laid
// over each other and a table of controls too narrow for its columns.
TEST_F(SmallWindow, TheWalkFindsClippedAndOverlappingControls) {
    // `root` has no layout, so its buttons count as placed by hand and only the text check applies
    // to them. The 60 px button is too narrow for its label while "OK" fits in 90 x 40, which
    // gives exactly one fault.
    QWidget root;
    root.resize(300, 100);
    auto* button = new QPushButton(QStringLiteral("A label far too long for its button"), &root);
    button->setGeometry(0, 0, 60, 30);
    auto* fits = new QPushButton(QStringLiteral("OK"), &root);
    fits->setGeometry(200, 0, 90, 40);
    root.show();
    QStringList faults = layoutFaults(&root);
    // ASSERT, because the next line reads `faults[0]`.
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].startsWith("clipped: QPushButton")) << faults[0].toStdString();

    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* first = new QLabel(QStringLiteral("First label"));
    auto* second = new QLabel(QStringLiteral("Second"));
    layout->addWidget(first);
    layout->addWidget(second);
    row.resize(400, 40);
    row.show();
    QApplication::processEvents();
    EXPECT_TRUE(layoutFaults(&row).isEmpty()) << layoutFaults(&row).join('\n').toStdString();
    // Gives the second label the first one's rectangle moved 10 px to the right. The walk follows
    // without processing events in between, so the layout gets no chance to put the label back.
    second->setGeometry(first->geometry().translated(10, 0));  // as a broken layout would
    faults = layoutFaults(&row);
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [](const QString& f) {
        return f.startsWith("overlap:");
    })) << faults.join('\n').toStdString();

    QTableWidget table(2, 4);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) table.setCellWidget(row, column, new QSpinBox);
    // Fixed sections keep their 80 px when the table narrows. Columns that shrank with it would
    // never reach the edge.
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.horizontalHeader()->setDefaultSectionSize(80);
    // Room for the row header, four columns of 80 px (320 px), the frame on both sides and 20 px
    // to spare, so the first walk must find nothing.
    table.resize(table.verticalHeader()->width() + 4 * 80 + 2 * table.frameWidth() + 20, 200);
    table.show();
    QApplication::processEvents();
    EXPECT_TRUE(layoutFaults(&table).isEmpty()) << layoutFaults(&table).join('\n').toStdString();
    // By the width set above, taking 120 px uses up the 20 px to spare and hides 100 px of
    // columns, which is more than one column of 80 px.
    table.resize(table.width() - 120, 200);  // the last column and a half under the edge
    QApplication::processEvents();
    faults = layoutFaults(&table);
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [](const QString& f) {
        return f.startsWith("cut sideways by QTableWidget ") && f.contains(": QSpinBox");
    })) << faults.join('\n').toStdString();

    // A scroll area without a sideways scroll bar whose content is wider than it.
    QScrollArea area;
    // A resizable scroll area fits its content to the viewport, but not below the content's
    // minimum size. The content therefore follows the area until the buttons need more room, and
    // from there on is wider than it.
    area.setWidgetResizable(true);
    // The walk reports wide content only under this policy. With a sideways scroll bar the hidden
    // part could still be reached.
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* buttons = new QHBoxLayout(content);
    for (int i = 0; i < 4; ++i)
        buttons->addWidget(new QPushButton(QStringLiteral("A wide button")));
    area.setWidget(content);
    // First 100 px more than the buttons need, which must give no fault, then half of what they
    // need, which must give one. Both widths come from the size hint, so the test does not depend
    // on the font.
    area.resize(content->minimumSizeHint().width() + 100, 120);
    area.show();
    QApplication::processEvents();
    EXPECT_TRUE(layoutFaults(&area).isEmpty()) << layoutFaults(&area).join('\n').toStdString();
    area.resize(content->minimumSizeHint().width() / 2, 120);
    QApplication::processEvents();
    faults = layoutFaults(&area);
    // Looks for one matching fault and not for an exact count, since the narrowed area may give
    // rise to other faults too.
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [](const QString& f) {
        return f.startsWith("wider than its scroll area QScrollArea");
    })) << faults.join('\n').toStdString();
}

}  // namespace
