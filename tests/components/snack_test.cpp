// Message bars: queued one after another, each in its colour, at the bottom of the window, and
// reachable from the layers below the widgets through showMessage().

#include "components/common/snack.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDeadlineTimer>
#include <QTest>

#include "components/common/navigation.h"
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

    ASSERT_TRUE(waitUntil([&] { return shown.size() == 3; }));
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

TEST(SnackWithoutWindow, ShowsNothing) {
    EXPECT_EQ(Navigator::instance(), nullptr);
    EXPECT_EQ(snack("nobody sees this"), nullptr);
    showMessage("dropped");  // no handler: must not crash
}
