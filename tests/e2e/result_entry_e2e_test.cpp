// The road of one result against fest-server as a separate process: the application's window
// (built in this process, offscreen) downloads the fest at start-up, the office opens "Programs",
// finds a program by typing, opens its view, presses "Add Result", picks a participant in the
// picker, chooses a grade and a rank and presses "Add Result". The result is then in
// fest-server's state (read back from the server) and, with the student's "name", in the box as
// `zelvari-box dump` reads it from the file.
//
// The dialog is driven in this process, through its widgets, because the application offers no
// way to drive its window from outside; everything the dialog talks to is real: the server
// process, the box files and the tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/result/search_select.h"
#include "e2e_support.h"
#include "functions/settings.h"
#include "functions/startup.h"
#include "functions/text.h"
#include "models/db.h"
#include "view/my_app.h"
#include "view/programs/add_result.h"
#include "view/programs/programs.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    return done();
}

TEST(ResultEntryEndToEnd, AResultRecordedThroughTheDialogIsOnTheServerAndInTheBox) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString key = freshKey();
    Processes processes;
    const QString baseUrl = startFestServer(processes.server, tmp.path(), key, "small");
    ASSERT_FALSE(baseUrl.isEmpty());

    setAppSettings({QUrl(baseUrl), key, QUrl(baseUrl + "probe")});
    const QString dataDir = tmp.filePath("data");
    StartupResult store = openFestStore(dataDir);
    ASSERT_TRUE(store.store) << store.error.toStdString();

    // The window downloads everything at start-up.
    MyApp window;
    window.show();
    ASSERT_TRUE(waitUntil(
        [] {
            return DB::program->count() > 0 && DB::students->count() > 0 &&
                   DB::programList->count() > 0;
        },
        60000));
    QTest::qWait(300);

    // A participation without a result, of a program whose name finds only that program.
    std::string participationId, programId, studentName;
    QString programName;
    DB::programList->forEach([&](const boxstore::Key& k, const boxstore::Value& v) {
        if (!participationId.empty() || v.find("rank")->asText() != "0") return;
        const auto program = DB::program->get(boxstore::Key(v.find("programid")->asText()));
        const auto student = DB::students->get(boxstore::Key(v.find("studentid")->asText()));
        if (!program || !student) return;
        const QString name = toQString(program->find("name")->asText());
        int sameName = 0;
        DB::program->forEach([&](const boxstore::Key&, const boxstore::Value& p) {
            sameName += toQString(p.find("name")->asText()).toLower().contains(name.toLower());
        });
        if (sameName != 1) return;
        participationId = k.asText();
        programId = v.find("programid")->asText();
        studentName = student->find("name")->asText();
        programName = name;
    });
    ASSERT_FALSE(participationId.empty());

    // "Programs" from the menu; type the program's name; Enter opens its view.
    Navigator& nav = window.navigator();
    ASSERT_TRUE(nav.openMenuKey(QStringLiteral("programs")));
    auto* page = qobject_cast<Programs*>(nav.currentPage());
    ASSERT_TRUE(page);
    QTest::keyClicks(page->findChild<QLineEdit*>("programsSearch"), programName);
    auto* list = page->findChild<QListView*>("programsList");
    ASSERT_EQ(list->model()->rowCount(), 1);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(nav.openDialogs().size(), 1);
    QTest::mouseClick(nav.openDialogs()[0]->findChild<MaterialButton*>("programViewAddResult"),
                      Qt::LeftButton);
    ASSERT_EQ(nav.openDialogs().size(), 2);
    auto* dialog = qobject_cast<AddResult*>(nav.openDialogs()[1]->content());
    ASSERT_TRUE(dialog);

    // The picker: search by the participation's id, Enter takes it.
    auto* field = dialog->findChild<SearchSelectFormField*>("searchSelectField");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    ASSERT_EQ(nav.openDialogs().size(), 3);
    QTest::keyClicks(QApplication::focusWidget(),
                     QStringLiteral("id: %1,").arg(QString::fromStdString(participationId)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return nav.openDialogs().size() == 2; }, 5000));
    ASSERT_TRUE(dialog->chosen());
    ASSERT_EQ(dialog->chosen()->id.toStdString(), participationId);

    // "B+" (third grade) and "2" (second rank), then Enter.
    auto* grade = dialog->findChild<QComboBox*>("addResultGrade");
    auto* rank = dialog->findChild<QComboBox*>("addResultRank");
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Home);
    QTest::keyClick(grade, Qt::Key_Down);
    QTest::keyClick(grade, Qt::Key_Down);
    rank->setFocus();
    QTest::keyClick(rank, Qt::Key_Home);
    QTest::keyClick(rank, Qt::Key_Down);
    ASSERT_EQ(grade->currentText(), "B+");
    ASSERT_EQ(rank->currentText(), "2");
    ASSERT_TRUE(waitUntil([&] { return dialog->connected(); }, 10000));
    QTest::keyClick(rank, Qt::Key_Return);
    auto* confirmation = dialog->findChild<QWidget*>("addResultConfirmation");
    ASSERT_TRUE(waitUntil([&] { return confirmation->isVisible(); }, 30000));
    // Who, with team and Morvane ID between, and the result now recorded.
    const QString confirmed = confirmation->accessibleName();
    EXPECT_TRUE(confirmed.startsWith("Updated Result of " +
                                     joinNameParts({QString::fromStdString(studentName)}) + " · "))
        << confirmed.toStdString();
    EXPECT_TRUE(confirmed.endsWith(" · " + joinNameParts({"B+, 2"}))) << confirmed.toStdString();

    // fest-server holds the result.
    const auto served = serverRecords(baseUrl + "participation/get.php", "id");
    const auto onServer = served.find(participationId);
    ASSERT_NE(onServer, served.end());
    EXPECT_EQ(onServer->second.at("grade"), "bplus");
    EXPECT_EQ(onServer->second.at("rank"), "2");

    // The box file holds it with the student's name, every server member kept in its place.
    const Dump dump = dumpBox(dataDir, "programListBox");
    ASSERT_TRUE(dump.ok);
    const auto stored = dump.records.find(participationId);
    ASSERT_NE(stored, dump.records.end());
    Json expected = onServer->second;
    expected["name"] = studentName;
    EXPECT_EQ(stored->second, expected);
}

}  // namespace
