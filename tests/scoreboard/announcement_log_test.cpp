// The record of announcements: the latest results follow a sequence of announcements and
// withdrawals, keep their order through a program download, and read the same in another
// process (announcementOrder without the recorder's last write).

#include "functions/scoreboard/announcement_log.h"

#include <QCoreApplication>

#include "fixture_boxes.h"
#include "functions/scoreboard/board.h"

namespace {

class Announcements : public FixtureBoxes {
protected:
    boxstore::Box& log = store.open("announcementLogBox");

    void announce(const std::string& id, bool on, const char* section = "junior") {
        program(id, section, "s", on ? "1" : "0");
    }
    // The programs of the board's latest results, most recent first.
    std::vector<QString> latest() {
        std::vector<QString> out;
        for (const BoardResult& r :
             readBoard({teams, participations, programs, rankPoint, students, &log}).latest)
            out.push_back(r.programId);
        return out;
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

using Ids = std::vector<QString>;

TEST_F(Announcements, TheStripFollowsAnnouncementsAndWithdrawals) {
    announce("a", true);
    announce("b", false);
    announce("c", true);
    AnnouncementRecorder recorder(log, programs);
    // Announcements made before the recorder ran join in box order.
    EXPECT_EQ(loggedAnnouncements(log), (Ids{"a", "c"}));
    EXPECT_EQ(latest(), (Ids{"c", "a"}));

    struct Step {
        const char* what;
        std::string id;
        bool announced;
        Ids latest;
    };
    const Step steps[] = {
        {"b announced", "b", true, {"b", "c", "a"}},
        {"a announced again changes nothing", "a", true, {"b", "c", "a"}},
        {"c withdrawn leaves the strip", "c", false, {"b", "a"}},
        {"c announced again is the latest", "c", true, {"c", "b", "a"}},
        {"a withdrawn", "a", false, {"c", "b"}},
        {"d, e, f, g announced one by one", "d", true, {"d", "c", "b"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        announce(step.id, step.announced);
        settle();
        EXPECT_EQ(latest(), step.latest);
    }
    for (const char* id : {"e", "f", "g"}) {
        announce(id, true);
        settle();
    }
    EXPECT_EQ(latest(), (Ids{"g", "f", "e"})) << "three at most, most recent first";
}

TEST_F(Announcements, ADownloadKeepsTheOrderAndAddsNewAnnouncementsInBoxOrder) {
    announce("m", true);
    AnnouncementRecorder recorder(log, programs);
    announce("k", true);
    settle();
    ASSERT_EQ(latest(), (Ids{"k", "m"}));

    // The download's clearing: the programs are gone for a moment, their order is not.
    programs.clearDeferred();
    settle();
    EXPECT_TRUE(latest().empty());
    EXPECT_EQ(loggedAnnouncements(log), (Ids{"m", "k"}));

    // The refill brings them back with two new announcements, "q" before "z" in box order.
    std::vector<std::pair<boxstore::Key, boxstore::Value>> refill;
    for (const char* id : {"k", "m", "n", "q", "z"})
        refill.emplace_back(id, record({{"id", id},
                                        {"name", std::string("Program ") + id},
                                        {"section", "senior"},
                                        {"type", "s"},
                                        {"resultAnnounced", std::string(id) == "n" ? "0" : "1"}}));
    programs.putAll(std::move(refill));
    settle();
    EXPECT_EQ(latest(), (Ids{"z", "q", "k"}));
    EXPECT_EQ(announcementOrder(&log, programs), (Ids{"m", "k", "q", "z"}));
}

TEST_F(Announcements, AnotherProcessReadsTheOrderTheRecorderWillWrite) {
    announce("a", true);
    announce("b", true);
    // Nothing logged yet (no recorder, or a log box from no run at all): box order.
    EXPECT_EQ(announcementOrder(nullptr, programs), (Ids{"a", "b"}));
    EXPECT_TRUE(recordAnnouncements(log, programs));
    EXPECT_FALSE(recordAnnouncements(log, programs)) << "nothing new, nothing written";

    // The program box changed and the application has not written the log yet.
    announce("a", false);
    announce("c", true);
    EXPECT_EQ(announcementOrder(&log, programs), (Ids{"b", "c"}));
    const AnnouncementChanges changes = announcementChanges(loggedAnnouncements(log), programs);
    EXPECT_EQ(changes.added, (Ids{"c"}));
    EXPECT_EQ(changes.withdrawn, (Ids{"a"}));
    // Once written, the log says the same; "a" announced again comes last.
    EXPECT_TRUE(recordAnnouncements(log, programs));
    EXPECT_EQ(loggedAnnouncements(log), (Ids{"b", "c"}));
    announce("a", true);
    EXPECT_EQ(announcementOrder(&log, programs), (Ids{"b", "c", "a"}));
}

}  // namespace
