// Grade labels, point lookups, the numeric value of stored point texts and the kind of program
// each consumer scores.

#include "functions/scoring/points.h"

#include <limits>

#include "fixture_boxes.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The match is exact: upper case, a leading space and even the label's own spelling "a+" all fall
// through to "No Grade".
TEST(GetGrade, LabelsStoredValuesAndNoGradeForAnythingElse) {
    const std::pair<const char*, const char*> cases[] = {
        {"aplus", "A+"},  {"a", "A"},         {"bplus", "B+"},         {"b", "B"},
        {"cplus", "C+"},  {"c", "C"},         {"nograde", "No Grade"}, {"APLUS", "No Grade"},
        {"", "No Grade"}, {"a+", "No Grade"}, {" a", "No Grade"},
    };
    for (const auto& [value, label] : cases)
        EXPECT_EQ(getGrade(QString::fromUtf8(value)), QString::fromUtf8(label)) << value;
}

TEST(PointValue, EmptyIsZeroOverlongIsLargestAndSumsSaturate) {
    // Length alone does not decide overflow: thirty characters with leading zeros are still 12.
    // The largest 64-bit value and the one above it give the same result. A character that is not
    // a digit makes the whole text 0, even after digits that already overflowed, so a reader may
    // not stop as soon as it reaches the limit.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 0},
        {"0", 0},
        {"05", 5},
        {"120", 120},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"000000000000000000000000000012", 12},
        {"123456789012345678901234567890", kMax},
        {"12a", 0},
        {"-3", 0},
        {" 4", 0},
        {"123456789012345678901234567890x", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(pointValue(text), value) << text;

    EXPECT_EQ(addPoints(2, 3), 5);
    // This sum reaches the limit exactly; the next is the first that would overflow and must stay
    // at the limit instead of wrapping to a negative number.
    EXPECT_EQ(addPoints(kMax - 1, 1), kMax);
    EXPECT_EQ(addPoints(kMax - 1, 2), kMax);
    EXPECT_EQ(addPoints(kMax, kMax), kMax);
}

TEST(GroupColumnFor, EachConsumerChoosesItsColumnByType) {
    using C = PointConsumer;
    // False selects the individual column, true the group column, and no value means that the
    // consumer does not score the program at all.
    const std::optional<bool> ind = false, grp = true, none = std::nullopt;
    struct Case {
        const char* type;
        std::optional<bool> standings, champions, document;
    };
    // Only the exact texts "s" and "g" are recognised. For anything else, including "S" and the
    // empty text, the consumers part ways: standings take the group column, champions skip the
    // program and the document takes the individual column.
    const Case cases[] = {
        {"s", ind, ind, ind},  {"g", grp, none, grp}, {"", grp, none, ind},
        {"S", grp, none, ind}, {"x", grp, none, ind},
    };
    for (const Case& c : cases) {
        const QString type = QString::fromUtf8(c.type);
        EXPECT_EQ(groupColumnFor(C::Standings, type), c.standings) << c.type;
        EXPECT_EQ(groupColumnFor(C::Champions, type), c.champions) << c.type;
        EXPECT_EQ(groupColumnFor(C::ResultDocument, type), c.document) << c.type;
    }
}

TEST(ParticipationPoints, OneLookupUnderTheParticipationsOwnKey) {
    // Each key joins rank, grade and column, so rank "1" with grade "aplus" finds 5 for type "s"
    // and 7 for type "g" in the standings. The different numbers show which column was read.
    PointTable table;
    table.set("1-aplus-ind", "5");
    table.set("1-aplus-grp", "7");
    table.set("3-nograde-ind", "2");
    table.set("2-nograde-grp", "4");
    // Stored on purpose with a large value: without these entries, rank 0 would score nothing
    // merely because its key is absent.
    table.set("0-a-ind", "50");
    table.set("0-a-grp", "50");
    table.set("2-c-ind", "");
    table.set("2-b-ind", "99999999999999999999");

    using C = PointConsumer;
    struct Case {
        const char* rank;
        const char* grade;
        const char* type;
        std::int64_t standings, champions;
    };
    const Case cases[] = {
        {"1", "aplus", "s", 5, 5},
        {"1", "aplus", "g", 7, 0},  // group programs never count for champions
        {"1", "aplus", "", 7, 0},   // an empty type is a group program
        {"3", "nograde", "s", 2, 2},
        {"2", "nograde", "g", 4, 0},
        {"0", "a", "s", 0, 0},  // "No Rank" scores nothing despite a stored 0- value
        {"0", "a", "g", 0, 0},
        {"2", "c", "s", 0, 0},        // an emptied field
        {"2", "b", "s", kMax, kMax},  // too long for 64 bits
        {"3", "a", "s", 0, 0},        // never configured
        {"aplus", "1", "s", 0, 0},    // the rank comes first in the key
    };
    // Both consumers get the same record, so a difference between their results comes from the
    // program type alone.
    for (const Case& c : cases) {
        const boxstore::Value p = record({{"rank", c.rank}, {"grade", c.grade}});
        const QString type = QString::fromUtf8(c.type);
        EXPECT_EQ(participationPoints(table, C::Standings, p, type), c.standings)
            << c.rank << "-" << c.grade << " " << c.type;
        EXPECT_EQ(participationPoints(table, C::Champions, p, type), c.champions)
            << c.rank << "-" << c.grade << " " << c.type;
    }
    // A grade that is not a text forms no key.
    EXPECT_EQ(participationPoints(table, C::Standings,
                                  record({{"rank", "1"}, {"grade", boxstore::Value::integer(1)}}),
                                  QStringLiteral("s")),
              0);
}

using GetPoint = FixtureBoxes;

// Unlike participationPoints(), this lookup returns text: "05" keeps its zero and an emptied field
// stays empty, while a key that was never stored gives "0".
TEST_F(GetPoint, ReturnsTheStoredTextUnchangedOrZero) {
    points({{"2-c-grp", "05"}, {"2-c-ind", ""}});
    // A stored integer comes back as its digits, "6", whereas the boolean below counts as no point
    // text and gives "0".
    rankPoint.put("3-a-ind", boxstore::Value::integer(6));  // only a hand-edited box holds one
    rankPoint.put("3-b-ind", boxstore::Value::boolean(true));
    // Read after the last put, so that the table holds every entry the cases ask for.
    const PointTable table = PointTable::read(rankPoint);

    struct Case {
        const char* rank;
        const char* grade;
        bool group;
        const char* text;
    };
    // The last case swaps rank and grade of the stored "2-c-grp"; it must miss, which fixes the
    // order of the key's parts.
    const Case cases[] = {
        {"1", "aplus", false, "0"}, {"2", "c", true, "05"}, {"2", "c", false, ""},
        {"3", "a", false, "6"},     {"3", "b", false, "0"}, {"c", "2", true, "0"},
    };
    for (const Case& c : cases) {
        const QString rank = QString::fromUtf8(c.rank), grade = QString::fromUtf8(c.grade);
        EXPECT_EQ(getPoint(table, rank, grade, c.group), c.text) << c.rank << c.grade;
        // The overload that looks in the box itself must agree with the one that uses the table,
        // for missing and odd values too.
        EXPECT_EQ(getPoint(rank, grade, c.group, &rankPoint), c.text) << c.rank << c.grade;
    }
}

}  // namespace
