// BoxWatch: many changes of a box within one event-loop turn are one changed() signal.

#include "models/box_watch.h"

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "models/process_end.h"

namespace {

// Member order matters: the store opens inside dir and box refers into the store, so destruction
// in reverse lets go of the store before the directory is deleted.
struct Fixture {
    QTemporaryDir dir;
    boxstore::Store store{dir.path().toStdString()};
    boxstore::Box& box = store.open("programListBox");
};

// Runs the event loop until nothing is pending.
void settle() {
    // Several passes, because a handler run in one pass may post an event that only a later one
    // delivers.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST(BoxWatch, CoalescesTheChangesOfOneTurn) {
    Fixture f;
    BoxWatch watch(f.box);
    int emitted = 0;
    QObject::connect(&watch, &BoxWatch::changed, [&] { ++emitted; });

    for (int i = 0; i < 500; ++i) f.box.put(std::to_string(i), boxstore::Value("x"));
    EXPECT_EQ(emitted, 0) << "the signal comes from the event loop, not from inside put()";
    settle();
    EXPECT_EQ(emitted, 1);

    // The clear and the put share one turn, so 501 changes raise the count by one, from 1 to 2.
    f.box.clear();  // 500 removal events
    f.box.put("a", boxstore::Value("y"));
    settle();
    EXPECT_EQ(emitted, 2);

    settle();  // nothing changed: no signal
    EXPECT_EQ(emitted, 2);
}

TEST(BoxWatch, ChangesToSeveralBoxesInOneTurnAreOneSignal) {
    Fixture f;
    boxstore::Box& other = f.store.open("programBox");
    // The null entry stands for a box that is not there; the watch must pass over it and still
    // follow both others.
    BoxWatch watch({&f.box, nullptr, &other});
    int emitted = 0;
    QObject::connect(&watch, &BoxWatch::changed, [&] { ++emitted; });

    f.box.put("a", boxstore::Value("x"));
    other.put("b", boxstore::Value("y"));
    settle();
    EXPECT_EQ(emitted, 1);
    other.put("c", boxstore::Value("z"));  // either box alone is seen
    settle();
    EXPECT_EQ(emitted, 2);
}

TEST(BoxWatch, StopsListeningWhenDestroyed) {
    Fixture f;
    int emitted = 0;
    {
        BoxWatch watch(f.box);
        QObject::connect(&watch, &BoxWatch::changed, [&] { ++emitted; });
        f.box.put("pending", boxstore::Value("x"));
    }  // destroyed with a notification still queued
    // This write comes after the watch is gone, so neither it nor the queued notification may
    // raise the count.
    f.box.put("after", boxstore::Value("y"));
    settle();
    EXPECT_EQ(emitted, 0);
}

int main(int argc, char** argv) {
    int status = 0;
    {
        // The application object must exist before settle() can deliver events, and this scope
        // destroys it before endProcess gets the status.
        QCoreApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    endProcess(status);
}
