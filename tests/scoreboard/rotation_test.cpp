// The rotation through sections and pages, driven by a fake clock (the times handed to it).

#include "functions/scoreboard/rotation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// GoogleTest finds this by argument-dependent lookup when a comparison of Shown values fails, so
// it stands outside the unnamed namespace, where that lookup would miss it. Pages print as stored,
// from 0: "page 0 of 2" is the first.
void PrintTo(const BoardRotation::Shown& s, std::ostream* os) {
    *os << s.section.toStdString() << " page " << s.page << " of " << s.pages;
}

namespace {

using Shown = BoardRotation::Shown;

// Gives every key the same number of pages, in the order of the keys, which is the order of the
// rotation.
std::vector<BoardRotation::Section> sections(std::initializer_list<const char*> keys, int pages) {
    std::vector<BoardRotation::Section> out;
    for (const char* key : keys) out.push_back({key, pages});
    return out;
}

// Each expected turn lists first page, number of pages and length in milliseconds. Seven pages at
// 15 s: three fit at five seconds each, so three turns are needed, and they are filled 3, 2, 2
// instead of 3, 3, 1. Likewise 30 pages at 60 s need three turns of at most twelve and get ten
// each. No pages at all still yield one turn with one page.
TEST(SectionTurns, PagesShareTheTurnAndNoneIsShownUnderFiveSeconds) {
    struct Case {
        int rotateSeconds;
        int pages;
        std::vector<SectionTurn> turns;
    };
    const Case cases[] = {
        {15, 1, {{0, 1, 15000}}},
        {15, 3, {{0, 3, 15000}}},
        {15, 5, {{0, 3, 15000}, {3, 2, 15000}}},
        {15, 7, {{0, 3, 15000}, {3, 2, 15000}, {5, 2, 15000}}},
        {10, 2, {{0, 2, 10000}}},
        {3, 2, {{0, 1, 5000}, {1, 1, 5000}}},  // under five seconds counts as five
        {60, 30, {{0, 10, 60000}, {10, 10, 60000}, {20, 10, 60000}}},
        {0, 2, {{0, 1, 15000}, {1, 1, 15000}}},  // a still board turns its pages every 15 s
        {15, 0, {{0, 1, 15000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotateSeconds << " s, " << c.pages << " pages");
        const std::vector<SectionTurn> turns = sectionTurns(c.rotateSeconds, c.pages);
        ASSERT_EQ(turns.size(), c.turns.size());
        for (std::size_t i = 0; i < turns.size(); ++i) {
            EXPECT_EQ(turns[i].firstPage, c.turns[i].firstPage);
            EXPECT_EQ(turns[i].pageCount, c.turns[i].pageCount);
            EXPECT_EQ(turns[i].turnMs, c.turns[i].turnMs);
            // Adding up the single page times catches a remainder lost or counted twice when the
            // turn does not divide evenly.
            std::int64_t sum = 0;
            for (int page = 0; page < turns[i].pageCount; ++page) {
                EXPECT_GE(turns[i].pageMs(page), kMinPageSeconds * 1000);
                sum += turns[i].pageMs(page);
            }
            EXPECT_EQ(sum, turns[i].turnMs) << "the pages share the turn exactly";
        }
    }
    // 10000 ms do not divide by three: three truncated thirds make only 9999, so one page has to
    // take the remainder. The turn is built by hand because sectionTurns puts at most two pages
    // into ten seconds.
    EXPECT_EQ((SectionTurn{0, 3, 10000}.pageMs(0) + SectionTurn{0, 3, 10000}.pageMs(1) +
               SectionTurn{0, 3, 10000}.pageMs(2)),
              10000);
}

// The board run by a fake clock for several rounds: what it shows and for how long.
TEST(BoardRotation, EverySectionComesBackInTimeAndShowsEveryPage) {
    struct Case {
        int sections;
        int pages;
        int rotateSeconds;
    };
    // The cases mix sections with fewer pages than a turn holds, sections that need several turns,
    // a lone section, and rotation times under five seconds.
    const Case cases[] = {{6, 5, 15}, {6, 1, 15}, {1, 5, 15}, {3, 2, 10}, {6, 12, 15},
                          {2, 7, 20}, {6, 5, 3},  {4, 3, 60}, {6, 5, 1},  {2, 6, 5}};
    const char* keys[] = {"all", "minor", "premier", "subjunior", "junior", "senior"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sections << " sections of " << c.pages << " pages, "
                                        << c.rotateSeconds << " s");
        std::vector<BoardRotation::Section> list;
        for (int i = 0; i < c.sections; ++i) list.push_back({keys[i], c.pages});
        BoardRotation rotation(c.rotateSeconds, 0);
        rotation.setSections(list, 0);

        // Times under the minimum count as five seconds, so 1 and 3 both give a turn of 5000 ms.
        const std::int64_t turn = std::int64_t(std::max(c.rotateSeconds, kMinPageSeconds)) * 1000;
        // With six sections at 15 s, a section is normally away for five turns, 75 s; the limit of
        // seven turns, 105 s, leaves some room.
        const std::int64_t comesBackWithin = turn * (c.sections + 1);
        std::map<QString, std::int64_t> leftAt;
        std::map<QString, std::set<int>> pagesSeen;
        std::int64_t now = 0;
        Shown shown = rotation.shown();
        std::int64_t since = 0;
        // The span grows with the number of pages because a section may show only some of them
        // each time round. Twelve pages at three a turn, for example, need four rounds.
        while (now < 4 * comesBackWithin * c.pages) {
            const auto next = rotation.nextChangeAt();
            if (!next) break;
            // The next change must lie ahead of the clock; otherwise this loop would never finish.
            ASSERT_GT(*next, now);
            now = *next;
            ASSERT_TRUE(rotation.advanceTo(now) || c.sections * c.pages == 1);
            const Shown after = rotation.shown();
            EXPECT_GE(now - since, kMinPageSeconds * 1000) << "each page at least five seconds";
            // Records the page being left, so a page counts as seen only after its full time has
            // passed.
            pagesSeen[shown.section].insert(shown.page);
            if (after.section != shown.section) {
                if (c.sections > 1) {
                    // The clock starts at 0 and nobody switches by hand, so sections can change
                    // only at whole multiples of the turn.
                    EXPECT_EQ(now % turn, 0) << "a section keeps its whole turn";
                }
                leftAt[shown.section] = now;
                // A section shown for the first time has no departure on record and is not
                // measured.
                if (const auto left = leftAt.find(after.section); left != leftAt.end()) {
                    EXPECT_LE(now - left->second, comesBackWithin) << after.section.toStdString();
                }
            }
            shown = after;
            since = now;
        }
        for (int i = 0; i < c.sections; ++i)
            EXPECT_EQ(int(pagesSeen[keys[i]].size()), c.pages) << keys[i] << ": every page shown";
    }
}

TEST(BoardRotation, WalksThePagesOfEachSectionThenTheNextSection) {
    // Starts at 1000, not 0, so that times counted from zero instead of from the start would be
    // noticed.
    std::int64_t now = 1000;
    BoardRotation rotation(10, now);
    rotation.setSections(sections({"all", "junior", "senior"}, 2), now);
    // Two pages share each section's ten seconds.
    const Shown expected[] = {{"all", 0, 2},    {"all", 1, 2},    {"junior", 0, 2},
                              {"junior", 1, 2}, {"senior", 0, 2}, {"senior", 1, 2},
                              {"all", 0, 2}};
    for (const Shown& shown : expected) {
        EXPECT_EQ(rotation.shown(), shown) << shown.section.toStdString() << shown.page;
        ASSERT_EQ(rotation.nextChangeAt(), now + 5000);
        // One millisecond early nothing may change; the call below, exactly on time, must report a
        // change.
        EXPECT_FALSE(rotation.advanceTo(now + 4999)) << "not before the page's time ends";
        now += 5000;
        EXPECT_TRUE(rotation.advanceTo(now));
    }
    // A late timer catches up by as many pages as have passed.
    ASSERT_EQ(rotation.shown(), (Shown{"all", 1, 2}));
    // The page "all" 1 began at now. By 12.5 s it has ended (5 s) and "junior" 0 as well (10 s),
    // which leaves "junior" 1 until 15 s. The next change is reckoned from the planned times, not
    // from the late call.
    rotation.advanceTo(now + 12500);
    EXPECT_EQ(rotation.shown(), (Shown{"junior", 1, 2}));
    EXPECT_EQ(rotation.nextChangeAt(), now + 15000);
}

TEST(BoardRotation, ASectionWithMorePagesThanATurnCarriesOnAtItsNextTurn) {
    BoardRotation rotation(15, 0);
    rotation.setSections(sections({"all", "junior"}, 5), 0);
    // 5 pages at 15 s: 3 in the first turn (5 s each), 2 in the next (7.5 s each).
    const std::pair<std::int64_t, Shown> expected[] = {
        {0, {"all", 0, 5}},        {5000, {"all", 1, 5}},  {10000, {"all", 2, 5}},
        {15000, {"junior", 0, 5}}, {30000, {"all", 3, 5}}, {37500, {"all", 4, 5}},
        {45000, {"junior", 3, 5}}, {60000, {"all", 0, 5}}, {75000, {"junior", 0, 5}}};
    // Some steps pass several changes in one call: from 15000 to 30000 "junior" goes through its
    // pages 1 and 2 unseen here. Each section resumes at its own page 3, and both begin again at
    // page 0 after their second turn.
    for (const auto& [at, shown] : expected) {
        rotation.advanceTo(at);
        EXPECT_EQ(rotation.shown(), shown) << at;
    }
}

TEST(BoardRotation, ZeroSecondsStaysOnTotalAndStillTurnsItsPages) {
    std::int64_t now = 0;
    BoardRotation rotation(0, now);
    rotation.setSections(sections({"all", "junior"}, 1), now);
    EXPECT_EQ(rotation.nextChangeAt(), std::nullopt) << "one page: nothing ever moves";
    // Moves the clock on by an hour and keeps the new time for the calls below.
    EXPECT_FALSE(rotation.advanceTo(now += 3600 * 1000));
    EXPECT_EQ(rotation.shown(), (Shown{"all", 0, 1}));

    rotation.setSections(sections({"all", "junior"}, 3), now);
    EXPECT_EQ(rotation.nextChangeAt(), now + BoardRotation::kStillPageSeconds * 1000)
        << "a board that stood still starts its first slot now, not in the past";
    // The pages wrap from 2 to 0 without ever moving on to "junior", though it is in the list.
    for (int page : {1, 2, 0, 1}) {
        ASSERT_TRUE(rotation.nextChangeAt().has_value());
        rotation.advanceTo(*rotation.nextChangeAt());
        EXPECT_EQ(rotation.shown(), (Shown{"all", page, 3}));
    }
}

TEST(BoardRotation, LeftAndRightSwitchAtOnceAndStartAFreshTurn) {
    BoardRotation rotation(15, 0);
    rotation.setSections(sections({"all", "minor", "senior"}, 2), 0);
    rotation.advanceTo(7500);
    ASSERT_EQ(rotation.shown(), (Shown{"all", 1, 2}));
    rotation.nextSection(10000);
    EXPECT_EQ(rotation.shown(), (Shown{"minor", 0, 2}));
    // The fresh turn starts at the key press: 10000 plus half of 15 s is 17500, whatever was left
    // of the old turn.
    EXPECT_EQ(rotation.nextChangeAt(), 17500);
    rotation.previousSection(21000);
    rotation.previousSection(22000);
    EXPECT_EQ(rotation.shown(), (Shown{"senior", 0, 2})) << "wraps round";
    rotation.nextSection(23000);
    // "all" was left on its second page, yet returns on its first.
    EXPECT_EQ(rotation.shown(), (Shown{"all", 0, 2}));
}

TEST(BoardRotation, ChangedSectionsNeverMakeTheBoardJump) {
    BoardRotation rotation(15, 0);
    rotation.setSections(sections({"all", "minor", "junior", "senior"}, 3), 0);
    rotation.advanceTo(25000);  // all 0, 1, 2, minor 0, 1, 2 (5 s each) -> minor page 2
    ASSERT_EQ(rotation.shown(), (Shown{"minor", 2, 3}));
    ASSERT_EQ(rotation.nextChangeAt(), 30000);

    // New data: a section joins, pages stay. Same page, same time.
    rotation.setSections(sections({"all", "minor", "subjunior", "junior", "senior"}, 3), 27000);
    EXPECT_EQ(rotation.shown(), (Shown{"minor", 2, 3}));
    EXPECT_EQ(rotation.nextChangeAt(), 30000);
    // Fewer teams: the page shown is the last there is, its time (now 7.5 s) from its start.
    rotation.setSections(sections({"all", "minor", "subjunior", "junior", "senior"}, 2), 27000);
    EXPECT_EQ(rotation.shown(), (Shown{"minor", 1, 2}));
    // The page began at 25000, and two pages share 15 s, so it ends at 25000 + 7500. Counting from
    // 27000 would lengthen it with every update of the data.
    EXPECT_EQ(rotation.nextChangeAt(), 32500);
    // The section shown leaves the rotation: the one after it takes its place.
    rotation.setSections(sections({"all", "junior", "senior"}, 2), 27000);
    // "minor" and "subjunior" both go, so "junior" is the next one still there. It opens on its
    // first page but keeps the running slot, which still ends at 32500.
    EXPECT_EQ(rotation.shown(), (Shown{"junior", 0, 2}));
    EXPECT_EQ(rotation.nextChangeAt(), 32500);
    // "minor" now stands at index 1, where "junior" was, yet the board must go to "all": the
    // position in the list does not decide.
    rotation.setSections(sections({"all", "minor"}, 2), 27000);
    EXPECT_EQ(rotation.shown(), (Shown{"all", 0, 2})) << "nothing after it: the first section";
}

}  // namespace
