// The results screen's computations: entered programs, the program order and the ranked
// participants of each program in rank order.

#include "functions/scoring/results.h"

#include "fixture_boxes.h"

namespace {

using Results = FixtureBoxes;

TEST_F(Results, EnteredProgramsCountsRankedParticipationsIncludingMissingPrograms) {
    program("p1", "junior", "s", "1");
    program("p2", "junior", "s", "1");  // only unranked participants: not entered
    program("p3", "junior", "s", "1");  // only participants without a rank: not entered
    entry("e1", "p1", "s1", "C1", "0", "a");
    entry("e2", "p1", "s2", "C1", "2", "a");
    entry("e3", "p1", "s3", "C1", "1", "a");
    entry("e4", "p2", "s1", "C1", "0", "nograde");
    entry("e5", "gone", "s1", "C1", "1", "a");  // no program record
    // Without a rank, or with null there, a participation records no result.
    participations.put("e6", record({{"programid", "p3"}}));
    participations.put("e7",
                       boxstore::Value::map({{"programid", "p3"}, {"rank", boxstore::Value()}}));

    EXPECT_EQ(enteredPrograms(participations),
              (QSet<QString>{QStringLiteral("p1"), QStringLiteral("gone")}));

    // The same set from the ranked participants, which a first drawing reads anyway.
    EXPECT_EQ(enteredPrograms(rankedByProgram(participations)), enteredPrograms(participations));
}

TEST_F(Results, RankedParticipantsInRankOrder) {
    // Box order (key order) is a1 < a2 < ... ; the ranks are given out of order on purpose.
    const std::pair<const char*, const char*> entries[] = {
        {"a1", "3"}, {"a2", "x"},  {"a3", "10"},
        {"a4", "1"}, {"a5", "0"},  {"a6", "2"},
        {"a7", ""},  {"a8", "02"}, {"a9", "99999999999999999999999"},
    };
    for (const auto& [key, rank] : entries) entry(key, "p1", key, "C1", rank, "a");
    entry("b1", "p2", "s1", "C1", "3", "b");
    entry("b2", "p2", "s2", "C1", "1", "c");

    const auto ranked = rankedByProgram(participations);
    auto ranksOf = [&](const char* program) {
        QStringList out;
        for (const RankedEntry& e : ranked.at(QString::fromUtf8(program)))
            out << e.participationId + QLatin1Char(':') + e.rank;
        return out;
    };
    // Whole numbers ascending ("2" before "10"; "02" equals "2" and follows it in box order),
    // then ranks that are not whole numbers in box order; rank "0" is not listed.
    EXPECT_EQ(ranksOf("p1"), (QStringList{"a4:1", "a6:2", "a8:02", "a1:3", "a3:10",
                                          "a9:99999999999999999999999", "a2:x", "a7:"}));
    ASSERT_EQ(ranked.at(QStringLiteral("p2")).size(), 2u);
    const RankedEntry& first = ranked.at(QStringLiteral("p2")).front();
    EXPECT_EQ(first.studentId, "s2");
    EXPECT_EQ(first.grade, "c");
}

TEST(OrderResults, AnnouncedFirstThenDeclaredElseBoxOrder) {
    struct Case {
        const char* id;
        const char* declared;
        const char* announced;
    };
    const Case programs[] = {
        {"1", "0", "0"}, {"2", "1", "0"}, {"3", "0", "1"},
        {"4", "1", "1"}, {"5", "0", "0"}, {"6", "1", "1"},
    };
    std::vector<ProgramObj> list;
    for (const Case& c : programs)
        list.emplace_back(record(
            {{"id", c.id}, {"resultDeclared", c.declared}, {"resultAnnounced", c.announced}}));
    QStringList ids;
    for (const ProgramObj& p : orderResults(list)) ids << p.id;
    EXPECT_EQ(ids, (QStringList{"4", "6", "3", "2", "1", "5"}));
}

TEST_F(Results, RecordsThatDoNotConvertAreSkippedAndNoted) {
    entry("e1", "p1", "s1", "C1", "1", "a");
    participations.put("e2", boxstore::Value("not a record"));
    participations.put("e3", record({{"programid", boxstore::Value::integer(7)}, {"rank", "1"}}));
    participations.put("e4", record({{"programid", "p4"}, {"rank", "1"}, {"grade", nullptr}}));
    // Unranked records are left out before anything else is read from them.
    participations.put("e5", record({{"programid", boxstore::Value::integer(5)}, {"rank", "0"}}));
    // A repeated field counts by its first entry, as the record classes read it.
    participations.put(
        "e6",
        record({{"programid", "p6"}, {"programid", boxstore::Value::integer(6)}, {"rank", "1"}}));

    testing::internal::CaptureStdout();
    const QSet<QString> entered = enteredPrograms(participations);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(entered,
              (QSet<QString>{QStringLiteral("p1"), QStringLiteral("p4"), QStringLiteral("p6")}));
    EXPECT_EQ(out,
              "Skipped unreadable record in programListBox under key \"e2\"\n"
              "Skipped unreadable record in programListBox under key \"e3\"\n");
}

}  // namespace
