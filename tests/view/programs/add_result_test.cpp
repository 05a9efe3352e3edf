// The result entry dialog and its participant picker through their widgets: what the picker
// offers and finds, the form's checks, the questions before replacing a result or sharing a
// rank, server-first storing, refusals, the offline state, a box write that fails after the
// server has accepted, and a dialog closed during an upload.

#include "view/programs/add_result.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include "api/api.h"
#include "api/confirmed_changes.h"
#include "components/common/controls.h"
#include "components/common/input_deco.h"
#include "components/common/name_detail.h"
#include "components/common/question.h"
#include "components/result/search_select.h"
#include "components/result/spinning_lines.h"
#include "functions/result_history.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "http/client.h"
#include "models/db.h"
#include "platform_skips.h"
#include "screen_fixture.h"
#include "view/programs/entry_guards.h"
#include "view/programs/single_view.h"
#include "view/students/single_view.h"

namespace {

class AddResultTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        putProgram("1", "Mappilappattu");
        putProgram("2", "Elocution");
        putStudent("S1", "Anjali", "MV-1");
        putStudent("S2", "Basil", "MV-2");
        putParticipation("P1", "1", "S1");
        putParticipation("P2", "1", "S2");
        putParticipation("P3", "2", "S1");  // the same student in another program
        putParticipation("P4", "1", "S9");  // a student the box does not hold
    }

    AddResult* openDialog() {
        addResult(ProgramObj(*DB::program->get(boxstore::Key("1"))));
        auto* dialog = qobject_cast<AddResult*>(nav->openDialogs().back()->content());
        field_ = dialog->findChild<SearchSelectFormField*>("searchSelectField");
        grade_ = dialog->findChild<QComboBox*>("addResultGrade");
        rank_ = dialog->findChild<QComboBox*>("addResultRank");
        button_ = dialog->findChild<MaterialButton*>("addResultButton");
        return dialog;
    }
    SearchSelect* openPicker() {
        field_->setFocus();
        QTest::keyClick(field_, Qt::Key_Space);
        return qobject_cast<SearchSelect*>(nav->openDialogs().back()->content());
    }
    // Opens the picker, types `search` and takes the first row with Enter.
    void pick(const char* search) {
        openPicker();
        QTest::keyClicks(QApplication::focusWidget(), search);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // The first (Home) or the last (End) item of a drop-down, from the keyboard.
    static void choose(QComboBox* box, Qt::Key key) {
        box->setFocus();
        QTest::keyClick(box, key);
    }
    // The item at `row` of a drop-down, from the keyboard.
    static void chooseRow(QComboBox* box, int row) {
        choose(box, Qt::Key_Home);
        for (int i = 0; i < row; ++i) QTest::keyClick(box, Qt::Key_Down);
    }
    // The question on top, null when none shows.
    Question* question() const {
        DialogOverlay* top = nav->topDialog();
        return top ? qobject_cast<Question*>(top->content()) : nullptr;
    }
    // The question a press asks once its download before sending has returned; null when none
    // comes.
    Question* awaitQuestion() const {
        waitUntil([&] { return question() != nullptr; }, 5000);
        return question();
    }
    // Past the interval within which a second key press counts as the first one's double.
    static void pastKeyInterval() {
        QTest::qWait(QGuiApplication::styleHints()->keyboardInputInterval() + 50);
    }
    // A participant of the fixture (team T1) as the field and the confirmation name them.
    static QString line(const char* name, const char* morvaneId, const char* result = "") {
        return joinNameParts({name, "T1", morvaneId, result});
    }
    static QStringList labels(const SearchSelect* picker) {
        QStringList out;
        for (const ParticipantEntry& e : picker->displayed()) out << e.label;
        return out;
    }
    std::vector<Alert> alertsSaying(const QString& text) const {
        std::vector<Alert> out;
        for (const Alert& a : alerts)
            if (a.text.contains(text)) out.push_back(a);
        return out;
    }

    SearchSelectFormField* field_ = nullptr;
    QComboBox* grade_ = nullptr;
    QComboBox* rank_ = nullptr;
    MaterialButton* button_ = nullptr;
};

const QByteArray kUpdate = "/participation/update.php";

TEST_F(AddResultTest, PickerOffersTheProgramsParticipantsAndFindsThemByAnyField) {
    AddResult* dialog = openDialog();
    SearchSelect* picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_EQ(nav->openDialogs().size(), 2);
    auto* search = picker->findChild<QLineEdit*>("searchSelectSearch");
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(picker->findChild<QLabel*>("searchSelectTitle")->text(), "Select Participant");
    EXPECT_EQ(labels(picker), QStringList({"Anjali", "Basil", "Unknown (S9)"}));

    const struct {
        const char* typed;
        QStringList expected;
    } cases[] = {
        {"GRADE", {"Anjali", "Basil", "Unknown (S9)"}},  // every record has a "grade" field
        {"bAsIl", {"Basil"}},
        {"s9", {"Unknown (S9)"}},
        {"codeletter: k", {"Anjali", "Basil", "Unknown (S9)"}},
        {"id: p2,", {"Basil"}},
        {"Elocution", {}},
    };
    for (const auto& c : cases) {
        search->clear();
        QTest::keyClicks(search, c.typed);
        EXPECT_EQ(labels(picker), c.expected) << c.typed;
        EXPECT_EQ(picker->findChild<QLabel*>("searchSelectNothing")->isVisible(),
                  c.expected.isEmpty())
            << c.typed;
    }

    // A change of the participation box rebuilds the list and shows the matches of the search
    // text among the new entries.
    search->clear();
    QTest::keyClicks(search, "basil");
    putParticipation("P5", "1", "S2");
    ASSERT_TRUE(waitUntil([&] { return picker->displayed().size() == 2; }));
    EXPECT_EQ(labels(picker), QStringList({"Basil", "Basil"}));
    EXPECT_EQ(search->text(), "basil");

    // Down then Enter takes the second row; the picker closes and the field shows the name.
    search->clear();
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().size() == 1; }));
    ASSERT_TRUE(dialog->chosen());
    EXPECT_EQ(dialog->chosen()->id, "P2");
    EXPECT_EQ(field_->shownText(), line("Basil", "MV-2"));
    EXPECT_EQ(QApplication::focusWidget(), field_);

    // Escape closes the picker only; "Done" closes it without a choice.
    openPicker();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().size() == 1; }));
    picker = openPicker();
    QTest::mouseClick(picker->findChild<MaterialButton*>("searchSelectDone"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().size() == 1; }));
    EXPECT_EQ(dialog->chosen()->id, "P2");
}

TEST_F(AddResultTest, EveryControlHasItsAccessibleName) {
    AddResult* dialog = openDialog();
    SearchSelect* picker = openPicker();
    const struct {
        QWidget* owner;
        const char* object;
        const char* name;
    } cases[] = {
        {dialog, "searchSelectField", "Participant"},
        {dialog, "addResultGrade", "Grade"},
        {dialog, "addResultRank", "Rank"},
        {dialog, "addResultButton", "Add Result"},
        {picker, "searchSelectSearch", "Search"},
        {picker, "searchSelectList", "Participants"},
        {picker, "searchSelectDone", "Done"},
    };
    for (const auto& c : cases) {
        auto* widget = c.owner->findChild<QWidget*>(c.object);
        ASSERT_TRUE(widget) << c.object;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(iface) << c.object;
        EXPECT_EQ(iface->text(QAccessible::Name), c.name) << c.object;
    }
    // The rows of the picker are read by their names, with the team and the Morvane ID that tell
    // students of the same name apart.
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(picker->findChild<QListView*>("searchSelectList"));
    ASSERT_TRUE(list && list->childCount() >= 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), line("Anjali", "MV-1"));
}

TEST_F(AddResultTest, StoredEntriesCarryGradeRankAndNameThenTheFormResetsAndConfirms) {
    uploadAnswer = [](const ReceivedRequest&) { return uploadReply("success", 300); };
    AddResult* dialog = openDialog();
    const struct {
        const char* search;
        Qt::Key key;  // Home: "A+" and "1"; End: "No Grade" and "No Rank"
        const char* id;
        const char* name;
        const char* grade;
        const char* rank;
        QString confirmed;  // who, with the result now recorded
    } cases[] = {
        {"anjali", Qt::Key_Home, "P1", "Anjali", "aplus", "1", line("Anjali", "MV-1", "A+, 1")},
        {"basil", Qt::Key_End, "P2", "Basil", "nograde", "0", line("Basil", "MV-2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        pick(c.search);
        choose(grade_, c.key);
        choose(rank_, c.key);
        QTest::keyClick(rank_, Qt::Key_Return);  // Enter in the dialog presses "Add Result"

        EXPECT_TRUE(dialog->busy());
        EXPECT_EQ(button_->text(), "Updating Result...");
        EXPECT_FALSE(button_->isEnabled());
        EXPECT_TRUE(dialog->findChild<SpinningLines*>("addResultBusy")->isVisible());
        EXPECT_EQ(dialog->findChild<SpinningLines*>("addResultBusy")->color(), theme::accent);

        auto* confirmation = dialog->findChild<QWidget*>("addResultConfirmation");
        ASSERT_TRUE(waitUntil([&] { return confirmation->isVisible(); }));
        const auto sent = requestsTo(kUpdate);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().body, QByteArray("api=0123456789abcdef0123456789abcdef&id=") + c.id +
                                        "&grade=" + c.grade + "&rank=" + c.rank);
        EXPECT_EQ(field(DB::programList, c.id, "grade"), c.grade);
        EXPECT_EQ(field(DB::programList, c.id, "rank"), c.rank);
        EXPECT_EQ(field(DB::programList, c.id, "name"), c.name);
        EXPECT_EQ(field(DB::programList, c.id, "codeLetter"), "K");

        EXPECT_FALSE(dialog->busy());
        EXPECT_EQ(button_->text(), "Add Result");
        EXPECT_EQ(grade_->currentIndex(), -1);
        EXPECT_EQ(rank_->currentIndex(), -1);
        EXPECT_EQ(field_->shownText(), "Select Participant");
        EXPECT_FALSE(dialog->chosen());
        EXPECT_EQ(confirmation->accessibleName(), "Updated Result of " + c.confirmed);
        EXPECT_FALSE(alertsSaying(confirmation->accessibleName()).empty());
        // Success reads as success: the check mark beside the text, where the offline warning
        // has its crossed-out wireless.
        const auto iconOf = [](QWidget* chip) {
            auto* icon = chip->findChild<QLabel*>("chipIcon");
            return icon ? icon->property("icon").toString() : QString();
        };
        EXPECT_EQ(iconOf(confirmation), "check_circle");
        EXPECT_EQ(iconOf(dialog->findChild<QWidget*>("addResultOffline")), "wifi_off");
        EXPECT_TRUE(confirmation->findChild<QLabel*>("chipIcon")->isVisible());
        ASSERT_TRUE(waitUntil([&] { return !confirmation->isVisible(); }, 6000));
    }
    // The reset needs new choices: a press now only shows the two messages.
    const std::size_t before = requestsTo(kUpdate).size();
    pick("anjali");
    QTest::mouseClick(button_, Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(requestsTo(kUpdate).size(), before);
    EXPECT_EQ(dialog->findChild<OutlinedField*>("addResultGradeField")->errorText(),
              "Please select a grade");
}

TEST_F(AddResultTest, MissingChoicesSendNothing) {
    AddResult* dialog = openDialog();
    auto* gradeField = dialog->findChild<OutlinedField*>("addResultGradeField");
    auto* rankField = dialog->findChild<OutlinedField*>("addResultRankField");

    // Nothing chosen: both messages, each told as an alert.
    pick("anjali");
    QTest::mouseClick(button_, Qt::LeftButton);
    EXPECT_EQ(gradeField->errorText(), "Please select a grade");
    EXPECT_EQ(rankField->errorText(), "Please select a rank");
    EXPECT_FALSE(alertsSaying("Please select a grade").empty());
    EXPECT_FALSE(alertsSaying("Please select a rank").empty());

    EXPECT_EQ(field_->errorText(), "") << "a participant was picked";

    // A grade and a rank but no participant: the field says so, as an alert, and nothing is
    // sent; picking one takes the message away.
    nav->openDialogs().back()->dismiss();
    AddResult* second = openDialog();
    choose(grade_, Qt::Key_Home);
    choose(rank_, Qt::Key_Home);
    QTest::mouseClick(button_, Qt::LeftButton);
    QTest::qWait(200);
    EXPECT_FALSE(second->busy());
    EXPECT_FALSE(second->asking());
    EXPECT_EQ(field_->errorText(), "Please select a participant");
    EXPECT_FALSE(alertsSaying("Please select a participant").empty());
    EXPECT_EQ(second->findChild<OutlinedField*>("addResultGradeField")->errorText(), "");
    EXPECT_TRUE(requestsTo(kUpdate).empty());
    pick("basil");
    EXPECT_EQ(field_->errorText(), "");
}

TEST_F(AddResultTest, RefusedEntryKeepsTheChoicesStoresNothingAndSaysWhy) {
    const struct {
        const char* what;
        CraftedReply reply;
        const char* reason;
    } cases[] = {
        {"refused", uploadReply("failed"), "the server did not report success"},
        {"server error", CraftedReply{httpResponse(500, "text/plain", "oops")},
         "the server answered with status 500"},
    };
    AddResult* dialog = openDialog();
    auto* failure = dialog->findChild<QLabel*>("addResultFailure");
    ASSERT_TRUE(failure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uploadAnswer = [&c](const ReceivedRequest&) { return c.reply; };
        const std::size_t before = requestsTo(kUpdate).size();
        pick("anjali");
        choose(grade_, Qt::Key_Home);
        choose(rank_, Qt::Key_Home);
        QTest::mouseClick(button_, Qt::LeftButton);
        EXPECT_FALSE(failure->isVisible()) << "a new press clears the last failure";
        ASSERT_TRUE(
            waitUntil([&] { return requestsTo(kUpdate).size() == before + 1 && !dialog->busy(); }));

        EXPECT_EQ(button_->text(), "Add Result");
        EXPECT_TRUE(button_->isEnabled());
        ASSERT_TRUE(dialog->chosen());
        EXPECT_EQ(field_->shownText(), line("Anjali", "MV-1"));
        EXPECT_EQ(grade_->currentText(), "A+");
        EXPECT_EQ(rank_->currentText(), "1");
        EXPECT_EQ(field(DB::programList, "P1", "grade"), "nograde");
        EXPECT_EQ(field(DB::programList, "P1", "name"), "");
        EXPECT_FALSE(dialog->findChild<QWidget*>("addResultConfirmation")->isVisible());

        const QString said =
            QStringLiteral("The result of Anjali was not sent: %1. Nothing was stored.")
                .arg(c.reason);
        EXPECT_TRUE(failure->isVisible());
        EXPECT_EQ(failure->text(), said);
        EXPECT_EQ(failure->palette().color(QPalette::WindowText), theme::failure);
        EXPECT_FALSE(alertsSaying(said).empty());
    }
}

// Nothing under the pointer moves while messages come and go: the validation messages, the busy
// indicator and the failure text all have their room kept.
TEST_F(AddResultTest, TheButtonStaysPutWhileMessagesComeAndGo) {
    uploadAnswer = [](const ReceivedRequest&) { return uploadReply("failed", 300); };
    AddResult* dialog = openDialog();
    QTest::qWait(50);
    const QRect start = button_->geometry();
    const QSize size = dialog->size();
    const auto stays = [&](const char* when) {
        QTest::qWait(20);
        EXPECT_EQ(button_->geometry(), start) << when;
        EXPECT_EQ(dialog->size(), size) << when;
    };
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_FALSE(dialog->findChild<OutlinedField*>("addResultRankField")->errorText().isEmpty());
    stays("with both validation messages");
    choose(grade_, Qt::Key_Home);
    stays("with one");
    choose(rank_, Qt::Key_Home);
    pick("basil");
    stays("with none");
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_TRUE(dialog->busy());
    stays("while busy");
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
    ASSERT_TRUE(dialog->findChild<QLabel*>("addResultFailure")->isVisible());
    stays("with the failure text");
}

// The drop-downs answer the keyboard the same in a fresh form and after a stored result: opened
// with nothing chosen they highlight nothing, the first Down highlights the first item and Enter
// takes it; Up or Down on a closed, empty drop-down takes the first item. An empty drop-down's
// label stays in the field, focused or not, never floating over a blank value.
TEST_F(AddResultTest, DropDownsAnswerTheKeyboardTheSameEveryTime) {
    AddResult* dialog = openDialog();
    auto* gradeField = dialog->findChild<OutlinedField*>("addResultGradeField");
    auto* rankField = dialog->findChild<OutlinedField*>("addResultRankField");
    const auto emptyAndFocused = [&](QComboBox* box, OutlinedField* frame) {
        box->setFocus();
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_FALSE(frame->isLabelFloating()) << frame->label().toStdString();
    };
    // Space opens the list, Down, Enter: what is taken.
    const auto spaceDownEnter = [&](QComboBox* box) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QWidget* popup = box->view()->window();
        EXPECT_TRUE(waitUntil([&] { return popup->isVisible(); }));
        EXPECT_FALSE(box->view()->currentIndex().isValid()) << "nothing is highlighted";
        QTest::keyClick(box->view(), Qt::Key_Down);
        EXPECT_EQ(box->view()->currentIndex().row(), 0);
        QTest::keyClick(box->view(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return !popup->isVisible(); }));
        // The offscreen platform activates the list's window late and leaves it active once
        // closed; a desktop gives the window back its activation.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return box->currentText();
    };
    const char* participants[] = {"anjali", "basil"};
    for (const char* who : participants) {
        SCOPED_TRACE(who);
        emptyAndFocused(grade_, gradeField);
        emptyAndFocused(rank_, rankField);
        EXPECT_EQ(spaceDownEnter(grade_), "A+");
        EXPECT_EQ(spaceDownEnter(rank_), "1");
        EXPECT_EQ(dialog->grade(), "aplus");
        EXPECT_EQ(dialog->rank(), "1");
        EXPECT_TRUE(gradeField->isLabelFloating());
        pick(who);
        QTest::mouseClick(button_, Qt::LeftButton);
        const auto stored = [&] {
            return dialog->lastName().contains(QString(who), Qt::CaseInsensitive) &&
                   !dialog->busy();
        };
        // Asked once the download before sending has returned.
        ASSERT_TRUE(waitUntil([&] { return question() || stored(); }));
        if (question())
            QTest::mouseClick(question()->findChild<QPushButton*>("questionYes"),
                              Qt::LeftButton);  // rank 1 is Anjali's by now
        ASSERT_TRUE(waitUntil(stored));
    }
    // Reset after the second result: Up on a closed, empty drop-down takes the first item, as
    // Down does.
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        SCOPED_TRACE(key == Qt::Key_Up ? "Up" : "Down");
        for (QComboBox* box : {grade_, rank_}) {
            box->setCurrentIndex(-1);
            box->setFocus();
            QTest::keyClick(box, key);
            EXPECT_EQ(box->currentIndex(), 0);
        }
    }
}

// A screen reader says each drop-down's label with its value: "Grade, B".
TEST_F(AddResultTest, DropDownsAreAnnouncedByTheirLabelAndValue) {
    openDialog();
    for (auto [box, label] : {std::pair{grade_, "Grade"}, std::pair{rank_, "Rank"}}) {
        box->setCurrentIndex(box == grade_ ? 3 : 1);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        ASSERT_TRUE(iface) << label;
        const auto labelled = iface->relations(QAccessible::Label);
        ASSERT_EQ(labelled.size(), 1) << label;
        const QString spoken =
            labelled[0].first->text(QAccessible::Name) + ", " + iface->text(QAccessible::Value);
        EXPECT_EQ(spoken, box == grade_ ? "Grade, B" : "Rank, 2");
    }
}

TEST_F(AddResultTest, OfflineChipDisablesTheButtonAndLeavesWhenTheNetworkReturns) {
    online = false;
    AddResult* dialog = openDialog();
    auto* chip = dialog->findChild<QWidget*>("addResultOffline");
    ASSERT_TRUE(waitUntil([&] { return chip->isVisible(); }));
    EXPECT_EQ(chip->accessibleName(), "It seems you dont have a stable internet connection.");
    EXPECT_FALSE(alertsSaying(chip->accessibleName()).empty());

    pick("anjali");
    choose(grade_, Qt::Key_Home);
    choose(rank_, Qt::Key_Home);
    EXPECT_FALSE(button_->isEnabled());
    QTest::keyClick(rank_, Qt::Key_Return);
    QTest::qWait(200);
    EXPECT_TRUE(requestsTo(kUpdate).empty());

    // The dialog probes again by itself while offline.
    online = true;
    ASSERT_TRUE(waitUntil([&] { return !chip->isVisible(); }, 8000));
    EXPECT_TRUE(button_->isEnabled());
}

TEST_F(AddResultTest, AcceptedResultThatCannotBeSavedKeepsTheChoicesForASecondPress) {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    AddResult* dialog = openDialog();
    pick("basil");
    choose(grade_, Qt::Key_Home);
    choose(rank_, Qt::Key_Home);
    {
        FileSizeLimit limit(DB::programList->fileSize());
        QTest::mouseClick(button_, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !requestsTo(kUpdate).empty() && !dialog->busy(); }));
    }
    ASSERT_TRUE(waitUntil([&] { return !bars.empty(); }));
    EXPECT_TRUE(bars[0].first.startsWith(
        "The result of Basil is on the server but could not be saved on this computer: "))
        << bars[0].first.toStdString();
    EXPECT_GT(bars[0].first.size(), 80);  // the store's own error follows
    EXPECT_EQ(bars[0].second, theme::failure);
    EXPECT_EQ(field(DB::programList, "P2", "grade"), "nograde");
    EXPECT_FALSE(dialog->confirmed());
    EXPECT_EQ(field_->shownText(), line("Basil", "MV-2"));
    EXPECT_EQ(grade_->currentText(), "A+");

    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmed(); }));
    EXPECT_EQ(field(DB::programList, "P2", "grade"), "aplus");
    EXPECT_EQ(requestsTo(kUpdate).size(), 2u);
}

TEST_F(AddResultTest, DialogClosedDuringTheUploadStillStoresTheResult) {
    uploadAnswer = [](const ReceivedRequest&) { return uploadReply("success", 400); };
    openDialog();
    pick("anjali");
    choose(grade_, Qt::Key_End);
    choose(rank_, Qt::Key_Home);
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kUpdate).size() == 1; }));
    nav->openDialogs().back()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().isEmpty(); }));

    ASSERT_TRUE(waitUntil([&] { return field(DB::programList, "P1", "rank") == "1"; }));
    EXPECT_EQ(field(DB::programList, "P1", "grade"), "nograde");
    EXPECT_EQ(field(DB::programList, "P1", "name"), "Anjali");
    EXPECT_TRUE(bars.empty());
}

// A click that picks or closes something acts there and nowhere else: with the form filled in,
// the second click of a double-click on a picker row, or a click that closes a drop-down's list,
// must not reach "Add Result" under the pointer.
TEST_F(AddResultTest, AClickThatClosesAPopupNeverReachesWhatLiesUnderIt) {
    // Enough participants to fill the picker's list, so a row lies over "Add Result".
    for (int i = 10; i < 30; ++i) {
        putStudent(QStringLiteral("S%1").arg(i), QStringLiteral("Student %1").arg(i), "MV");
        putParticipation(QStringLiteral("P%1").arg(i), "1", QStringLiteral("S%1").arg(i));
    }
    QWindow* handle = window->windowHandle();
    ASSERT_TRUE(handle);
    const auto inWindow = [this](QWidget* w) { return w->mapTo(window.get(), w->rect().center()); };
    const struct {
        const char* what;
        std::function<void(AddResult*)> act;
    } cases[] = {
        {"double-click on a picker row over the button",
         [&](AddResult*) {
             QTest::mouseClick(field_, Qt::LeftButton);
             auto* picker = qobject_cast<SearchSelect*>(nav->openDialogs().back()->content());
             ASSERT_TRUE(picker);
             auto* list = picker->findChild<QListView*>("searchSelectList");
             const QPoint at = inWindow(button_);
             ASSERT_TRUE(list->indexAt(list->viewport()->mapFrom(window.get(), at)).isValid())
                 << "a picker row must lie over the button";
             QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
             EXPECT_EQ(nav->openDialogs().size(), 1) << "the first click picks and closes";
         }},
        {"click beside the open grade list, on the button",
         [&](AddResult*) {
             grade_->showPopup();
             QWidget* popup = grade_->view()->window();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
             const QPoint at = inWindow(button_);
             ASSERT_FALSE(popup->geometry().contains(window->mapToGlobal(at)));
             QTest::mouseClick(handle, Qt::LeftButton, {}, at);
             EXPECT_FALSE(popup->isVisible());
         }},
        {"double-click beside the open rank list, on the button",
         [&](AddResult*) {
             rank_->showPopup();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(rank_->view()->window()));
             QTest::mouseDClick(handle, Qt::LeftButton, {}, inWindow(button_));
             EXPECT_FALSE(rank_->view()->window()->isVisible());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddResult* dialog = openDialog();
        pick("anjali");
        choose(grade_, Qt::Key_Home);
        choose(rank_, Qt::Key_Home);
        c.act(dialog);
        QTest::qWait(300);
        EXPECT_FALSE(dialog->busy());
        EXPECT_TRUE(requestsTo(kUpdate).empty());
        nav->openDialogs().back()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().isEmpty(); }));
        QTest::qWait(500);  // past the double-click interval before the next case
    }
}

// What stands recorded and what a press would change, in the words the office reads.
TEST(EntryGuardTexts, SayWhatIsRecordedAndWhatWouldChange) {
    const struct {
        const char* grade;
        const char* rank;
        const char* said;
    } results[] = {
        {"aplus", "1", "A+, 1"},
        {"a", "0", "A, no rank"},
        {"nograde", "2", "no grade, 2"},
        {"nograde", "0", ""},
        {"", "", ""},
        {"cplus", "", "C+, no rank"},
        {"gold", "4", "gold, 4"},  // values only a hand-edited box holds are shown as stored
    };
    for (const auto& c : results)
        EXPECT_EQ(resultText(c.grade, c.rank), c.said) << c.grade << " " << c.rank;

    const struct {
        const char* grade;  // as stored now
        const char* rank;
        const char* newGrade;
        const char* newRank;
        const char* asked;
    } replaces[] = {
        {"aplus", "0", "a", "1", "Zainab Abdulla has A+, no rank. Replace with A, 1?"},
        {"nograde", "3", "nograde", "0",
         "Zainab Abdulla has no grade, 3. Replace with no grade, no rank?"},
        {"b", "2", "b", "3", "Zainab Abdulla has B, 2. Replace with B, 3?"},
        {"aplus", "1", "aplus", "1", ""},  // the same result sent again replaces nothing
        {"nograde", "0", "a", "1", ""},    // nothing recorded yet
    };
    for (const auto& c : replaces) {
        ParticipantEntry stored;
        stored.label = QStringLiteral("Zainab Abdulla");
        stored.grade = c.grade;
        stored.rank = c.rank;
        EXPECT_EQ(replaceQuestion(stored, c.newGrade, c.newRank), c.asked) << c.asked;
    }

    const struct {
        QStringList holders;
        const char* asked;
    } shared[] = {
        {{"Renée Çelik"}, "Rank 1 is already Renée Çelik's. Give it to Zoë Çelik as well?"},
        {{"Amal", "Basil"}, "Rank 1 is already Amal's and Basil's. Give it to Zoë Çelik as well?"},
        {{"Amal", "Basil", "Chitra"},
         "Rank 1 is already Amal's, Basil's and Chitra's. Give it to Zoë Çelik as well?"},
        {{"Amal", "Basil", "Chitra", "Dev", "Esa"},
         "Rank 1 is already Amal's, Basil's, Chitra's and 2 others'. Give it to Zoë Çelik as "
         "well?"},
        {{}, ""},
    };
    for (const auto& c : shared)
        EXPECT_EQ(rankQuestion("1", c.holders, QStringLiteral("Zoë Çelik")), c.asked) << c.asked;

    // A name written right to left is isolated, so that each question still reads from the
    // left: "زينب النور has …", "… is already عمر الأمين's".
    const QString zainab = QString::fromUtf8("زينب النور"), umar = QString::fromUtf8("عمر الأمين");
    ParticipantEntry arabic;
    arabic.label = zainab;
    arabic.grade = "aplus";
    arabic.rank = "0";
    const QString replace = replaceQuestion(arabic, "aplus", "1");
    EXPECT_EQ(replace, isolateDirection(zainab) + " has A+, no rank. Replace with A+, 1?");
    const QString share = rankQuestion("1", {umar}, zainab);
    EXPECT_EQ(share, "Rank 1 is already " + isolateDirection(umar) + "'s. Give it to " +
                         isolateDirection(zainab) + " as well?");
    for (const QString& asked : {replace, share}) EXPECT_FALSE(asked.isRightToLeft());

    // An upload that may have reached the server says so, whatever its reason; any other
    // failure says why nothing was stored.
    EXPECT_EQ(uploadFailureText("Anjali", UploadAnswer{false, "No answer (http://x/)", true}),
              "No answer from the server in time: the result may or may not be stored. Sync "
              "Participation shows what the server holds.");
    const UploadAnswer refused{false, "the server answered with status 500", false};
    EXPECT_EQ(uploadFailureText("Anjali", refused),
              "The result of Anjali was not sent: the server answered with status 500. Nothing "
              "was stored.");
}

TEST_F(AddResultTest, ReplacingARecordedResultAsksFirstReadingTheBoxAsItIsNow) {
    AddResult* dialog = openDialog();
    pick("anjali");  // picked while her participation records nothing
    chooseRow(grade_, 1);
    choose(rank_, Qt::Key_Home);
    // Another desk records a result for her meanwhile: the download before sending shows it,
    // and the question names it as the other desk's.
    putParticipation("P1", "1", "S1", "0", "aplus");

    // Escape keeps what is recorded: nothing is sent and the choices stay.
    const QString asked =
        "Another desk changed Anjali's result to A+, no rank (this desk showed no grade, no "
        "rank). Replace it with A, 1?";
    QTest::mouseClick(button_, Qt::LeftButton);
    Question* q = awaitQuestion();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->findChild<QLabel*>("questionText")->text(), asked);
    EXPECT_FALSE(alertsSaying(asked).empty());
    EXPECT_TRUE(dialog->asking());
    // It holds the keyboard: a key meant for the form below lands in the question.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(q->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(rank_, Qt::Key_End);
    EXPECT_EQ(rank_->currentText(), "1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !question(); }));
    QTest::qWait(200);
    EXPECT_TRUE(requestsTo(kUpdate).empty());
    EXPECT_FALSE(dialog->asking());
    EXPECT_FALSE(dialog->busy());
    EXPECT_EQ(field_->shownText(), line("Anjali", "MV-1"));
    EXPECT_EQ(grade_->currentText(), "A");
    EXPECT_EQ(rank_->currentText(), "1");
    EXPECT_EQ(field(DB::programList, "P1", "grade"), "aplus");
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));

    // Enter in the form asks again; Enter on the question replaces.
    QTest::keyClick(rank_, Qt::Key_Return);
    ASSERT_TRUE(awaitQuestion());
    pastKeyInterval();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmed(); }));
    const auto sent = requestsTo(kUpdate);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].body.endsWith("&id=P1&grade=a&rank=1")) << sent[0].body.toStdString();
    EXPECT_EQ(field(DB::programList, "P1", "grade"), "a");
    EXPECT_EQ(field(DB::programList, "P1", "rank"), "1");
}

// Ties stay possible, but only when asked for; the replace question comes first.
TEST_F(AddResultTest, GivingARankOthersHoldAsksAfterTheReplaceQuestion) {
    putParticipation("P1", "1", "S1", "2", "b");
    putParticipation("P2", "1", "S2", "1", "aplus");
    putParticipation("P4", "1", "S9", "1", "a");
    putParticipation("P3", "2", "S1", "1", "a");  // rank 1 in another program is no matter
    AddResult* dialog = openDialog();
    const QString replace = "Anjali has B, 2. Replace with A+, 1?";
    const QString share =
        "Rank 1 is already Basil's and Unknown (S9)'s. Give it to Anjali as well?";
    const auto answer = [&](const QString& expected, const char* button) {
        Question* q = awaitQuestion();
        ASSERT_TRUE(q) << expected.toStdString();
        EXPECT_EQ(q->text(), expected);
        EXPECT_FALSE(alertsSaying(expected).empty());
        QTest::mouseClick(q->findChild<QPushButton*>(button), Qt::LeftButton);
    };

    pick("anjali");
    choose(grade_, Qt::Key_Home);
    choose(rank_, Qt::Key_Home);
    QTest::mouseClick(button_, Qt::LeftButton);
    answer(replace, "questionYes");
    answer(share, "questionNo");
    ASSERT_TRUE(waitUntil([&] { return !question(); }));
    QTest::qWait(200);
    EXPECT_TRUE(requestsTo(kUpdate).empty()) << "the rank question said no";
    EXPECT_EQ(field(DB::programList, "P1", "rank"), "2");

    QTest::mouseClick(button_, Qt::LeftButton);
    answer(replace, "questionYes");
    answer(share, "questionYes");
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmed(); }));
    EXPECT_EQ(requestsTo(kUpdate).size(), 1u);
    EXPECT_EQ(field(DB::programList, "P1", "rank"), "1");
    EXPECT_EQ(field(DB::programList, "P2", "rank"), "1");
}

// The press that asks is no answer: a double-click on "Add Result" or Enter pressed twice opens
// one question and leaves it open, and nothing is sent until it is answered.
TEST_F(AddResultTest, ADoubleClickOrASecondEnterAsksOnceAndAnswersNothing) {
    putParticipation("P1", "1", "S1", "1", "aplus");
    AddResult* dialog = openDialog();
    pick("anjali");
    chooseRow(grade_, 1);
    choose(rank_, Qt::Key_Home);

    QWindow* handle = window->windowHandle();
    ASSERT_TRUE(handle);
    QTest::mouseDClick(handle, Qt::LeftButton, {},
                       button_->mapTo(window.get(), button_->rect().center()));
    QTest::qWait(300);
    ASSERT_TRUE(awaitQuestion());
    EXPECT_EQ(nav->openDialogs().size(), 2) << "one question over the form";
    EXPECT_TRUE(requestsTo(kUpdate).empty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !question(); }));
    QTest::qWait(500);  // past the double-click interval

    rank_->setFocus();
    QTest::keyClick(rank_, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(200);
    ASSERT_TRUE(awaitQuestion());
    EXPECT_EQ(nav->openDialogs().size(), 2);
    EXPECT_TRUE(requestsTo(kUpdate).empty());
    EXPECT_FALSE(dialog->busy());

    pastKeyInterval();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmed(); }));
    EXPECT_EQ(requestsTo(kUpdate).size(), 1u);
}

TEST_F(AddResultTest, PickerRowsShowEachParticipantsResultAndFollowTheBox) {
    putParticipation("P2", "1", "S2", "1", "aplus");
    openDialog();
    SearchSelect* picker = openPicker();
    auto* list = picker->findChild<QListView*>("searchSelectList");
    const auto results = [&] {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, 0).data(NameDetailDelegate::AsideRole).toString();
        return out;
    };
    EXPECT_EQ(results(), QStringList({"", "A+, 1", ""}));
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows && rows->childCount() >= 2);
    EXPECT_EQ(rows->child(1)->text(QAccessible::Name), line("Basil", "MV-2", "A+, 1"));

    putParticipation("P1", "1", "S1", "0", "b");
    ASSERT_TRUE(waitUntil([&] { return results()[0] == "B, no rank"; }));
    EXPECT_EQ(results(), QStringList({"B, no rank", "A+, 1", ""}));
}

// With the ranked index held, as the application holds it, the picker, the program's view and
// the student's view list the participations it gives: they follow another desk's writes (a new
// participant, one moved to another program, one removed) and a download's refill.
TEST_F(AddResultTest, WithTheIndexHeldTheListsFollowWritesAndRefills) {
    const auto index = RankedIndex::ofDb();
    ASSERT_TRUE(index);
    const auto rowNames = [] {
        QStringList out;
        for (const ParticipantRow& r :
             participantRows("1", *DB::programList, *DB::students, DB::campus))
            out << r.name;
        return out;
    };
    const auto programsOf = [](const QString& student) {
        QStringList out;
        for (const StudentProgram& p : studentPrograms(*DB::programList, *DB::program, student))
            out << p.name;
        return out;
    };
    EXPECT_EQ(rowNames(), QStringList({"Anjali", "Basil", "Unknown (S9)"}));
    openDialog();
    SearchSelect* picker = openPicker();
    EXPECT_EQ(labels(picker), QStringList({"Anjali", "Basil", "Unknown (S9)"}));

    putParticipation("P0", "1", "S2");  // another desk's new participant, first in key order
    putParticipation("P1", "2", "S1");  // moved to the other program
    DB::programList->remove(boxstore::Key("P4"));
    ASSERT_TRUE(waitUntil([&] { return labels(picker).size() == 2; }));
    EXPECT_EQ(labels(picker), QStringList({"Basil", "Basil"}));
    EXPECT_EQ(rowNames(), QStringList({"Basil", "Basil"}));
    EXPECT_EQ(programsOf("S1"), QStringList({"Elocution", "Elocution"}));
    EXPECT_EQ(programsOf("S2"), QStringList({"Mappilappattu", "Mappilappattu"}));

    boxstore::EntryBatch refill;
    refill.add(boxstore::Key("P7"), boxstore::Value::map({{"id", "P7"},
                                                          {"programid", "1"},
                                                          {"studentid", "S1"},
                                                          {"rank", "0"},
                                                          {"grade", "nograde"}}));
    DB::programList->replaceAll(std::move(refill));
    ASSERT_TRUE(waitUntil([&] { return labels(picker) == QStringList({"Anjali"}); }));
    EXPECT_EQ(rowNames(), QStringList({"Anjali"}));
    EXPECT_EQ(programsOf("S1"), QStringList({"Mappilappattu"}));
    EXPECT_EQ(programsOf("S2"), QStringList());
}

// The picker is as wide as the entry dialog, and each row holds its name, team, Morvane ID and
// result whole: a row too long for its width wraps and grows, never overlapping the next, and a
// wider window gives it back its shorter height.
TEST_F(AddResultTest, PickerRowsAreWholeAtTheEntryDialogsWidth) {
    DB::campus->put(boxstore::Key("T1"),
                    boxstore::Value::map({{"campusId", "T1"},
                                          {"name",
                                           "Government Higher Secondary School Kondotty "
                                           "North Campus"}}));
    putStudent("S7", "Muhammed Safwan Rahman Kunnummal Valappil Puthanpurayil", "MV2419001234");
    putParticipation("P7", "1", "S7", "1", "aplus");
    const struct { QSize window; } sizes[] = {{QSize(1000, 700)}, {QSize(1920, 1080)}};
    std::vector<int> longRow;
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.window.width());
        window->resize(c.window);
        QTest::qWait(20);
        AddResult* dialog = openDialog();
        SearchSelect* picker = openPicker();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->width(), dialog->width());
        auto* list = picker->findChild<QListView*>("searchSelectList");
        ASSERT_TRUE(
            waitUntil([&] { return list->visualRect(list->model()->index(3, 0)).height() > 0; }));
        QTest::qWait(50);
        std::vector<QRect> rows;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            rows.push_back(list->visualRect(list->model()->index(r, 0)));
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t r = 1; r < rows.size(); ++r)
            EXPECT_GE(rows[r].top(), rows[r - 1].bottom()) << "row " << r;
        if (c.window.width() == 1000) {
            EXPECT_GT(rows[3].height(), rows[0].height()) << "the long row wraps";
        }
        longRow.push_back(rows[3].height());
        nav->openDialogs().back()->dismiss();
        nav->openDialogs().back()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().isEmpty(); }));
    }
    EXPECT_LT(longRow[1], longRow[0]) << "fewer lines where the dialog is wider";
}

// A failure text longer than its two lines is shown whole: the dialog grows, and keeps that
// room for the next press.
TEST_F(AddResultTest, ALongFailureWrapsAndTheDialogGrowsToShowIt) {
    putStudent("S7", "Zainab " + QString("Abdulla ").repeated(24).trimmed(), "MV-7");
    putParticipation("P7", "1", "S7");
    uploadAnswer = [](const ReceivedRequest&) {
        return CraftedReply{httpResponse(500, "text/plain", "oops")};
    };
    AddResult* dialog = openDialog();
    QTest::qWait(50);
    const int before = dialog->height();
    pick("mv-7");
    choose(grade_, Qt::Key_Home);
    choose(rank_, Qt::Key_Home);
    QTest::mouseClick(button_, Qt::LeftButton);
    auto* failure = dialog->findChild<QLabel*>("addResultFailure");
    ASSERT_TRUE(waitUntil([&] { return failure->isVisible() && dialog->height() > before; }));
    QTest::qWait(50);
    const int needed = failure->heightForWidth(failure->width());
    EXPECT_GE(needed, 3 * failure->fontMetrics().lineSpacing());
    EXPECT_GE(failure->height(), needed) << "the text is not clipped";
    EXPECT_LE(failure->mapTo(dialog, QPoint(0, failure->height())).y(), dialog->height());

    const int grown = dialog->height();
    uploadAnswer = [](const ReceivedRequest&) { return uploadReply("failed", 300); };
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_TRUE(dialog->busy());
    QTest::qWait(50);
    EXPECT_EQ(dialog->height(), grown);
}

// The stored result is noted as confirmed: the refill of a download whose request left before
// the answer gets it laid over again.
TEST_F(AddResultTest, AStoredResultOutlastsARefillFromAnEarlierDownload) {
    const std::uint64_t ticket = confirmed::downloadTicket();
    openDialog();
    pick("basil");
    choose(grade_, Qt::Key_Home);
    choose(rank_, Qt::Key_Home);
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return field(DB::programList, "P2", "grade") == "aplus"; }));

    putParticipation("P2", "1", "S2");  // the earlier download's reply, without the result
    EXPECT_EQ(confirmed::layOver(DB::programList, ticket), 1);
    EXPECT_EQ(field(DB::programList, "P2", "grade"), "aplus");
    EXPECT_EQ(field(DB::programList, "P2", "rank"), "1");
}

}  // namespace

namespace {

// The changes of the result history, oldest first.
std::vector<HistoryChange> history() { return allHistory(*DB::history); }

}  // namespace

// Before sending, the desk downloads the participations: a result another desk recorded since the
// participant was picked is asked about with the server's value (and the box shows it at once);
// a download that fails says so and asks whether to send anyway.
TEST_F(AddResultTest, AnotherDesksChangeIsSeenBeforeItIsOverwritten) {
    AddResult* dialog = openDialog();
    pick("anjali");  // this desk shows no result for her
    chooseRow(grade_, 3);
    choose(rank_, Qt::Key_End);
    // Another desk gives her A+, 3 on the server.
    putParticipation("P1", "1", "S1", "3", "aplus");
    const QByteArray served = participationsReply().raw;
    putParticipation("P1", "1", "S1");
    participationAnswer = [&](const ReceivedRequest&) { return CraftedReply{served}; };

    const QString asked =
        "Another desk changed Anjali's result to A+, 3 (this desk showed no grade, no rank). "
        "Replace it with B, no rank?";
    for (const char* answer : {"questionNo", "questionYes"}) {
        SCOPED_TRACE(answer);
        QTest::mouseClick(button_, Qt::LeftButton);
        Question* q = awaitQuestion();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->text(), asked);
        EXPECT_FALSE(alertsSaying(asked).empty());
        EXPECT_EQ(field(DB::programList, "P1", "rank"), "3") << "the box follows the server";
        EXPECT_TRUE(requestsTo(kUpdate).empty());
        QTest::mouseClick(q->findChild<QPushButton*>(answer), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !question(); }));
    }
    // No second question about the same result: it is sent.
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmed(); }));
    ASSERT_EQ(requestsTo(kUpdate).size(), 1u);
    EXPECT_TRUE(requestsTo(kUpdate)[0].body.endsWith("&id=P1&grade=b&rank=0"));
    EXPECT_EQ(field(DB::programList, "P1", "grade"), "b");
    const auto kept = history();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].before, "aplus,3") << "the value the server held before";
    EXPECT_EQ(kept[0].sent, "b,0");
    EXPECT_EQ(kept[0].answer, HistoryAnswer::Stored);

    // The download fails: the desk cannot know, says why and asks.
    participationAnswer = [](const ReceivedRequest&) {
        return CraftedReply{httpResponse(500, "text/plain", "down")};
    };
    pick("basil");
    choose(grade_, Qt::Key_Home);
    choose(rank_, Qt::Key_End);
    for (const char* answer : {"questionNo", "questionYes"}) {
        SCOPED_TRACE(answer);
        QTest::mouseClick(button_, Qt::LeftButton);
        Question* q = awaitQuestion();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->text(),
                  "Could not check whether another desk changed Basil's result: Failed to get "
                  "the participations: the server answered with HTTP status 500. Send the result "
                  "anyway?");
        QTest::mouseClick(q->findChild<QPushButton*>(answer), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !question(); }));
        QTest::qWait(100);
        EXPECT_EQ(requestsTo(kUpdate).size(), answer == std::string("questionNo") ? 1u : 2u);
    }
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmed() && !dialog->busy(); }));
    EXPECT_EQ(field(DB::programList, "P2", "grade"), "aplus");
}

// An upload the server does not answer can be left after 5 s ("Stop waiting"), and one that
// times out is settled the same way: a download tells whether the server stored it.
TEST_F(AddResultTest, ASlowUploadCanBeLeftAndADownloadSettlesIt) {
    uploadAnswer = [](const ReceivedRequest&) { return CraftedReply{{}, 0, true}; };
    const struct {
        const char* what;
        bool stop;    // pressed "Stop waiting"; otherwise the upload times out
        bool stored;  // the server stored it
        QString said;
    } cases[] = {
        {"stopped, stored", true, true, "The server has stored B, no rank for Anjali"},
        {"stopped, not stored", true, false,
         "The server has not stored it: Add Result sends it again"},
        {"timed out, stored", false, true, "The server has stored B, no rank for Anjali"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putParticipation("P1", "1", "S1");
        // What the server holds once the upload has arrived.
        putParticipation("P1", "1", "S1", "0", c.stored ? "b" : "nograde");
        const QByteArray after = participationsReply().raw;
        putParticipation("P1", "1", "S1");
        const std::size_t sentBefore = requestsTo(kUpdate).size();
        participationAnswer = [&, after, sentBefore](const ReceivedRequest&) {
            return requestsTo(kUpdate).size() > sentBefore ? CraftedReply{after}
                                                           : participationsReply();
        };
        http::setTimeoutsForTesting(c.stop ? 0 : 1500, 0);
        AddResult* dialog = openDialog();
        pick("anjali");
        chooseRow(grade_, 3);
        choose(rank_, Qt::Key_End);
        QTest::mouseClick(button_, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return requestsTo(kUpdate).size() == sentBefore + 1; }));
        auto* waited = dialog->findChild<QLabel*>("addResultWaited");
        auto* stop = dialog->findChild<QPushButton*>("addResultStopWaiting");
        EXPECT_TRUE(waited->isVisible());
        EXPECT_TRUE(waited->text().startsWith("Waiting for the server: "))
            << waited->text().toStdString();
        EXPECT_FALSE(stop->isVisible());
        if (c.stop) {
            ASSERT_TRUE(waitUntil([&] { return stop->isVisible(); }, 8000));
            EXPECT_EQ(waited->text(), "Waiting for the server: 5 s");
            EXPECT_FALSE(alertsSaying("Stop waiting").empty());
            QTest::mouseClick(stop, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }, 8000));
        auto* settled = dialog->findChild<QLabel*>("addResultSettled");
        auto* failure = dialog->findChild<QLabel*>("addResultFailure");
        QLabel* said = c.stored ? settled : failure;
        EXPECT_TRUE(said->isVisible());
        EXPECT_EQ(said->text(), c.said);
        EXPECT_FALSE(alertsSaying(c.said).empty());
        // Stored: the box follows the server and the form is ready for the next participant;
        // not stored: the choices stay for Add Result to send again.
        EXPECT_EQ(field(DB::programList, "P1", "grade"), c.stored ? "b" : "nograde");
        EXPECT_EQ(field_->shownText(),
                  c.stored ? QString("Select Participant") : line("Anjali", "MV-1"));
        EXPECT_EQ(grade_->currentIndex() >= 0, !c.stored);
        EXPECT_EQ(history().back().answer,
                  c.stored ? HistoryAnswer::Stored : HistoryAnswer::Unknown);
        nav->openDialogs().back()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().isEmpty(); }));
    }
    http::setTimeoutsForTesting(0, 0);
}
