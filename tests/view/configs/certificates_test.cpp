// Certificates on screen: the settings dialog (a draft checked as it is edited, saved whole or not
// at all, exported and imported, with a live preview), the program view's button, enabled only
// when somebody earns one, and the preview of a run with its problems and its printing kept.

#include "view/configs/certificates.h"

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "components/common/certificate_preview.h"
#include "components/common/navigation.h"
#include "components/widgets/settings_section.h"
#include "models/db.h"
#include "private_cups.h"
#include "view/programs/single_view.h"

namespace {

// Builds a stored record from field names and texts, keeping the order given. Numbers and flags go
// in as text too, so a rank is "1" and an announced result is "1".
boxstore::Value record(std::initializer_list<std::pair<const char*, const char*>> fields) {
    boxstore::Value::Map map;
    for (const auto& [k, v] : fields) map.emplace_back(boxstore::Value(k), boxstore::Value(v));
    return boxstore::Value::map(std::move(map));
}

// Gives each test its own store in a temporary directory, with the DB pointers set to its boxes,
// and a shown window with a navigator. The store takes its path from dir, so dir has to stay
// declared above it; that order also closes the store before the directory is removed.
class CertificatesOnScreen : public testing::Test {
protected:
    QTemporaryDir dir;
    boxstore::Store store{dir.filePath("store").toStdString()};
    QWidget window;
    Navigator* nav = new Navigator(&window);

    // Seeds two programs. The announced p1 has row a (s1, rank 1, grade A+) and row b (s2, no
    // rank, grade A). The unannounced p2 has row c with grade B, which the default rule does not
    // reward. The counts and problem texts expected in the tests rest on these rows, so a row
    // added here changes them.
    void SetUp() override {
        DB::program = &store.open("programBox");
        DB::students = &store.open("studentsBox");
        DB::programList = &store.open("programListBox");
        DB::campus = &store.open("campusBox");
        DB::certificateLayout = &store.open("certificateLayoutBox");
        DB::certificateNumbers = &store.open("certificateNumberBox");
        DB::program->put("p1", record({{"id", "p1"},
                                       {"name", "Elocution"},
                                       {"type", "s"},
                                       {"section", "senior"},
                                       {"resultAnnounced", "1"}}));
        DB::program->put("p2", record({{"id", "p2"}, {"name", "Essay"}, {"type", "s"}}));
        DB::students->put("s1", record({{"id", "s1"}, {"name", "ശ്രീലക്ഷ്മി ബഷീർ"}, {"team", "t1"}}));
        // The empty name is deliberate: it keeps participation b out of the run of p1, which
        // leaves one printable certificate from two rows.
        DB::students->put("s2", record({{"id", "s2"}, {"name", ""}, {"team", "t1"}}));
        // The key t1 and the campusId match the team of the students; the id differs from both.
        DB::campus->put("t1", record({{"id", "1"}, {"campusId", "t1"}, {"name", "كلية النور 2"}}));
        DB::programList->put("a", record({{"id", "a"},
                                          {"programid", "p1"},
                                          {"studentid", "s1"},
                                          {"rank", "1"},
                                          {"grade", "aplus"}}));
        DB::programList->put("b", record({{"id", "b"},
                                          {"programid", "p1"},
                                          {"studentid", "s2"},
                                          {"rank", "0"},
                                          {"grade", "a"}}));
        DB::programList->put("c", record({{"id", "c"},
                                          {"programid", "p2"},
                                          {"studentid", "s1"},
                                          {"rank", "0"},
                                          {"grade", "b"}}));
        window.resize(1400, 900);
        window.show();
        // A fatal failure here makes gtest skip the test body, so no test sends keys or clicks to
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Runs before the store member is destroyed, so no DB pointer is left aimed at a closed box
    // when the next test starts.
    void TearDown() override {
        DB::program = DB::students = DB::programList = DB::campus = nullptr;
        DB::certificateLayout = DB::certificateNumbers = nullptr;
    }

    // Opens the dialog as the program does and returns its content, or null when no overlay came
    // up or it holds something else. Callers assert the result before using it.
    CertificateSettings* openSettings() {
        DialogOverlay* overlay = configureCertificates();
        return overlay ? qobject_cast<CertificateSettings*>(overlay->content()) : nullptr;
    }
    // Finds the spin box of one field by using the number of its FieldId as the table row, so the
    // rows must stay in the order of the enum. Column 0 is the x position: the value typed there
    // comes back as x in the stored layout.
    static QDoubleSpinBox* cell(CertificateSettings* s, FieldId id, int column) {
        auto* table = s->findChild<QTableWidget*>("certificateFields");
        return qobject_cast<QDoubleSpinBox*>(table->cellWidget(int(id), column));
    }
    // Returns the preview as a QImage because images compare by content, which lets a test tell
    // whether an edit changed what is drawn.
    static QImage preview(CertificateSettings* s) {
        QTest::qWait(20);  // the redraw waits for the turn of the event loop
        return s->findChild<QLabel*>("certificatePreviewImage")->pixmap().toImage();
    }
};

// Edits the draft through the widgets, makes one field run off the page, and follows the error
// label, the Save button and the box until the value is put right. The other edits are made before
// the bad one, to show that they wait with it and are then stored together.
TEST_F(CertificatesOnScreen, ABadValueIsNamedAndNothingIsSavedUntilItIsRight) {
    CertificateSettings* settings = openSettings();
    ASSERT_TRUE(settings);
    const QImage designed = preview(settings);
    EXPECT_FALSE(designed.isNull());

    settings->findChild<QComboBox*>("certificatePaper")->setCurrentIndex(1);  // pre-printed
    const QImage forms = preview(settings);
    EXPECT_NE(forms, designed);
    settings->findChild<QLineEdit*>("certificateText_firstSignature")->setText("ജനറൽ കൺവീനർ");
    // The default rule has the grades aplus and a, so this tick makes the stored list aplus, a, b.
    settings->findChild<QCheckBox*>("certificateGrade_b")->setChecked(true);
    cell(settings, FieldId::Team, 0)->setValue(150);  // 150 + 200 mm: past the page

    auto* error = settings->findChild<QLabel*>("certificateLayoutError");
    auto* save = settings->findChild<QPushButton*>("certificateSave");
    // The message gives the right edge of the box, x plus width: 150 + 200 = 350 mm, while A4
    // landscape is 297 mm wide. Just the start is compared, so the rest of the wording may change.
    EXPECT_TRUE(error->text().startsWith("Team: its box reaches 350 mm"))
        << error->text().toStdString();
    EXPECT_FALSE(save->isEnabled());
    // Calls save() directly, past the disabled button: the method itself has to refuse a bad
    // draft.
    EXPECT_FALSE(settings->save());
    EXPECT_EQ(DB::certificateLayout->count(), 0u);  // nothing half saved

    // 50 + 200 = 250 mm lies within the 297 mm. The label and the button are read straight
    // afterwards without a wait, so the check has to run inside the change of value and not on a
    // later turn of the event loop.
    cell(settings, FieldId::Team, 0)->setValue(50);
    EXPECT_TRUE(error->text().isEmpty());
    EXPECT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    // Read back from the box and not from the dialog, so the checks below cover what was really
    // written.
    const LayoutRead stored = storedLayout(DB::certificateLayout);
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    EXPECT_EQ(stored.layout.paper, PaperKind::PrePrinted);
    EXPECT_EQ(stored.layout.field(FieldId::Team).x, 50);
    // This text was never edited; its default is stored with the rest because a layout is saved
    // whole.
    EXPECT_EQ(stored.layout.text(TextId::SecondSignature), "General Convener");
    EXPECT_EQ(stored.layout.text(TextId::FirstSignature), "ജനറൽ കൺവീനർ");
    EXPECT_EQ(stored.layout.rule.grades, QStringList({"aplus", "a", "b"}));

    // Opened again, the dialog shows what was saved.
    CertificateSettings* again = openSettings();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->draft(), stored.layout);
}

// In a small window, Tab walks every control of the dialog, each named for a screen reader and
// scrolled into sight, and comes round to where it began.
TEST_F(CertificatesOnScreen, TabReachesEveryFieldInASmallWindow) {
    // Smaller than the 1400 by 900 of SetUp, and set before the dialog opens so that it is laid
    // out at this size.
    window.resize(1000, 700);
    CertificateSettings* settings = openSettings();
    ASSERT_TRUE(settings);
    QTest::qWait(20);
    auto* paper = settings->findChild<QComboBox*>("certificatePaper");
    paper->setFocus();
    ASSERT_TRUE(paper->hasFocus());
    QSet<QWidget*> reached;
    // The limit of 300 steps ends the walk if Tab gets caught in a circle that leaves out the
    // paper box; the check after the loop then fails instead of the test hanging.
    for (int i = 0; i < 300; ++i) {
        QWidget* now = QApplication::focusWidget();
        // Stops at once when the focus is lost or leaves the dialog, since the steps below use the
        // focused widget.
        ASSERT_TRUE(now && settings->isAncestorOf(now)) << "step " << i;
        // The walk starts on the paper box, so without i > 0 it would end before its first step.
        if (i > 0 && now == paper) break;
        reached.insert(now);
        const QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(now);
        EXPECT_FALSE(a11y->text(QAccessible::Name).isEmpty())
            << now->metaObject()->className() << " " << now->objectName().toStdString();
        // In sight within the form's scroll area.
        for (QWidget* p = now->parentWidget(); p; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->widget()) {
                // The widget's rectangle is moved into the viewport's coordinates, because being
                // inside the scrolled form says nothing about being visible. The whole widget has
                // to show, not just a part.
                const QRect shown =
                    QRect(now->mapTo(scroll->viewport(), QPoint(0, 0)), now->size());
                EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
                    << a11y->text(QAccessible::Name).toStdString();
                // Just the nearest QScrollArea counts. The field table is not one (it is a
                // QAbstractScrollArea), so the search passes it by and goes on to the form around
                // it. A control outside such an area, with none above it, is not checked for
                // sight.
                break;
            }
        QTest::keyClick(now, Qt::Key_Tab);
    }
    // Tells a walk that came round from one that ran into the step limit.
    EXPECT_EQ(QApplication::focusWidget(), paper) << "Tab did not come round";
    auto* table = settings->findChild<QTableWidget*>("certificateFields");
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            EXPECT_TRUE(reached.contains(table->cellWidget(row, column)))
                << "row " << row << " column " << column;
    // The texts, check boxes and buttons in use (a spin box's own line edit is reached as the
    // box).
    for (QWidget* w : settings->findChildren<QWidget*>()) {
        // findChildren also returns the line edit inside a spin box. The focus is reported on the
        // spin box itself, so that inner edit would never be found in the set.
        const bool ownEdit = qobject_cast<QAbstractSpinBox*>(w->parentWidget());
        // A disabled widget is not a Tab stop, so it is not expected among those reached.
        if (!w->isEnabled()) continue;
        if ((qobject_cast<QLineEdit*>(w) && !ownEdit) || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_TRUE(reached.contains(w))
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
    }
}

// Reads the card's summary with nothing stored, when it describes the defaults, and again after a
// layout is written straight to the box.
TEST_F(CertificatesOnScreen, TheCardSaysWhatTheStoredLayoutPrintsAndFollowsIt) {
    std::unique_ptr<SettingsSection> card(certificatesCard(130));
    // Looks the label up at each call, so the test still holds if the card replaces it on a
    // redraw.
    auto line = [&] { return card->findChild<QLabel*>("certificatesSummary")->text(); };
    EXPECT_EQ(line(), "Designed certificate, A4 landscape; places 1, 2, 3; grades A+, A");
    CertificateLayout layout = CertificateLayout::defaults();
    layout.paper = PaperKind::PrePrinted;
    layout.rule.places = {"1"};
    // storeLayout returns the error text, empty on success. Nobody tells the card about this
    // write: it has to notice the change of the box, and the wait below gives the event loop time
    // for that.
    ASSERT_TRUE(storeLayout(*DB::certificateLayout, layout).isEmpty());
    QTest::qWait(20);
    EXPECT_EQ(line(), "Pre-printed forms, A4 landscape; places 1; grades A+, A");
}

// Carries a draft from one dialog to another through a file, then offers a file of another kind.
// Two settings are changed first so that the exported draft differs from the defaults; otherwise
// the import would prove nothing.
TEST_F(CertificatesOnScreen, ExportAndImportCarryTheWholeLayoutAndRefuseOtherFiles) {
    CertificateSettings* settings = openSettings();
    ASSERT_TRUE(settings);
    settings->findChild<QCheckBox*>("certificateDuplicates")->setChecked(true);
    settings->findChild<QComboBox*>("certificatePage")->setCurrentIndex(2);  // Letter
    const CertificateLayout exported = settings->draft();
    const QString path = dir.filePath("layout.json");
    ASSERT_TRUE(settings->exportTo(path));

    CertificateSettings* other = openSettings();
    ASSERT_TRUE(other);
    // Export stores nothing in the box, so the second dialog starts from the defaults and must
    // differ here.
    EXPECT_NE(other->draft(), exported);
    ASSERT_TRUE(other->importFrom(path));
    EXPECT_EQ(other->draft(), exported);
    EXPECT_EQ(DB::certificateLayout->count(), 0u);  // stored only by Save

    const QString bad = dir.filePath("points.json");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON with a key from the point table, so the refusal has to come from the
    // content and not from a parse error.
    file.write(R"({"1-aplus-ind": "5"})");
    // Closing writes out the buffered text before the import opens the file.
    file.close();
    EXPECT_FALSE(other->importFrom(bad));
    EXPECT_TRUE(other->error().contains("points.json is not a certificate layout"));
    EXPECT_TRUE(other->error().contains("\"1-aplus-ind\"")) << other->error().toStdString();
    // The refused import leaves the draft as the good import made it.
    EXPECT_EQ(other->draft(), exported);
}

// Takes p2 through the two conditions in turn: first the rule is widened to its grade, then its
// result is announced. The button may be enabled only after both.
TEST_F(CertificatesOnScreen, TheProgramViewOffersCertificatesOnceAnnouncedWhenSomebodyEarnsOne) {
    // The optional is dereferenced unchecked, which holds because SetUp stored p1 and p2.
    SingleProgramView earning(*readRecord<ProgramObj>(*DB::program, boxstore::Key("p1")));
    SingleProgramView none(*readRecord<ProgramObj>(*DB::program, boxstore::Key("p2")));
    // Searches anew at each use, and the test asserts the result again after each change, so a
    // view that rebuilds its buttons leaves no stale pointer here.
    auto button = [](QWidget& view) {
        return view.findChild<QAbstractButton*>("programViewCertificates");
    };
    ASSERT_TRUE(button(earning) && button(none));
    EXPECT_TRUE(button(earning)->isEnabled());
    EXPECT_FALSE(button(none)->isEnabled());

    // A rule that names the grade B gives p2 one, but not before its result is announced; the
    // button says why it is off, and the preview of p2 prints nothing.
    CertificateLayout layout = CertificateLayout::defaults();
    // Appends to the default grades, giving aplus, a, b; p2's one row, with grade b, now meets the
    // rule.
    layout.rule.grades << "b";
    ASSERT_TRUE(storeLayout(*DB::certificateLayout, layout).isEmpty());
    QTest::qWait(20);
    ASSERT_TRUE(button(none));
    EXPECT_FALSE(button(none)->isEnabled());
    // The same sentence is expected in the tooltip, in the accessible description and among the
    // problems of the preview, so a change of wording has to reach all three.
    const QString why =
        "Essay is not announced yet: its certificates are printed once its result is announced.";
    EXPECT_EQ(button(none)->toolTip(), why);
    EXPECT_EQ(button(none)->accessibleDescription(), why);
    {
        // Lives just for this block, so the preview is gone before p2 is announced.
        CertificatePreview early({"p2"}, "Certificates – Essay");
        EXPECT_TRUE(early.list().certificates.empty());
        EXPECT_TRUE(early.findChild<QLabel*>("certificateProblems")->text().contains(why));
    }
    // Writes the record whole, with its earlier fields repeated and the announcement added.
    DB::program->put(
        "p2", record({{"id", "p2"}, {"name", "Essay"}, {"type", "s"}, {"resultAnnounced", "1"}}));
    QTest::qWait(20);
    ASSERT_TRUE(button(none));
    EXPECT_TRUE(button(none)->isEnabled());
}

// Opens the run of p1, checks who is left out and why, then prints to a PDF and checks that the
// printing is kept both in the open list and in the numbers box.
TEST_F(CertificatesOnScreen, ARunNamesWhoIsLeftOutAndKeepsItsPrinting) {
    CertificatePreview preview({"p1"}, "Certificates – Elocution");
    EXPECT_EQ(preview.findChild<QLabel*>("certificateCount")->text(), "1 certificate");
    auto* problems = preview.findChild<QLabel*>("certificateProblems");
    // The participation is named by its key because its student has no name to show.
    EXPECT_TRUE(problems->text().contains("participation b")) << problems->text().toStdString();
    EXPECT_TRUE(problems->text().contains("no name"));
    ASSERT_EQ(preview.list().printable().size(), 1u);
    EXPECT_FALSE(preview.list().printable()[0]->printedBefore());
    // The layout sets the paper: no page format or orientation to choose, and no label of one.
    for (const char* name : {"previewFormat", "previewFormatLabel", "previewLandscape"})
        EXPECT_TRUE(preview.findChild<QWidget*>(name)->isHidden()) << name;

    // Printed to a PDF printer: the file holds the paper's pages, and the printing is kept.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The printer gets its PDF format and file name first; preparePrinter then sets the document
    // name and the page layout, and printTo comes last.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    preview.preview()->preparePrinter(printer);
    EXPECT_EQ(printer.docName(), "Certificates – Elocution");
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    ASSERT_TRUE(preview.preview()->printTo(printer));
    QFile printed(dir.filePath("printed.pdf"));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
    ASSERT_TRUE(preview.list().printable()[0]->printedBefore());
    // The lower bound was taken one second early, which leaves room for a time kept to whole
    // seconds: a printing at 5.7 s stored as 5.0 s is still not before 4.7 s.
    EXPECT_GE(*preview.list().printable()[0]->lastPrinted, before);
    // Only the printable one was printed.
    const auto numbers = readNumbers(DB::certificateNumbers);
    // The key joins participation, rank and grade. Row a gives a/1/aplus; row b, whose rank is 0,
    // gives b//a with the rank left empty.
    EXPECT_TRUE(numbers.count("a/1/aplus"));
    // Row b may have no entry or an entry that was never printed. count() is asked first because
    // at() throws on a missing key.
    EXPECT_TRUE(!numbers.count("b//a") || !numbers.at("b//a").firstPrinted);
}

// A run longer than the preview shows at once is seen a part at a time, every part reachable.
TEST_F(CertificatesOnScreen, ALongRunIsSeenPartByPart) {
    // Adds 64 named students with grade A to row a of SetUp, which makes 65 printable; row b still
    // lacks a name and stays out.
    for (int i = 0; i < 64; ++i) {
        const std::string id = "m" + std::to_string(i);
        DB::students->put(id, record({{"id", id.c_str()}, {"name", "Student"}, {"team", "t1"}}));
        DB::programList->put(id, record({{"id", id.c_str()},
                                         {"programid", "p1"},
                                         {"studentid", id.c_str()},
                                         {"rank", "0"},
                                         {"grade", "a"}}));
    }
    CertificatePreview preview({"p1"}, "Certificates – Elocution");
    ASSERT_EQ(preview.list().printable().size(), 65u);
    auto* count = preview.findChild<QLabel*>("certificateCount");
    auto* previous = preview.findChild<QPushButton*>("certificatesPrevious");
    auto* next = preview.findChild<QPushButton*>("certificatesNext");
    // Each step starts from the state the one before it left, so their order matters. Parts hold
    // 30: 1 to 30, 31 to 60, then the 5 that remain, and one step back. The first step has no
    // click and checks the preview as it opens.
    const struct {
        QPushButton* click;
        const char* line;
        int pages;
        bool previousOn, nextOn;
    } steps[] = {
        {nullptr, "65 certificates: 1 to 30 are shown; Print and Share hand over all 65.", 30,
         false, true},
        {next, "65 certificates: 31 to 60 are shown; Print and Share hand over all 65.", 30, true,
         true},
        {next, "65 certificates: 61 to 65 are shown; Print and Share hand over all 65.", 5, true,
         false},
        {previous, "65 certificates: 31 to 60 are shown; Print and Share hand over all 65.", 30,
         true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        if (step.click) QTest::mouseClick(step.click, Qt::LeftButton);
        EXPECT_EQ(count->text(), step.line);
        // The pages may arrive later than the count line, so they are waited for, one page per
        // certificate.
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.preview()->pageCount() == step.pages; }));
        EXPECT_EQ(previous->isEnabled(), step.previousOn);
        EXPECT_EQ(next->isEnabled(), step.nextOn);
        EXPECT_EQ(preview.preview()->pageInView(), 1);  // each part opens on its first page
    }
    preview.showFrom(1000);  // past the end: the last part
    // firstShown counts from 0: the parts begin at 0, 30 and 60, and 60 is the last start below
    // 65.
    EXPECT_EQ(preview.firstShown(), 60);
}

// A run handed to a CUPS queue is kept as printed when lp has taken it, even when the preview was
// closed while lp was still at work.
TEST_F(CertificatesOnScreen, ARunPrintedToAQueueIsKeptWhenThePreviewClosesFirst) {
    // A scheduler of the test's own, so the job does not go to a real queue. It has to run before
    // the printer is aimed at it; where that cannot be done the test is skipped, not failed.
    test_support::PrivateCups cups;
    QString why;
    if (!cups.start(why)) GTEST_SKIP() << "no CUPS scheduler of our own: " << why.toStdString();
    // Held by a plain pointer because the test deletes the preview itself while the job is under
    // way.
    auto* preview = new CertificatePreview({"p1"}, "Certificates – Elocution");
    QPrinter printer(QPrinter::HighResolution);
    if (!test_support::PrivateCups::aimAt(printer))
        GTEST_SKIP() << "Qt asked another CUPS server earlier in this process";
    preview->preview()->preparePrinter(printer);
    ASSERT_TRUE(preview->preview()->printTo(printer));
    // Proves that lp is still at work. Had it already ended, deleting the preview now would show
    // nothing about closing early.
    ASSERT_TRUE(preview->preview()->handingOver());
    delete preview;

    // lp is fed and ends on the event loop.
    const auto printedOnce = [] {
        const auto numbers = readNumbers(DB::certificateNumbers);
        // The number may be entered before the printing is recorded, so the entry alone is not
        // enough: firstPrinted has to be set.
        return numbers.count("a/1/aplus") && numbers.at("a/1/aplus").firstPrinted.has_value();
    };
    // Waits up to 20 seconds in turns of 50 ms. QTest::qWait runs the event loop; a plain sleep
    // would stop the very work that is waited for.
    QElapsedTimer waited;
    waited.start();
    while (!printedOnce() && waited.elapsed() < 20000) QTest::qWait(50);
    EXPECT_TRUE(printedOnce()) << "the printing was not kept";
    // Checks the queue's side as well, since the kept record alone does not show that a job
    // arrived.
    EXPECT_TRUE(cups.nextJob()) << "the printer got no job";
}

}  // namespace
