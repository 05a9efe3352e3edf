// The navigation service and the menu: highlight per key, target page per key, the "already
// there" rule, the title's restart, dialogs closing by their button, outside or Escape, and the
// questions asked in a dialog of their own.

#include "components/common/navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "components/common/common_layout.h"
#include "components/common/nav_menu.h"
#include "components/common/question.h"

namespace {

// The strings have to match the keys in kMenuEntries, because they select the highlighted row in
// commonLayout() and form the object names that entry() searches for. A kind without a case of its
// own, such as PageKind::Index, becomes "home".
const char* keyOfKind(PageKind kind) {
    switch (kind) {
        case PageKind::Programs:
            return "programs";
        case PageKind::Students:
            return "students";
        case PageKind::Teams:
            return "teams";
        case PageKind::Results:
            return "results";
        case PageKind::Champions:
            return "champions";
        case PageKind::Settings:
            return "settings";
        default:
            return "home";
    }
}

// A page as the screens build them: the frame with the menu and a label.
QWidget* framedPage(PageKind kind) {
    // The page is created without a parent and handed to the caller; the label and the frame are
    // owned through its layout. The label's text is the page's key, and the same key tells the
    // frame which menu entry to highlight.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(new QLabel(keyOfKind(kind)), keyOfKind(kind)));
    return page;
}

// deleteLater() only posts a DeferredDelete event, so a discarded page or dialog outlives the
// click that closed it. Sending those events here destroys such objects at once, for any receiver
// (nullptr), and the QPointers watching them turn null. Tests call this before checking isNull().
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Gives each test a fresh window with its own Navigator. The initialiser of nav takes the address
// of window, so window must stay declared before it.
class Navigation : public testing::Test {
protected:
    QWidget window;
    Navigator* nav = new Navigator(&window);
    // Counts the runs of the Index builder. Index looks the same each time it is built, so this
    // number is how the tests tell a new first screen from one that was kept.
    int indexBuilt = 0;

    // Registers Index alone, so a test decides for itself whether the other kinds exist. No page
    // is shown yet: that takes restart() or replacePage(). The window is shown first because focus
    // and activation need a visible one.
    void SetUp() override {
        window.resize(1280, 760);
        window.show();
        nav->registerPage(PageKind::Index, [this] {
            ++indexBuilt;
            // Framed as Home so that the first screen carries a menu to click, while the navigator
            // still reports its kind as Index.
            return framedPage(PageKind::Home);
        });
    }
    // Index is left out because SetUp() has registered it with its counting builder. The builders
    // run later, after the loop has ended, so each must capture k by value.
    void registerAll() {
        for (PageKind k : {PageKind::Home, PageKind::Programs, PageKind::Students, PageKind::Teams,
                           PageKind::Results, PageKind::Champions, PageKind::Settings})
            nav->registerPage(k, [k] { return framedPage(k); });
    }
    // Every framed page has a menu of its own, so the entry is looked up afresh in the current
    // page. A pointer from an earlier call dies with its page once navigation discards it. It
    // needs a current page, and yields null when that page has no menu, as with the bare pages
    // some tests pass to replacePage().
    NavEntry* entry(const QString& key) {
        return nav->currentPage()->findChild<NavEntry*>("navEntry_" + key);
    }
};

}  // namespace

TEST(NavMenu, HighlightsOnlyTheEntryOfItsKey) {
    QStringList keys;
    for (const MenuEntry& e : kMenuEntries) keys << e.key;
    // The empty key and an unknown one match no row, so for these two the loop expects all rows to
    // be unselected.
    for (const QString& menuKey : keys + QStringList{"", "nowhere"}) {
        NavMenu menu(menuKey);
        const auto rows = menu.findChildren<NavEntry*>();
        // An assertion, not an expectation: the loop below uses the row number as an index into
        // kMenuEntries, which also checks that the rows stand in the table's order.
        ASSERT_EQ(rows.size(), 8);
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->menuKey(), kMenuEntries[i].key);
            EXPECT_EQ(rows[i]->text(), kMenuEntries[i].label);
            EXPECT_EQ(rows[i]->isSelected(), rows[i]->menuKey() == menuKey)
                << menuKey.toStdString() << " / " << kMenuEntries[i].key;
        }
    }
}

TEST(NavMenu, PaintsTheHighlightAsWhiteAtAQuarterOverThePanel) {
    NavMenu menu("teams");
    menu.resize(NavMenu::kWidth, 700);
    menu.show();
    const QImage shot = menu.grab().toImage();
    const auto* selected = menu.findChild<NavEntry*>("navEntry_teams");
    const auto* other = menu.findChild<NavEntry*>("navEntry_results");
    const qreal dpr = menu.devicePixelRatio();
    auto colourAt = [&](const QWidget* w) {
        // The picture covers the whole menu in device pixels, so the point is first mapped from
        // the row to the menu and then scaled by the pixel ratio. It lies 4 pixels from the row's
        // right edge and 3 below its top, away from the middle of the row.
        const QPoint p = w->mapTo(&menu, QPoint(w->width() - 4, 3));
        return shot.pixelColor(p * dpr);
    };
    EXPECT_EQ(colourAt(other), QColor(0x62, 0x94, 0x8B));
    // 24 % white over the panel colour.
    const QColor lit = colourAt(selected);
    // For red, 0x62 is 98, and 98 + 157 * 0.24 gives about 135.7; green comes to about 173.7 and
    // blue to 166.8. The tolerance of 2 leaves room for rounding the opacity and the blended
    // colour to whole steps.
    EXPECT_NEAR(lit.red(), 0x62 + (255 - 0x62) * 0.24, 2);
    EXPECT_NEAR(lit.green(), 0x94 + (255 - 0x94) * 0.24, 2);
    EXPECT_NEAR(lit.blue(), 0x8B + (255 - 0x8B) * 0.24, 2);
    EXPECT_EQ(menu.width(), 250);
    auto* title = menu.findChild<QPushButton*>("navTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Zelvari");
    EXPECT_EQ(title->font().pixelSize(), 22);
    EXPECT_EQ(title->font().weight(), QFont::ExtraBold);
    EXPECT_EQ(title->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(menu.findChild<QLabel*>("navFooter")->text(), "Tambrix");
}

// The keyboard's place on the dark panel: a white ring inside the focused row, on the plain
// panel and on the highlight alike; a row without the focus has none.
TEST(NavMenu, RingsTheFocusedEntryInWhite) {
    NavMenu menu("teams");
    menu.resize(NavMenu::kWidth, 700);
    menu.show();
    menu.activateWindow();
    // Without an active window setFocus() does not give the row the keyboard, and hasFocus() below
    // would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    // The menu was built for "teams", so "results" tests the ring on the plain panel and "teams"
    // tests it on the highlight.
    for (const char* key : {"results", "teams"}) {
        auto* row = menu.findChild<NavEntry*>(QStringLiteral("navEntry_") + key);
        auto* other = menu.findChild<NavEntry*>("navEntry_students");
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(row->hasFocus());
        // Grabbed anew in each round, since the ring moves with the focus.
        const QImage shot = menu.grab().toImage();
        const qreal dpr = menu.devicePixelRatio();
        auto colourAt = [&](const QWidget* w) {
            // Halfway down the row and 4 pixels in from its left edge, the point falls on the left
            // side of the ring.
            return shot.pixelColor(w->mapTo(&menu, QPoint(4, w->height() / 2)) * dpr);
        };
        EXPECT_EQ(colourAt(row), QColor(Qt::white)) << key;
        EXPECT_NE(colourAt(other), QColor(Qt::white)) << key;
    }
}

TEST(PageKindForMenuKey, FollowsTheMenuTable) {
    // "cloud" is a menu key without a page kind of its own and leads to Home, as do the empty key
    // and "Programs": the match is case-sensitive, and whatever it does not find becomes Home.
    const std::pair<const char*, PageKind> cases[] = {
        {"home", PageKind::Home},
        {"programs", PageKind::Programs},
        {"students", PageKind::Students},
        {"teams", PageKind::Teams},
        {"results", PageKind::Results},
        {"champions", PageKind::Champions},
        {"cloud", PageKind::Home},
        {"settings", PageKind::Settings},
        {"", PageKind::Home},
        {"Programs", PageKind::Home},
    };
    for (const auto& [key, kind] : cases) EXPECT_EQ(pageKindForMenuKey(key), kind) << key;
}

TEST_F(Navigation, EveryEntryLeadsToItsPageOrDoesNothingWhenAlreadyThere) {
    registerAll();
    nav->restart();
    ASSERT_EQ(nav->currentKind(), PageKind::Index);
    for (const MenuEntry& e : kMenuEntries) {
        const PageKind target = pageKindForMenuKey(e.key);
        // A QPointer, because the page may be destroyed by the click: it then reads as null where
        // a plain pointer would dangle.
        QPointer<QWidget> before = nav->currentPage();
        // Has to be read before the click, which changes currentKind().
        const bool already = nav->currentKind() == target;
        QTest::mouseClick(entry(e.key), Qt::LeftButton);
        flushDeletes();
        EXPECT_EQ(nav->currentKind(), target) << e.key;
        if (already) {
            EXPECT_EQ(nav->currentPage(), before.data()) << e.key << ": nothing happens";
        } else {
            EXPECT_TRUE(before.isNull()) << e.key << ": the old page is discarded";
            // Tapping the same entry again keeps the page.
            QPointer<QWidget> now = nav->currentPage();
            QTest::mouseClick(entry(e.key), Qt::LeftButton);
            flushDeletes();
            EXPECT_EQ(nav->currentPage(), now.data()) << e.key;
        }
    }
    // Only the restart() at the top built Index; no menu entry leads back to it.
    EXPECT_EQ(indexBuilt, 1);
}

TEST_F(Navigation, ScreensNotBuiltYetLeadToTheDashboard) {
    // Only Index and Home have builders here, so a click on any other entry asks for a kind the
    // navigator cannot build and must end at Home.
    nav->registerPage(PageKind::Home, [] { return framedPage(PageKind::Home); });
    nav->restart();
    QTest::mouseClick(entry("programs"), Qt::LeftButton);
    EXPECT_EQ(nav->currentKind(), PageKind::Home) << "from Index, a page of its own kind";
    QPointer<QWidget> home = nav->currentPage();
    // Home is now the current page, so falling back to it counts as being there already: the same
    // page object must survive each click, not be replaced by an equal one.
    for (const char* key : {"programs", "teams", "cloud", "home", "settings"}) {
        QTest::mouseClick(entry(key), Qt::LeftButton);
        EXPECT_EQ(nav->currentPage(), home.data()) << key;
    }
}

TEST_F(Navigation, TheTitleStartsANewIndexAndClosesDialogs) {
    registerAll();
    nav->restart();
    QTest::mouseClick(entry("results"), Qt::LeftButton);
    ASSERT_EQ(nav->currentKind(), PageKind::Results);
    QPointer<DialogOverlay> dialog = nav->showDialog(new QLabel("detail"));
    flushDeletes();

    // The click is sent straight to the title button, so the dialog lying over the page does not
    // catch it.
    QTest::mouseClick(nav->currentPage()->findChild<QPushButton*>("navTitle"), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(nav->currentKind(), PageKind::Index);
    // One build from restart() and one from the title.
    EXPECT_EQ(indexBuilt, 2);
    EXPECT_TRUE(dialog.isNull());

    // Also when the first screen is already shown: a new one, downloading again.
    QPointer<QWidget> first = nav->currentPage();
    QTest::mouseClick(nav->currentPage()->findChild<QPushButton*>("navTitle"), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(indexBuilt, 3);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(nav->currentKind(), PageKind::Index);
}

TEST_F(Navigation, DialogsCloseByTheirButtonOutsideOrEscapeButNotInside) {
    nav->restart();
    auto open = [&] {
        auto* content = new QWidget;
        // The fixed size keeps the card well within the 1280 by 760 window, so that the point (5,
        // 5) used below lies on the scrim around it.
        content->setFixedSize(300, 200);
        auto* close = new QPushButton("Close", content);
        close->setObjectName("close");
        // The button passes only itself; closeDialogOf() finds the dialog that contains it. Giving
        // the button as context as well ends the connection with it.
        QObject::connect(close, &QPushButton::clicked, close,
                         [close] { Navigator::closeDialogOf(close); });
        return nav->showDialog(content);
    };

    QPointer<DialogOverlay> d = open();
    QSignalSpy closed(d.data(), &DialogOverlay::closed);
    // Both clicks are addressed to the overlay, with positions in its own coordinates; whether the
    // point lies within the card's geometry makes the difference between staying open and closing.
    QTest::mouseClick(d.data(), Qt::LeftButton, {}, d->card()->geometry().center());
    EXPECT_EQ(closed.count(), 0) << "a click on the dialog itself keeps it open";
    QTest::mouseClick(d.data(), Qt::LeftButton, {}, QPoint(5, 5));
    // Read before flushDeletes(), while the overlay that sends the signal still exists.
    EXPECT_EQ(closed.count(), 1);
    flushDeletes();
    EXPECT_TRUE(d.isNull());

    d = open();
    QTest::mouseClick(d->findChild<QPushButton*>("close"), Qt::LeftButton);
    flushDeletes();
    EXPECT_TRUE(d.isNull());

    d = open();
    QPointer<DialogOverlay> over = open();  // a dialog over a dialog
    EXPECT_EQ(nav->openDialogs().size(), 2);
    QTest::keyClick(over.data(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(over.isNull());
    EXPECT_FALSE(d.isNull()) << "only the top dialog closes";
    EXPECT_EQ(nav->openDialogs().size(), 1);
}

// Whatever happens to the focus while dialogs are open, the topmost one keeps the keyboard: keys
// never reach the page or the dialog below, Tab cycles inside it, and closing hands the keyboard
// down the stack to the control that opened each dialog.
TEST_F(Navigation, TheTopmostDialogHoldsTheKeyboard) {
    auto* page = new QWidget;
    auto* pageField = new QLineEdit(page);
    pageField->setObjectName("pageField");
    // A page put in place directly, without a builder or a menu, so that pageField is the control
    // the keyboard should come back to at the end.
    nav->replacePage(page);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pageField->setFocus();

    auto* lower = new QWidget;
    auto* lowerField = new QLineEdit(lower);
    new QVBoxLayout(lower);
    lower->layout()->addWidget(lowerField);
    nav->showDialog(lower);
    // The focus must be here before the upper dialog opens: this is the control that gets the
    // keyboard back when that dialog closes.
    lowerField->setFocus();

    auto* upper = new QWidget;
    auto* column = new QVBoxLayout(upper);
    auto* submit = new QPushButton("Submit");  // disabled while "sending", as a form's button
    auto* upperField = new QLineEdit;
    auto* vanishing = new QPushButton("Vanishing");
    for (QWidget* w : {static_cast<QWidget*>(submit), static_cast<QWidget*>(upperField),
                       static_cast<QWidget*>(vanishing)})
        column->addWidget(w);
    // Disabling a button that has the focus makes Qt take the focus away from it, in the middle of
    // its own click. The dialog has to catch it before it lands on the page or the dialog below.
    QObject::connect(submit, &QPushButton::clicked, submit,
                     [submit] { submit->setEnabled(false); });
    nav->showDialog(upper);

    const auto focus = [] { return QApplication::focusWidget(); };
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"the focused button is disabled", [&] { QTest::mouseClick(submit, Qt::LeftButton); }},
        {"the focused control is hidden",
         [&] {
             vanishing->setFocus();
             vanishing->hide();
         }},
        {"the page takes the focus", [&] { pageField->setFocus(); }},
        {"the dialog below takes the focus", [&] { lowerField->setFocus(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what an earlier case left behind, a disabled submit button or a hidden
        // "Vanishing", so that every case starts with all three controls usable.
        submit->setEnabled(true);
        vanishing->show();
        c.act();
        ASSERT_TRUE(focus());
        EXPECT_TRUE(upper->isAncestorOf(focus())) << focus()->metaObject()->className();
        QTest::keyClicks(focus(), "a");
        // Sent to the fields directly, these keys bypass the focus, so keeping the focus inside
        // the dialog is not enough to pass: the keys themselves must be stopped. The empty texts
        // checked below show that they were.
        QTest::keyClicks(pageField, "b");   // addressed to the page itself
        QTest::keyClicks(lowerField, "c");  // and to the dialog below
        // Five steps over at most three controls, so that Tab has to wrap round at the end; the
        // third step goes backwards.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(focus(), i == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            EXPECT_TRUE(upper->isAncestorOf(focus())) << i;
        }
        EXPECT_EQ(pageField->text(), "");
        EXPECT_EQ(lowerField->text(), "");
    }

    // Escape closes the topmost only; the keyboard goes back to the control that opened it.
    QTest::keyClick(focus(), Qt::Key_Escape);
    flushDeletes();
    ASSERT_EQ(nav->openDialogs().size(), 1);
    EXPECT_EQ(focus(), lowerField);
    QTest::keyClick(focus(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(nav->openDialogs().isEmpty());
    EXPECT_EQ(focus(), pageField);
    QTest::keyClicks(focus(), "d");
    // Exactly "d": the page takes keys again, and none of the "b" keys sent while the dialogs were
    // open arrived late.
    EXPECT_EQ(pageField->text(), "d");
}
// Enter and Return press the focused button of a dialog, as Space does (a dialog here is no
// QDialog, whose buttons take Enter themselves); a disabled button stays unpressed.
TEST_F(Navigation, EnterPressesTheFocusedButtonOfADialog) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* first = new QPushButton("Add Result");
    auto* second = new QPushButton("Print Results");
    column->addWidget(first);
    column->addWidget(second);
    QSignalSpy firstPressed(first, &QPushButton::clicked);
    QSignalSpy secondPressed(second, &QPushButton::clicked);
    nav->showDialog(content);

    second->setFocus();
    // Key_Return is the main key and Key_Enter the one on the number pad; with Space that makes
    // three presses, all on the focused button and none on the first one in the dialog.
    QTest::keyClick(second, Qt::Key_Return);
    QTest::keyClick(second, Qt::Key_Enter);
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(secondPressed.count(), 3);
    EXPECT_EQ(firstPressed.count(), 0);

    first->setFocus();
    first->setEnabled(false);
    // Disabling the first button moved the focus off it, so the key goes to whichever widget the
    // window now names as focused.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(firstPressed.count(), 0);
    EXPECT_EQ(nav->openDialogs().size(), 1) << "Enter does not close the dialog";
}

// A question answers exactly once, however it closes; closing without an answer is a no.
TEST_F(Navigation, AQuestionAnswersOnceHoweverItCloses) {
    nav->restart();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Returns an action to be run later, because no question exists yet while the table below is
    // built. The dialog is looked up when the action runs, and the captured name stays valid as it
    // is a string literal.
    const auto click = [](const char* button) {
        return [button] {
            auto* q = qobject_cast<Question*>(Navigator::instance()->topDialog()->content());
            QTest::mouseClick(q->findChild<QPushButton*>(button), Qt::LeftButton);
        };
    };
    const struct {
        const char* what;
        std::function<void()> act;
        bool answer;
    } cases[] = {
        {"its yes button", click("questionYes"), true},
        {"its no button", click("questionNo"), false},
        {"Escape", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
        {"a click outside it",
         [&] { QTest::mouseClick(nav->topDialog(), Qt::LeftButton, {}, QPoint(5, 5)); }, false},
        {"every dialog closing", [&] { nav->restart(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps every answer rather than the last one, so the comparison with a one-element vector
        // below checks both the value and that there was no second call.
        std::vector<bool> answers;
        QPointer<DialogOverlay> overlay =
            ask("Replace it?", "Replace", "Keep", [&](bool yes) { answers.push_back(yes); });
        ASSERT_TRUE(overlay);
        auto* q = qobject_cast<Question*>(overlay->content());
        ASSERT_TRUE(q);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "questionYes")
            << "it has the keyboard";
        c.act();
        // Must come before the end of the round: the callback refers to this round's answers, and
        // an overlay destroyed later must not find them gone.
        flushDeletes();
        EXPECT_EQ(answers, std::vector<bool>{c.answer});
        EXPECT_TRUE(overlay.isNull());
    }
}

// The click that opens a dialog ends there: the second click of a double-click on the opener
// neither lands on the new dialog's scrim (which would close it) nor on a control of the dialog.
TEST_F(Navigation, TheClickThatOpensADialogDoesNotReachIt) {
    auto* page = new QWidget;
    auto* opener = new QPushButton("Open", page);
    opener->setGeometry(20, 20, 120, 40);
    nav->replacePage(page);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int answers = 0;
    bool yes = false;
    QObject::connect(opener, &QPushButton::clicked, opener, [&] {
        ask("Go on?", "Go", "Stay", [&](bool answer) {
            ++answers;
            yes = answer;
        });
    });

    // Sent to the QWindow, not to a widget, so Qt picks the receiver by position as it does for
    // real input. The point is the middle of the opener; once the first click has opened the
    // question, the same point lies on its scrim.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(80, 40));
    QTest::qWait(50);
    EXPECT_EQ(nav->openDialogs().size(), 1);
    EXPECT_EQ(answers, 0);
    // A new click afterwards is a click again: outside the card it closes the question.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(80, 40));
    flushDeletes();
    EXPECT_TRUE(nav->openDialogs().isEmpty());
    // The click on the scrim gave the one answer, a no. It did not also reach the opener
    // underneath, or a new question would be open.
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(yes);

    // Neither the second click of the double click (on the scrim) nor a click on the question's
    // text takes the keyboard from its answers: Enter still answers yes.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(80, 40));
    ASSERT_EQ(nav->openDialogs().size(), 1);
    auto* text = nav->openDialogs().last()->findChild<QWidget*>("questionText");
    ASSERT_TRUE(text);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    // The text's centre is mapped to window coordinates because this click, too, goes through the
    // window.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      text->mapTo(&window, text->rect().center()));
    ASSERT_EQ(nav->openDialogs().size(), 1);
    QTest::qWait(QGuiApplication::styleHints()->keyboardInputInterval() + 50);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    flushDeletes();
    EXPECT_TRUE(nav->openDialogs().isEmpty());
    // The total of both questions: the no from the scrim and now the yes from Return.
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(yes);
}
