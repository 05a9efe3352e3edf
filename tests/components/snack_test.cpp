// Message bars: queued one after another, each in its colour, at the bottom of the window, and
// reachable from the layers below the widgets through showMessage(). A failure bar stays until
// its time is up or it is clicked; the others let clicks through to the page.

#include "components/common/snack.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "functions/message_bus.h"

namespace {

struct Shown {
    QString message;
    QColor color;
};

bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    return done();
}

class Snacks : public testing::Test {
protected:
    QWidget host;
    Navigator* nav = new Navigator(&host);
    std::vector<Shown> shown;

    void SetUp() override {
        host.resize(1000, 600);
        host.show();
        QObject::connect(&nav->snacks(), &SnackQueue::shown,
                         [this](const QString& m, const QColor& c) {
                             shown.push_back({m, c});
                         });
    }
};

}  // namespace

TEST_F(Snacks, ShowOneAfterAnotherInTheirColours) {
    QPointer<SnackBar> first = snack("Fetching Programs...");
    QPointer<SnackBar> second = snack("Failed to get program data", QColor(0xC6, 0x28, 0x28));
    QPointer<SnackBar> third = snack("Done");

    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(nav->snacks().current(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible()) << "waits until the first has gone";
    EXPECT_EQ(nav->snacks().waiting(), 2);
    // The bar spans the bottom of the window.
    EXPECT_EQ(first->geometry().bottom(), host.height() - 1);
    EXPECT_EQ(first->width(), host.width());

    // The failure bar stays until it is clicked away; then the third shows at once.
    ASSERT_TRUE(waitUntil([&] { return nav->snacks().current() == second; }));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(nav->snacks().current(), third);
    ASSERT_TRUE(waitUntil([&] { return !nav->snacks().current(); }));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].message, "Fetching Programs...");
    EXPECT_EQ(shown[0].color, QColor(0x38, 0x8E, 0x3C));
    EXPECT_EQ(shown[1].message, "Failed to get program data");
    EXPECT_EQ(shown[1].color, QColor(0xC6, 0x28, 0x28));
    EXPECT_EQ(shown[2].message, "Done");
    EXPECT_EQ(shown[2].color, QColor(0x38, 0x8E, 0x3C));
}

TEST_F(Snacks, MessagesFromBelowTheWidgetsBecomeBars) {
    showMessage("Please check your connection. Connection refused", QColor(0xC6, 0x28, 0x28));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Please check your connection. Connection refused");
    EXPECT_EQ(shown[0].color, QColor(0xC6, 0x28, 0x28));
    ASSERT_TRUE(nav->snacks().current());
    EXPECT_EQ(nav->snacks().current()->color(), QColor(0xC6, 0x28, 0x28));

    // Any value is shown as its text form.
    QPointer<SnackBar> number = snack(42);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->message(), "42");
    EXPECT_EQ(nav->snacks().waiting(), 1);
}

// Assistive technology reads each bar as an alert carrying its text, shown while its turn lasts.
// (The Alert event sent as a bar appears reaches only an active accessibility bridge, which the
// offscreen platform does not have, so it cannot be watched here.)
TEST_F(Snacks, EachBarIsAnAlertNamedByItsText) {
    QPointer<SnackBar> first = snack("Fetching Programs...");
    QPointer<SnackBar> second = snack("Failed to get program data", QColor(0xC6, 0x28, 0x28));
    ASSERT_TRUE(first && second);
    const std::vector<std::pair<SnackBar*, QString>> bars = {
        {first, "Fetching Programs..."}, {second, "Failed to get program data"}};
    for (const auto& [bar, text] : bars) {
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(bar);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
        EXPECT_EQ(alert->text(QAccessible::Name), text);
    }
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(first)->state().invisible);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(second)->state().invisible)
        << "waits for its turn";
}

// A failure is read before it goes: it outstays the one second of a progress note, and takes the
// click that closes it, while a progress note lets the click reach the page beneath.
TEST_F(Snacks, AFailureBarStaysUntilClickedAndAProgressBarLetsClicksThrough) {
    auto* beneath = new QPushButton("Beneath", &host);
    beneath->setGeometry(0, host.height() - 40, host.width(), 40);
    beneath->show();
    int pressed = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&] { ++pressed; });

    QPointer<SnackBar> failure = snack("Failed to get student data", theme::failure);
    QPointer<SnackBar> progress = snack("Fetching Students...");
    ASSERT_TRUE(failure && progress);
    EXPECT_TRUE(failure->closesOnClick());
    EXPECT_FALSE(progress->closesOnClick());
    EXPECT_TRUE(failure->geometry().contains(beneath->geometry().center()));

    // Longer than a progress note's turn, well short of a failure's.
    QTest::qWait(SnackQueue::kDurationMs + 500);
    ASSERT_EQ(nav->snacks().current(), failure) << "a failure bar outstays a progress note";
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, beneath->geometry().center());
    EXPECT_EQ(pressed, 0) << "the click closed the bar and went no further";
    ASSERT_TRUE(waitUntil([&] { return !failure; }));
    ASSERT_EQ(nav->snacks().current(), progress);
    ASSERT_TRUE(progress->isVisible());
    ASSERT_TRUE(progress->geometry().contains(beneath->geometry().center()));
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, beneath->geometry().center());
    EXPECT_EQ(pressed, 1) << "the click went through the progress bar";
    EXPECT_EQ(nav->snacks().current(), progress);
}

TEST(SnackDuration, AFailureStaysLongerTheLongerItsTextUpToACap) {
    const QString shortText = "Failed to get program data";
    const struct {
        QString message;
        QColor color;
        int ms;
    } cases[] = {
        {shortText, theme::progress, 1000},         {QString(300, 'x'), theme::progress, 1000},
        {shortText, theme::confirmed, 1000},        {shortText, theme::failure, 8000},
        {QString(80, 'x'), theme::failure, 8000},   {QString(81, 'x'), theme::failure, 9000},
        {QString(100, 'x'), theme::failure, 9000},  {QString(101, 'x'), theme::failure, 10000},
        {QString(320, 'x'), theme::failure, 20000}, {QString(5000, 'x'), theme::failure, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message.size() << " " << c.color.name().toStdString());
        EXPECT_EQ(snackDurationMs(c.message, c.color), c.ms);
    }
}

TEST(SnackWithoutWindow, ShowsNothing) {
    EXPECT_EQ(Navigator::instance(), nullptr);
    EXPECT_EQ(snack("nobody sees this"), nullptr);
    showMessage("dropped");  // no handler: must not crash
}

// An offer shows at once beneath the bar already showing, in place of an earlier offer; its
// button (a double click on it too) or Ctrl+Z runs the action once, and the bar then says what
// the action returned, in the same place, so that the rest of the click lands on it and not on
// the page beneath.
TEST_F(Snacks, AnOfferShowsAtOnceAndItsActionRunsOnce) {
    auto* beneath = new QPushButton("Beneath", &host);
    beneath->setGeometry(0, host.height() - 40, host.width(), 40);
    beneath->show();
    int pressed = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&] { ++pressed; });
    int firstRuns = 0;
    int secondRuns = 0;

    QPointer<SnackBar> note = snack("Fetching Programs...");
    QPointer<SnackBar> first = offerUndo("Announced Kolkali.", [&] {
        ++firstRuns;
        return QStringLiteral("Undone: Kolkali is not announced.");
    });
    ASSERT_TRUE(note && first);
    EXPECT_EQ(nav->snacks().currentOffer(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry().bottom(), host.rect().bottom());
    EXPECT_EQ(note->geometry().bottom(), first->geometry().top() - 1) << "stacked above the offer";
    ASSERT_TRUE(first->action());
    EXPECT_EQ(first->action()->accessibleName(), "Undo");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->role(), QAccessible::AlertMessage);

    QPointer<SnackBar> second = offerUndo("Announced Oppana.", [&] {
        ++secondRuns;
        return QStringLiteral("Undone: Oppana is not announced.");
    });
    ASSERT_TRUE(waitUntil([&] { return !first; })) << "an earlier offer gives way";
    EXPECT_EQ(nav->snacks().currentOffer(), second);
    EXPECT_EQ(shown.back().message, "Announced Oppana.");

    const QPoint undo = second->action()->mapTo(&host, second->action()->rect().center());
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, undo);
    QTest::mouseDClick(host.windowHandle(), Qt::LeftButton, {}, undo);
    QTest::mouseRelease(host.windowHandle(), Qt::LeftButton, {}, undo);
    EXPECT_EQ(secondRuns, 1);
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(pressed, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message(), "Undone: Oppana is not announced.");
    EXPECT_EQ(second->accessibleName(), second->message());
    EXPECT_TRUE(second->action()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !second; })) << "the answer shows for a moment only";

    // Ctrl+Z takes the latest change back, but not while a dialog is open.
    int thirdRuns = 0;
    QPointer<SnackBar> third = offerUndo("Marked the result of Oppana synced.", [&] {
        ++thirdRuns;
        return QStringLiteral("Undone.");
    });
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    DialogOverlay* dialog = nav->showDialog(new QWidget);
    QTest::keyClick(host.focusWidget() ? host.focusWidget() : &host, Qt::Key_Z,
                    Qt::ControlModifier);
    EXPECT_EQ(thirdRuns, 0);
    dialog->dismiss();
    QTest::keyClick(&host, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(thirdRuns, 1);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->message(), "Undone.");
}

namespace {
// Content that asks for more height than any window gives, as the print preview's pages do.
struct TallContent : QWidget {
    QSize sizeHint() const override { return {300, 5000}; }
};
}  // namespace

// A dialog as tall as the window allows (the print preview) keeps its bottom row clear of a
// one-line bar, which shows at the bottom of the window over any dialog: at 800 pixels a failed
// download's bar covered the preview's Print and Save buttons.
TEST_F(Snacks, ABarLeavesTheBottomOfATallDialogInSight) {
    for (const int height : {700, 758, 1000}) {
        SCOPED_TRACE(height);
        host.resize(1000, height);
        auto* dialog = nav->showDialog(new TallContent);
        QPointer<SnackBar> bar =
            snack("Please check your connection. Connection refused", theme::failure);
        QTest::qWait(0);
        ASSERT_TRUE(bar && bar->isVisible());
        const QRect card(dialog->card()->mapTo(&host, QPoint(0, 0)), dialog->card()->size());
        EXPECT_GT(card.height(), height / 2) << "the dialog still takes the window's height";
        EXPECT_LE(card.bottom(), bar->geometry().top())
            << "card " << card.top() << ".." << card.bottom() << ", bar from "
            << bar->geometry().top();
        emit bar->clicked();
        dialog->dismiss();
        QTest::qWait(0);
    }
}
