// The detail dialog: its size against the window, the title and "Close" looks, and stacked
// dialogs closing one at a time by "Close", Escape and a click outside.

#include "components/common/view_item.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "components/common/navigation.h"
#include "components/common/theme.h"

namespace {

// A body of `lines` labels, each one line of text, with a button to take the keyboard focus.
QWidget* bodyOf(int lines, const QString& buttonName = QStringLiteral("bodyButton")) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    for (int i = 0; i < lines; ++i) column->addWidget(new QLabel(QStringLiteral("line %1").arg(i)));
    auto* button = new QPushButton(QStringLiteral("Do"));
    button->setObjectName(buttonName);
    column->addWidget(button);
    return body;
}

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class Dialogs : public testing::Test {
protected:
    QWidget window;
    Navigator* nav = new Navigator(&window);

    void SetUp() override {
        window.resize(1200, 800);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static ViewItem* itemOf(DialogOverlay* overlay) {
        return qobject_cast<ViewItem*>(overlay->content());
    }
    QStringList openTitles() const {
        QStringList titles;
        for (DialogOverlay* d : nav->openDialogs()) titles << itemOf(d)->title();
        return titles;
    }
};

}  // namespace

TEST_F(Dialogs, TakesSixtyPercentOfTheWidthFollowingResizesAndTheHeightOfItsContent) {
    DialogOverlay* overlay = viewItem(bodyOf(3), QStringLiteral("Short"));
    ASSERT_TRUE(overlay);
    ViewItem* item = itemOf(overlay);
    QTest::qWait(0);
    EXPECT_EQ(item->width(), 720);
    // As tall as its content: margins, title line, spacing and the body's own height.
    EXPECT_LT(item->height(), 300);
    EXPECT_GE(item->height(), 40 + item->body()->sizeHint().height());
    EXPECT_EQ(item->body()->geometry().height(), item->body()->sizeHint().height());

    window.resize(1000, 700);
    QTest::qWait(0);
    EXPECT_EQ(item->width(), 600);
    const QRect card = overlay->card()->geometry();
    EXPECT_EQ(card.center().x(), window.rect().center().x());
}

TEST_F(Dialogs, ATallBodyScrollsInsideTheWindow) {
    DialogOverlay* overlay = viewItem(bodyOf(200), QStringLiteral("Tall"));
    ViewItem* item = itemOf(overlay);
    QTest::qWait(0);
    EXPECT_LE(overlay->card()->geometry().bottom(), window.height());
    EXPECT_GE(overlay->card()->geometry().top(), 0);
    auto* scroll = item->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // Tab from "Close" reaches the body's last control and scrolls it into sight.
    item->findChild<QPushButton*>("viewItemClose")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), item->findChild<QPushButton*>("bodyButton"));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
}

TEST_F(Dialogs, TitleIsLargeBoldPrimaryAndWrapsCloseIsDarkRedOnLightRed) {
    const QString longTitle = QString("A very long student name ").repeated(8).trimmed();
    DialogOverlay* overlay = viewItem(bodyOf(1), longTitle);
    ViewItem* item = itemOf(overlay);
    QTest::qWait(0);
    auto* title = item->findChild<QLabel*>("viewItemTitle");
    auto* close = item->findChild<QPushButton*>("viewItemClose");
    ASSERT_TRUE(title && close);
    EXPECT_EQ(title->text(), longTitle);
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    EXPECT_GE(title->font().pixelSize(), 20);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), theme::primary);
    // Wrapped: several lines, within the dialog, beside the button.
    EXPECT_GT(title->height(), 2 * title->fontMetrics().height());
    EXPECT_LE(title->geometry().right(), close->geometry().left());
    // Inside the inner margin of 20: title at the left, "Close" at the right.
    EXPECT_EQ(title->mapTo(item, QPoint(0, 0)), QPoint(20, 20));
    EXPECT_EQ(close->mapTo(item, QPoint(close->width(), 0)).x(), item->width() - 20);

    EXPECT_EQ(close->text(), "Close");
    const QImage shot = close->grab().toImage();
    const qreal dpr = close->devicePixelRatioF();
    EXPECT_EQ(shot.pixelColor(QPoint(close->width() / 2, 3) * dpr), QColor(0xFF, 0xEB, 0xEE));
    EXPECT_EQ(close->palette().color(QPalette::ButtonText), theme::failure);
}

TEST_F(Dialogs, StackedDialogsCloseOneAtATime) {
    viewItem(bodyOf(1, "lowerButton"), QStringLiteral("Team"));
    DialogOverlay* upper = viewItem(bodyOf(1, "upperButton"), QStringLiteral("Student"));
    EXPECT_EQ(openTitles(), QStringList({"Team", "Student"}));

    // "Close" on the upper one leaves the lower one open.
    QTest::mouseClick(itemOf(upper)->findChild<QPushButton*>("viewItemClose"), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(openTitles(), QStringList({"Team"}));

    // Escape closes the topmost only, and the keyboard focus comes back to the one below, so
    // that a second Escape closes it.
    viewItem(bodyOf(1, "upperButton"), QStringLiteral("Student"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(openTitles(), QStringList({"Team"}));
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(openTitles().isEmpty());

    // A click outside closes the topmost only.
    viewItem(bodyOf(1), QStringLiteral("Team"));
    DialogOverlay* top = viewItem(bodyOf(1), QStringLiteral("Student"));
    QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(5, 5));
    flushDeletes();
    EXPECT_EQ(openTitles(), QStringList({"Team"}));
}

TEST_F(Dialogs, TabStaysInsideTheTopmostDialog) {
    auto* pageButton = new QPushButton(QStringLiteral("Page"), &window);
    pageButton->show();
    DialogOverlay* overlay = viewItem(bodyOf(1), QStringLiteral("Student"));
    ViewItem* item = itemOf(overlay);
    QSet<QWidget*> visited;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
        EXPECT_TRUE(item->isAncestorOf(QApplication::focusWidget()));
    }
    EXPECT_TRUE(visited.contains(item->findChild<QPushButton*>("viewItemClose")));
    EXPECT_TRUE(visited.contains(item->findChild<QPushButton*>("bodyButton")));
    EXPECT_FALSE(visited.contains(pageButton));
}
