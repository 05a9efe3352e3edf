// The rotation through sections and pages, driven by a fake clock (the times handed to it).

#include "functions/scoreboard/rotation.h"

#include <gtest/gtest.h>

// Lets GoogleTest print a readable value when a comparison fails. It stands outside the unnamed
// namespace because argument-dependent lookup searches the namespace of BoardRotation. The page
// printed counts from 0.
void PrintTo(const BoardRotation::Shown& s, std::ostream* os) {
    *os << s.section.toStdString() << " page " << s.page << " of " << s.pages;
}

namespace {

using Shown = BoardRotation::Shown;

// Gives every section the same number of pages, which keeps the expected walks easy to count.
std::vector<BoardRotation::Section> sections(std::initializer_list<const char*> keys, int pages) {
    std::vector<BoardRotation::Section> out;
    for (const char* key : keys) out.push_back({key, pages});
    return out;
}

TEST(BoardRotation, WalksThePagesOfEachSectionThenTheNextSection) {
    std::int64_t now = 1000;
    // The slot length is in seconds and the clock in milliseconds, so 10 here means 10000 in the
    // checks below.
    BoardRotation rotation(10, now);
    rotation.setSections(sections({"all", "junior", "senior"}, 2), now);
    // Three sections of two pages make six slots; the seventh entry shows the return to the start.
    const Shown expected[] = {{"all", 0, 2},    {"all", 1, 2},    {"junior", 0, 2},
                              {"junior", 1, 2}, {"senior", 0, 2}, {"senior", 1, 2},
                              {"all", 0, 2}};
    for (const Shown& shown : expected) {
        EXPECT_EQ(rotation.shown(), shown) << shown.section.toStdString() << shown.page;
        ASSERT_EQ(rotation.nextChangeAt(), now + 10000);
        // A refused advance must also leave the state alone, since the next call expects exactly
        // one step at the slot's end.
        EXPECT_FALSE(rotation.advanceTo(now + 9999)) << "not before the slot ends";
        now += 10000;
        EXPECT_TRUE(rotation.advanceTo(now));
    }
    // A late timer catches up by as many slots as have passed.
    ASSERT_EQ(rotation.shown(), (Shown{"all", 1, 2}));
    // The clock stands at 71000 and the slot ends at 81000. At 96000 the ends at 81000 and 91000
    // have passed, so two steps lead to "junior" page 1, and the next change is due at 101000. The
    // slots keep their grid and do not restart from the late call.
    rotation.advanceTo(now + 25000);
    EXPECT_EQ(rotation.shown(), (Shown{"junior", 1, 2}));
    EXPECT_EQ(rotation.nextChangeAt(), now + 30000);
}

TEST(BoardRotation, ZeroSecondsStaysOnTotalAndStillTurnsItsPages) {
    std::int64_t now = 0;
    BoardRotation rotation(0, now);
    rotation.setSections(sections({"all", "junior"}, 1), now);
    EXPECT_EQ(rotation.nextChangeAt(), std::nullopt) << "one page: nothing ever moves";
    // The sum is kept in now, so the sections set below arrive an hour after the rotation was
    // built.
    EXPECT_FALSE(rotation.advanceTo(now += 3600 * 1000));
    EXPECT_EQ(rotation.shown(), (Shown{"all", 0, 1}));

    rotation.setSections(sections({"all", "junior"}, 3), now);
    EXPECT_EQ(rotation.nextChangeAt(), now + BoardRotation::kStillPageSeconds * 1000)
        << "a board that stood still starts its first slot now, not in the past";
    // Page 2 is followed by page 0 of "all"; "junior" never appears by itself.
    for (int page : {1, 2, 0, 1}) {
        ASSERT_TRUE(rotation.nextChangeAt().has_value());
        rotation.advanceTo(*rotation.nextChangeAt());
        EXPECT_EQ(rotation.shown(), (Shown{"all", page, 3}));
    }
}

TEST(BoardRotation, LeftAndRightSwitchAtOnceAndStartAFreshSlot) {
    BoardRotation rotation(15, 0);
    rotation.setSections(sections({"all", "minor", "senior"}, 2), 0);
    rotation.advanceTo(15000);
    ASSERT_EQ(rotation.shown(), (Shown{"all", 1, 2}));
    // This falls inside the slot from 15000 to 30000. The new slot lasts a full 15 seconds from
    // the key, to 35000, and the section opens on page 0 although page 1 was showing.
    rotation.nextSection(20000);
    EXPECT_EQ(rotation.shown(), (Shown{"minor", 0, 2}));
    EXPECT_EQ(rotation.nextChangeAt(), 35000);
    // The first step goes from "minor" to "all", the second wraps to "senior".
    rotation.previousSection(21000);
    rotation.previousSection(22000);
    EXPECT_EQ(rotation.shown(), (Shown{"senior", 0, 2})) << "wraps round";
    rotation.nextSection(23000);
    EXPECT_EQ(rotation.shown(), (Shown{"all", 0, 2}));
}

TEST(BoardRotation, ChangedSectionsNeverMakeTheBoardJump) {
    BoardRotation rotation(15, 0);
    rotation.setSections(sections({"all", "minor", "junior", "senior"}, 3), 0);
    rotation.advanceTo(5 * 15000);  // all 0, 1, 2, minor 0, 1, 2 -> minor page 2
    ASSERT_EQ(rotation.shown(), (Shown{"minor", 2, 3}));
    // The slot began at 75000, so this is 90000; the changes of sections below must not move it.
    const auto slotEnd = rotation.nextChangeAt();

    // New data: a section joins, pages stay. Same page, same slot.
    rotation.setSections(sections({"all", "minor", "subjunior", "junior", "senior"}, 3), 75000);
    EXPECT_EQ(rotation.shown(), (Shown{"minor", 2, 3}));
    EXPECT_EQ(rotation.nextChangeAt(), slotEnd);
    // Fewer teams: the page shown is the last there is.
    rotation.setSections(sections({"all", "minor", "subjunior", "junior", "senior"}, 2), 75000);
    EXPECT_EQ(rotation.shown(), (Shown{"minor", 1, 2}));
    // The section shown leaves the rotation: the one after it takes its place.
    rotation.setSections(sections({"all", "junior", "senior"}, 2), 75000);
    // "subjunior", which directly followed "minor", has gone as well, so the search goes on to
    // "junior" and opens its first page.
    EXPECT_EQ(rotation.shown(), (Shown{"junior", 0, 2}));
    EXPECT_EQ(rotation.nextChangeAt(), slotEnd);
    rotation.setSections(sections({"all", "minor"}, 2), 75000);
    EXPECT_EQ(rotation.shown(), (Shown{"all", 0, 2})) << "nothing after it: the first section";
}

}  // namespace
