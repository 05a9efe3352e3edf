// The dialogs hold the keyboard, through the real road of a result: the programs page, a
// program's view over it and "ADD RESULT" over that. Whatever the last action was, typing, Tab
// and Backtab stay in the topmost dialog, nothing reaches the page, and Escape closes one dialog
// at a time, handing the keyboard back to the one below.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyleHints>
#include <QTest>

#include "components/common/controls.h"
#include "components/common/question.h"
#include "components/common/view_item.h"
#include "components/result/search_select.h"
#include "models/db.h"
#include "screen_fixture.h"
#include "view/programs/add_result.h"
#include "view/programs/programs.h"

namespace {

const QByteArray kUpdate = "/participation/update.php";

class DialogKeys : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        putProgram("1", "Oppana", "senior", "g");
        putProgram("2", "Elocution");
        putStudent("S1", "Anjali", "MV-1");
        putStudent("S2", "Basil", "MV-2");
        putParticipation("P1", "1", "S1");
        putParticipation("P2", "1", "S2");
        page_ = new Programs;
        nav->replacePage(page_);
        search_ = page_->findChild<QLineEdit*>("programsSearch");
        list_ = page_->findChild<QListView*>("programsList");
    }

    // Opens the program view from the list by the keyboard, then ADD RESULT by its button.
    AddResult* openAddResult() {
        list_->setFocus();
        list_->setCurrentIndex(list_->model()->index(0, 0));
        QTest::keyClick(list_, Qt::Key_Return);
        if (nav->openDialogs().size() != 1) return nullptr;
        view_ = qobject_cast<ViewItem*>(nav->openDialogs()[0]->content());
        addButton_ = view_->findChild<MaterialButton*>("programViewAddResult");
        QTest::mouseClick(addButton_, Qt::LeftButton);
        if (nav->openDialogs().size() != 2) return nullptr;
        return qobject_cast<AddResult*>(nav->openDialogs()[1]->content());
    }

    static QWidget* focus() { return QApplication::focusWidget(); }

    Programs* page_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    ViewItem* view_ = nullptr;
    MaterialButton* addButton_ = nullptr;
};

TEST_F(DialogKeys, AfterEveryActionTheKeyboardStaysInTheTopmostDialog) {
    AddResult* dialog = openAddResult();
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<SearchSelectFormField*>("searchSelectField");
    auto* grade = dialog->findChild<QComboBox*>("addResultGrade");
    auto* rank = dialog->findChild<QComboBox*>("addResultRank");
    auto* button = dialog->findChild<MaterialButton*>("addResultButton");
    const auto fill = [&] {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(focus(), "basil");
        QTest::keyClick(focus(), Qt::Key_Return);
        for (QComboBox* box : {grade, rank}) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Home);
        }
    };

    const struct {
        const char* what;
        const char* answer;  // the server's "status"; null: no submit
        std::function<void()> act;
    } cases[] = {
        {"a submit the server accepts, pressed with the mouse", "success",
         [&] { QTest::mouseClick(button, Qt::LeftButton); }},
        {"a submit the server refuses, pressed with the mouse", "failed",
         [&] { QTest::mouseClick(button, Qt::LeftButton); }},
        {"a submit from the keyboard", "success", [&] { QTest::keyClick(rank, Qt::Key_Return); }},
        {"a submit confirmed at the question before replacing a result", "success",
         [&] {
             putParticipation("P2", "1", "S2", "2", "b");  // another desk's result
             QTest::keyClick(rank, Qt::Key_Return);
             // Asked once the download before sending has returned.
             ASSERT_TRUE(waitUntil(
                 [&] { return qobject_cast<Question*>(nav->topDialog()->content()) != nullptr; }));
             QTest::qWait(QGuiApplication::styleHints()->keyboardInputInterval() + 50);
             QTest::keyClick(focus(), Qt::Key_Return);
         }},
        {"a participant picked with the mouse", nullptr,
         [&] {
             QTest::mouseClick(field, Qt::LeftButton);
             auto* picker = nav->openDialogs().back()->content();
             auto* rows = picker->findChild<QListView*>("searchSelectList");
             QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                               rows->visualRect(rows->model()->index(1, 0)).center());
         }},
        {"the focused control disappearing under the hands", nullptr,
         [&] {
             button->setFocus();
             button->hide();
             button->show();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t sent = requestsTo(kUpdate).size();
        if (c.answer) {
            uploadAnswer = [status = c.answer](const ReceivedRequest&) {
                return uploadReply(status, 100);
            };
            fill();
        }
        c.act();
        if (c.answer) {
            ASSERT_TRUE(waitUntil([&] { return requestsTo(kUpdate).size() == sent + 1; }));
            ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
        }
        ASSERT_EQ(nav->openDialogs().size(), 2);
        ASSERT_TRUE(focus());
        EXPECT_TRUE(dialog->isAncestorOf(focus())) << focus()->objectName().toStdString();

        // Typing, Tab and Backtab: every key lands in the dialog, none on the page.
        QTest::keyClicks(focus(), "zz");
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(focus(), i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            ASSERT_TRUE(focus());
            EXPECT_TRUE(dialog->isAncestorOf(focus()))
                << i << " " << focus()->metaObject()->className();
        }
        EXPECT_EQ(search_->text(), "");
        EXPECT_EQ(list_->model()->rowCount(), 2) << "the page's list was not searched";
    }

    // Escape closes the topmost only and hands the keyboard to the control that opened it.
    QTest::keyClick(focus(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().size() == 1; }));
    EXPECT_EQ(nav->openDialogs()[0]->content(), view_);
    // The program view rebuilt its controls when the results were stored: its "Add Result" of
    // now takes the keyboard back.
    auto* addAgain = view_->findChild<MaterialButton*>("programViewAddResult");
    ASSERT_TRUE(addAgain);
    EXPECT_EQ(focus(), addAgain);
    QTest::keyClick(focus(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().isEmpty(); }));
    EXPECT_EQ(focus(), list_);
}

TEST_F(DialogKeys, AKeyAddressedToThePageGoesToTheTopmostDialog) {
    AddResult* dialog = openAddResult();
    ASSERT_TRUE(dialog);
    // Keys sent straight to the page's widgets and to the dialog below: the page's search stays
    // empty, Escape closes ADD RESULT (the topmost), never the program view under it.
    QTest::keyClicks(search_, "oppana");
    EXPECT_EQ(search_->text(), "");
    search_->setFocus();
    EXPECT_TRUE(dialog->isAncestorOf(focus()));
    QTest::keyClick(view_, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return nav->openDialogs().size() == 1; }));
    EXPECT_EQ(nav->openDialogs()[0]->content(), view_);
}

}  // namespace
