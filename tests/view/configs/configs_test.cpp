// The settings screen and the point configuration, driven through their widgets against a point
// table in a temporary directory.

#include "view/configs/configs.h"

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "components/common/nav_menu.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/widgets/settings_section.h"
#include "models/db.h"
#include "view/configs/point_file.h"
#include "view/configs/points.h"
#include "view/my_app.h"

#ifdef Q_OS_UNIX
#include "file_size_limit.h"
#include "platform_skips.h"
#endif

namespace {

// The 56 keys in reading order: rows A+ .. No Grade, columns 1, 2, 3, No Rank, individual first.
QStringList keysInReadingOrder() {
    // 7 grades by 4 ranks by 2 kinds give 56 keys. The grade is the outer loop although the rank
    // stands first in the key, so the list begins 1-aplus-ind, 1-aplus-grp, 2-aplus-ind and ends
    // with 0-nograde-grp.
    QStringList keys;
    for (const char* grade : {"aplus", "a", "bplus", "b", "cplus", "c", "nograde"})
        for (const char* rank : {"1", "2", "3", "0"})
            for (const char* kind : {"ind", "grp"})
                keys << QStringLiteral("%1-%2-%3").arg(rank, grade, kind);
    return keys;
}

// Gives each test an empty point table in a temporary directory and a shown window with a
// navigator. Messages shown as snack bars are collected in bars with their colours, so a test can
// check that a failure was reported, and how often.
class PointConfig : public testing::Test {
protected:
    QTemporaryDir dir;
    boxstore::Store store{dir.filePath("store").toStdString()};
    QWidget window;
    Navigator* nav = new Navigator(&window);
    std::vector<std::pair<QString, QColor>> bars;

    void SetUp() override {
        DB::rankPoint = &store.open("rankPointBox");
        window.resize(1280, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QObject::connect(&nav->snacks(), &SnackQueue::shown,
                         [this](const QString& m, const QColor& c) { bars.emplace_back(m, c); });
    }
    // Clears the pointer before the store member is destroyed, so it does not outlive its box.
    void TearDown() override { DB::rankPoint = nullptr; }

    // Opens the point dialog and returns its content, or null when no overlay came up or it holds
    // another widget.
    ConfigPoint* open() {
        DialogOverlay* overlay = configurePoints();
        return overlay ? qobject_cast<ConfigPoint*>(overlay->content()) : nullptr;
    }
    // Reads the table directly, past the dialog. A key never stored gives nullopt and a cleared
    // field gives an empty text; the undo and reopening tests depend on that difference.
    std::optional<std::string> stored(const QString& key) const {
        const auto v = DB::rankPoint->get(boxstore::Key(key.toStdString()));
        if (!v) return std::nullopt;
        return v->asText();
    }
    // Selects the whole text of the field, as a user does before typing over it.
    static void selectAll(QLineEdit* field) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    }
};

// Opening the dialog and walking through it must not write: the zeros shown stand for absent keys,
// so the table still counts 0 entries after both.
TEST_F(PointConfig, FreshTableShowsZeroInEveryFieldStoresNothingAndTabsInReadingOrder) {
    ConfigPoint* config = open();
    ASSERT_TRUE(config);
    const QStringList keys = keysInReadingOrder();
    ASSERT_EQ(keys.size(), 56);
    QSet<QString> names;
    for (const QString& key : keys) {
        QLineEdit* field = config->field(key);
        ASSERT_TRUE(field) << key.toStdString();
        EXPECT_EQ(field->text(), "0") << key.toStdString();
        names.insert(field->accessibleName());
    }
    // A set drops duplicates, so 56 names mean that no two fields read the same to a screen
    // reader.
    EXPECT_EQ(names.size(), 56);
    EXPECT_EQ(config->field("1-aplus-ind")->accessibleName(), "A+ rank 1 Individual");
    EXPECT_EQ(config->field("0-nograde-grp")->accessibleName(), "No Grade No Rank Group");
    EXPECT_EQ(DB::rankPoint->count(), 0u);

    // The dialog opens on the first field; Tab walks the rest in reading order, then "Done".
    QApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    for (const QString& key : keys) {
        // Asserted and not merely expected, because the next Tab is sent to this widget; after one
        // wrong stop the rest of the walk would mean nothing.
        ASSERT_EQ(focused, config->field(key)) << key.toStdString();
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    EXPECT_EQ(focused->objectName(), "configPointDone");
    EXPECT_EQ(DB::rankPoint->count(), 0u);
}

// Types and pastes into the fields and reads the table after each edit, with no Save in between.
TEST_F(PointConfig, EveryEditIsStoredAtOnceAsDigitsOnly) {
    ConfigPoint* config = open();
    ASSERT_TRUE(config);

    QLineEdit* first = config->field("1-aplus-ind");
    selectAll(first);
    // Replaces the selected 0, so the text becomes 1 and not 01.
    QTest::keyClicks(first, "1");
    EXPECT_EQ(stored("1-aplus-ind"), "1");
    QTest::keyClicks(first, "5");
    EXPECT_EQ(stored("1-aplus-ind"), "15");
    // A letter is dropped where it is typed; the text, and so the table, stay as they were.
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClicks(first, "x");
    EXPECT_EQ(first->text(), "15");
    EXPECT_EQ(first->cursorPosition(), 0);

    struct Paste {
        QString key, clip, text;
    };
    // Pasted text keeps its digits and loses the rest: "-4.5e" becomes 45, so sign and point are
    // dropped rather than read as a number. A paste without a digit replaces the selected 0 with
    // nothing, and that empty text is stored.
    for (const Paste& c : {Paste{"2-bplus-grp", "a1b2", "12"}, Paste{"0-nograde-ind", "7", "7"},
                           Paste{"3-c-grp", "-4.5e", "45"}, Paste{"1-a-ind", "no digits", ""}}) {
        QLineEdit* field = config->field(c.key);
        selectAll(field);
        QApplication::clipboard()->setText(c.clip);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), c.text) << c.clip.toStdString();
        EXPECT_EQ(stored(c.key), c.text.toStdString()) << c.clip.toStdString();
    }
    // The first field and the four pasted ones; the letter that was refused added no entry.
    EXPECT_EQ(DB::rankPoint->count(), 5u);

    // The redraw after the writes moves no text, cursor or focus.
    QLineEdit* field = config->field("2-bplus-grp");
    field->setFocus();
    // The cursor goes between the digits of 12, so typing 3 gives 132 and leaves the cursor at 2.
    // A redraw that set the text again would move it to the end.
    field->setCursorPosition(1);
    QTest::keyClicks(field, "3");
    EXPECT_EQ(stored("2-bplus-grp"), "132");
    QTest::qWait(50);
    EXPECT_EQ(field->text(), "132");
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(first->text(), "15");
}

// What a user types is what is stored and printed: a field takes the focus with its text
// selected (by a click as by Tab), and leading zeros go as they come.
TEST_F(PointConfig, AFieldSelectsItsTextOnFocusAndDropsLeadingZeros) {
    ConfigPoint* config = open();
    ASSERT_TRUE(config);
    // Each case uses a field of its own, because each has to start from an untouched 0.
    const struct {
        const char* key;
        const char* how;  // "click" or "tab" onto the field
        // Keys pressed after the focus arrives and before the typing. End drops the selection and
        // puts the cursor after the 0, so typing 7 makes 07, which becomes 7, and 005 ends as 5.
        // Backspace removes the selected 0 and leaves the field empty.
        std::vector<Qt::Key> before;
        const char* typed;
        const char* text;
    } cases[] = {
        {"2-a-ind", "click", {}, "15", "15"},
        {"2-a-grp", "tab", {}, "15", "15"},
        {"3-a-ind", "click", {}, "0", "0"},
        {"3-a-grp", "click", {Qt::Key_End}, "7", "7"},
        {"0-a-ind", "click", {Qt::Key_End}, "005", "5"},
        {"0-a-grp", "click", {Qt::Key_End}, "00", "0"},
        {"1-b-ind", "click", {Qt::Key_Backspace}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QLineEdit* field = config->field(c.key);
        ASSERT_EQ(field->text(), "0");
        if (QLatin1String(c.how) == QLatin1String("click")) {
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        } else {
            // Starts from the neighbour in the focus chain, so that the focus arrives by a real
            // Tab and not by a call on the field itself.
            QWidget* before = field->previousInFocusChain();
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->selectedText(), "0");
        for (Qt::Key key : c.before) QTest::keyClick(field, key);
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.text);
        // Typing 0 over 0 may leave the key unstored, which counts as 0 here. The fallback does
        // not hide a cleared field, whose stored text is empty and not absent.
        EXPECT_EQ(stored(c.key).value_or("0"), std::string(c.text)) << "absent reads 0";
    }
    // A second click in a field that has the focus places the cursor as usual.
    QLineEdit* field = config->field("2-a-ind");
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    // The last case left the focus in another field, so the first of these two clicks brings it
    // back and selects the text; the second finds it there and just places the cursor.
    EXPECT_EQ(field->selectedText(), "15");
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    EXPECT_FALSE(field->hasSelectedText());
}

// Every keystroke is stored, so "Undo my changes" is the way back: it lists what it would put
// back, and puts every key back as the dialog found it, a key never set removed again.
TEST_F(PointConfig, UndoPutsBackEveryKeyAsItWasWhenTheDialogOpened) {
    // Stored before the dialog opens, so that undo meets both kinds of key: one with an old value
    // to write back, and others that have to be removed again.
    DB::rankPoint->put("1-aplus-grp", "3");
    ConfigPoint* config = open();
    ASSERT_TRUE(config);
    auto* undo = config->findChild<QPushButton*>("configPointUndo");
    ASSERT_TRUE(undo);
    EXPECT_FALSE(undo->isEnabled());
    // Its text is greyed while there is nothing to undo: the primary colour appears only once
    // it can be pressed.
    const auto primaryShown = [undo] {
        // Looks through the drawn button for a pixel near the primary colour. The tolerance of 24
        // per channel allows for smoothed text edges, which seldom have the exact colour.
        const QImage image = undo->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - theme::primary.red()) < 24 &&
                    std::abs(c.green() - theme::primary.green()) < 24 &&
                    std::abs(c.blue() - theme::primary.blue()) < 24)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(primaryShown());

    // Three edits prepare the question: an absent key set to 15, a stored 3 cleared, and 2-a-ind
    // changed to 7 and back to 0. The last leaves a stored 0 where there was no entry, but both
    // read 0, so it is not counted.
    selectAll(config->field("1-aplus-ind"));
    QTest::keyClicks(config->field("1-aplus-ind"), "15");
    selectAll(config->field("1-aplus-grp"));
    QTest::keyClick(config->field("1-aplus-grp"), Qt::Key_Backspace);
    // Typed and typed back: stored, yet nothing to put back.
    selectAll(config->field("2-a-ind"));
    QTest::keyClicks(config->field("2-a-ind"), "7");
    selectAll(config->field("2-a-ind"));
    QTest::keyClicks(config->field("2-a-ind"), "0");
    QApplication::processEvents();
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_TRUE(primaryShown());

    // Presses undo and returns the content of the last dialog opened, which lies over the point
    // dialog; null if that is not the question.
    const auto review = [&]() -> PointChangeReview* {
        QTest::mouseClick(undo, Qt::LeftButton);
        QApplication::processEvents();
        return qobject_cast<PointChangeReview*>(nav->openDialogs().back()->content());
    };
    PointChangeReview* question = review();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->findChild<QLabel*>("pointUndoMessage")->text(),
              "Put back 2 of the 56 point values as they were when this dialog opened:");
    auto* list = question->findChild<QListWidget*>("pointUndoChanges");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2);
    // Rows follow the reading order and show the present value, then the one to come back. An
    // absent key is shown as 0, a cleared one as (empty).
    EXPECT_EQ(list->item(0)->text(), "A+, rank 1, Individual (1-aplus-ind): 15 → 0");
    EXPECT_EQ(list->item(1)->text(), "A+, rank 1, Group (1-aplus-grp): (empty) → 3");

    // Cancel leaves everything as typed.
    QTest::mouseClick(question->findChild<QPushButton*>("pointUndoCancel"), Qt::LeftButton);
    QApplication::processEvents();
    // The question is closed and the point dialog is still open.
    ASSERT_EQ(nav->openDialogs().size(), 1);
    EXPECT_EQ(stored("1-aplus-ind"), "15");

    // Asks again, since the first question went with its dialog and its pointer must not be used
    // any more.
    question = review();
    ASSERT_TRUE(question);
    QTest::mouseClick(question->findChild<QPushButton*>("pointUndoConfirm"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(nav->openDialogs().size(), 1);
    // The key is absent again, not stored as 0.
    EXPECT_EQ(stored("1-aplus-ind"), std::nullopt);
    EXPECT_EQ(stored("1-aplus-grp"), "3");
    // Not among the listed changes, so the 0 typed back stays stored.
    EXPECT_EQ(stored("2-a-ind"), "0");
    // Undo has to refresh the open fields as well as the table, or they would go on showing the
    // values taken back.
    EXPECT_EQ(config->field("1-aplus-ind")->text(), "0");
    EXPECT_EQ(config->field("1-aplus-grp")->text(), "3");
    QApplication::processEvents();
    EXPECT_FALSE(undo->isEnabled());

    // The fields store as before after an undo.
    selectAll(config->field("1-aplus-grp"));
    QTest::keyClicks(config->field("1-aplus-grp"), "4");
    EXPECT_EQ(stored("1-aplus-grp"), "4");
    QApplication::processEvents();
    EXPECT_TRUE(undo->isEnabled());
}

// Goes through three ways of closing, each time clearing the field, closing, reopening and
// checking that it is still empty. A cleared field must not come back as 0, which is how an absent
// key is shown.
TEST_F(PointConfig, ValuesSurviveEachWayOfClosingAndShowWhenReopened) {
    const std::vector<std::pair<const char*, std::function<void(ConfigPoint*)>>> closers{
        {"Done",
         [](ConfigPoint* c) {
             QTest::mouseClick(c->findChild<QWidget*>("configPointDone"), Qt::LeftButton);
         }},
        {"Escape",
         [](ConfigPoint* c) { QTest::keyClick(c->field("1-aplus-grp"), Qt::Key_Escape); }},
        {"click outside",
         [this](ConfigPoint*) {
             // The dialog's overlay takes the click; the point (5, 5) is in its corner, away from
             // the content in the middle.
             QTest::mouseClick(nav->openDialogs().front(), Qt::LeftButton, {}, QPoint(5, 5));
         }},
    };
    // Each round expects 3 at its start, so each round types 3 again before it ends.
    DB::rankPoint->put("1-aplus-grp", "3");
    for (const auto& [how, close] : closers) {
        ConfigPoint* config = open();
        ASSERT_TRUE(config) << how;
        QLineEdit* field = config->field("1-aplus-grp");
        EXPECT_EQ(field->text(), "3") << how;
        selectAll(field);
        QTest::keyClick(field, Qt::Key_Backspace);  // cleared: the empty text is stored
        EXPECT_EQ(stored("1-aplus-grp"), "") << how;
        close(config);
        QApplication::processEvents();
        EXPECT_TRUE(nav->openDialogs().isEmpty()) << how;

        config = open();
        ASSERT_TRUE(config) << how;
        EXPECT_EQ(config->field("1-aplus-grp")->text(), "") << how;
        // Needs no selection first, because the reopened field is empty.
        QTest::keyClicks(config->field("1-aplus-grp"), "3");
        EXPECT_EQ(stored("1-aplus-grp"), "3") << how;
        // Closes the second dialog so that the next round starts with none open.
        nav->openDialogs().front()->dismiss();
        QApplication::processEvents();
    }
}

#ifdef Q_OS_UNIX
// Makes the write fail as on a full disk, then lifts the limit and types on. The field and the
// table may differ after the failure; the next keystroke brings them together.
TEST_F(PointConfig, FailedWriteShowsRedBarAndTheFieldKeepsWhatWasTyped) {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    ConfigPoint* config = open();
    ASSERT_TRUE(config);
    QLineEdit* field = config->field("1-aplus-ind");
    selectAll(field);
    {
        // Limits the file to its present size, so a write that would make it longer fails. The
        // limit ends with the block, before the checks and the second keystroke.
        FileSizeLimit full(DB::rankPoint->fileSize());
        ASSERT_TRUE(full.ok());
        QTest::keyClicks(field, "9");
    }
    EXPECT_EQ(field->text(), "9");
    EXPECT_FALSE(stored("1-aplus-ind"));
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].second, theme::failure);
    EXPECT_TRUE(bars[0].first.contains("A+ rank 1 Individual")) << bars[0].first.toStdString();

    // Once the disk has room again the next keystroke stores the whole text.
    QTest::keyClicks(field, "1");
    // The whole text is written at each edit, so the 9 that failed earlier arrives with the 1.
    EXPECT_EQ(stored("1-aplus-ind"), "91");
    // The successful write adds no bar; the one counted is from the failure.
    EXPECT_EQ(bars.size(), 1u);
}
#endif

// Goes from the menu to the settings page and opens the point dialog from its card in both ways.
// The pages have to be registered before the menu key can lead to one.
TEST_F(PointConfig, ConfigsLeadsToSettingsWhoseFirstCardOpensThePointConfiguration) {
    registerPages(*nav);
    nav->openMenuKey("settings");
    QWidget* page = nav->currentPage();
    // The page may be the Settings widget itself or hold it; findChild alone would miss the first
    // case, since it does not look at the object it is called on.
    ASSERT_TRUE(page->findChild<Settings*>() || qobject_cast<Settings*>(page));
    EXPECT_TRUE(page->findChild<NavEntry*>("navEntry_settings")->isSelected());
    QApplication::processEvents();

    // "Configure" ripples and opens nothing.
    auto* core = page->findChild<SettingsSection*>("configureCard");
    ASSERT_TRUE(core);
    EXPECT_EQ(core->accessibleName(), "Configure");
    QTest::mouseClick(core, Qt::LeftButton);
    QWidget* ripple = core->findChild<QWidget*>("ripple");
    ASSERT_TRUE(ripple);
    EXPECT_TRUE(ripple->isVisible());
    EXPECT_TRUE(nav->openDialogs().isEmpty());

    // "Configure Points" opens the dialog, by mouse and by keyboard.
    auto* points = page->findChild<SettingsSection*>("configurePointsCard");
    ASSERT_TRUE(points);
    // Clicks near the right edge, so the card has to react over its whole width and not just on
    // its text.
    QTest::mouseClick(points, Qt::LeftButton, {}, QPoint(points->width() - 10, 10));
    ASSERT_EQ(nav->openDialogs().size(), 1);
    EXPECT_TRUE(qobject_cast<ConfigPoint*>(nav->openDialogs().front()->content()));
    // Closed before the keyboard is tried, so that the count of 1 below can only come from the new
    // dialog.
    nav->openDialogs().front()->dismiss();
    QApplication::processEvents();
    points->setFocus();
    QTest::keyClick(points, Qt::Key_Return);
    // Waits for the dialog, since after the key press it may open on a later turn of the event
    // loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->openDialogs().size() == 1; }));
    EXPECT_TRUE(qobject_cast<ConfigPoint*>(nav->openDialogs().front()->content()));
}

}  // namespace
