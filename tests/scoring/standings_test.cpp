// Team standings, a team's view and the champions over small boxes.

#include "functions/scoring/standings.h"

#include <limits>

#include "fixture_boxes.h"
#include "functions/scoring/ranked_index.h"
#include "numbered.h"

namespace {

// The value that overlong points and sums beyond 64 bits stop at.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
using Totals = std::array<std::int64_t, 6>;  // minor, premier, subjunior, junior, senior, all

class Scoring : public FixtureBoxes {
protected:
    // The 100 points under rank 0 are there to show at once if an unranked participation were
    // scored. "2-c-ind" has its value emptied, and "2-b-ind" is too long for 64 bits.
    void SetUp() override {
        points({{"1-aplus-ind", "5"},
                {"1-aplus-grp", "7"},
                {"0-aplus-ind", "100"},
                {"0-aplus-grp", "100"},
                {"3-nograde-ind", "2"},
                {"2-c-ind", ""},
                {"2-b-ind", "99999999999999999999"}});
        team("C1", "Blue");
    }
    // Reads the box at each call, so points a test adds after SetUp are included.
    PointTable table() const { return PointTable::read(rankPoint); }
};

// One program and its participations of team C1 and student s1 per case: what the standings,
// the team's view and the champions of the program's section make of them.
TEST_F(Scoring, EachParticipationCountsWhereItsProgramAllows) {
    struct Case {
        const char* what;
        const char* section;
        const char* type;
        const char* announced;
        const char* rank;
        const char* grade;
        int copies;  // participation records of the same result
        Totals standings;
        std::int64_t view;                     // the program section's tile and the heading
        // No value means that s1 has no row at all; 0 means a row without points.
        std::optional<std::int64_t> champion;  // s1's row, under the program's section only
    };
    // Standings and the team's view need an announced result, while champions also count
    // unannounced ones but no group programs. In the saturating case each of the two records is
    // already worth kMax, and their sum has to stay there instead of overflowing.
    const Case cases[] = {
        {"individual", "junior", "s", "1", "1", "aplus", 1, {0, 0, 0, 5, 0, 5}, 5, 5},
        {"group", "junior", "g", "1", "1", "aplus", 1, {0, 0, 0, 7, 0, 7}, 7, std::nullopt},
        {"each record counts",
         "minor",
         "g",
         "1",
         "1",
         "aplus",
         2,
         {14, 0, 0, 0, 0, 14},
         14,
         std::nullopt},
        {"empty type", "junior", "", "1", "1", "aplus", 1, {0, 0, 0, 7, 0, 7}, 7, std::nullopt},
        {"unannounced", "senior", "s", "0", "1", "aplus", 1, {}, 0, 5},
        {"zz", "zz", "s", "1", "1", "aplus", 1, {}, 0, std::nullopt},
        {"other section", "arts", "s", "1", "1", "aplus", 1, {0, 0, 0, 0, 0, 5}, 0, std::nullopt},
        {"no rank", "junior", "s", "1", "0", "aplus", 1, {}, 0, std::nullopt},
        {"no rank, group", "junior", "g", "1", "0", "aplus", 1, {}, 0, std::nullopt},
        {"nograde", "premier", "s", "1", "3", "nograde", 1, {0, 2, 0, 0, 0, 2}, 2, 2},
        {"unconfigured", "junior", "s", "1", "3", "a", 1, {}, 0, 0},
        {"emptied value", "junior", "s", "1", "2", "c", 1, {}, 0, 0},
        {"overlong, saturating",
         "subjunior",
         "s",
         "1",
         "2",
         "b",
         2,
         {0, 0, kMax, 0, 0, kMax},
         kMax,
         kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both boxes are emptied for each case; otherwise the second record of a two-copy case
        // would still count in the next one.
        programs.clear();
        participations.clear();
        program("p1", c.section, c.type, c.announced);
        // Each copy gets its own key, so the records stand side by side instead of overwriting
        // each other.
        for (int i = 0; i < c.copies; ++i)
            entry(numbered("e", i), "p1", "s1", "C1", c.rank, c.grade);

        // The filter only chooses the column to order by; the points of all six columns are filled
        // in either way.
        const Standings standings =
            computeStandings(teams, participations, programs, table(), QStringLiteral("all"));
        ASSERT_EQ(standings.size(), 1u);
        EXPECT_EQ(standings[0].points, c.standings);

        const TeamSums sums = teamViewSums(QStringLiteral("C1"), participations, programs, table());
        EXPECT_EQ(sums.total, c.view);
        // The five tiles are the standings' section columns; "all" has no tile.
        for (std::size_t i = 0; i < sums.sections.size(); ++i)
            EXPECT_EQ(sums.sections[i], c.standings[i]) << kSectionKeys[i];

        for (const char* section : kSectionKeys) {
            const auto rows = championRows(participations, programs, students, table(),
                                           QString::fromUtf8(section));
            // Checks that a value is present, not that it is nonzero, so the cases with 0 still
            // require a row. The string_view makes this a comparison of text rather than of
            // pointers.
            if (c.champion && std::string_view(section) == c.section) {
                ASSERT_EQ(rows.size(), 1u) << section;
                EXPECT_EQ(rows[0].id, "s1");
                EXPECT_EQ(rows[0].point, *c.champion);
            } else {
                EXPECT_TRUE(rows.empty()) << section;
            }
        }
    }
}

// A rank or grade that is missing or null forms no point key; an empty text does.
TEST_F(Scoring, OnlyTextRanksAndGradesFormAPointKey) {
    // The keys that an empty rank and an empty grade form: "" with "aplus" gives "-aplus-ind", and
    // "1" with "" gives "1--ind".
    points({{"-aplus-ind", "4"}, {"1--ind", "30"}});
    program("p1", "junior", "s", "1");
    // Takes Values rather than texts so that a null can be stored in either field.
    const auto put = [&](const char* key, boxstore::Value rank, boxstore::Value grade) {
        participations.put(key, record({{"programid", "p1"},
                                        {"studentid", "s1"},
                                        {"campusId", "C1"},
                                        {"rank", rank},
                                        {"grade", grade}}));
    };
    put("e1", "", "aplus");  // 4
    put("e2", nullptr, "aplus");
    put("e3", "1", "");  // 30
    put("e4", "1", nullptr);
    participations.put("e5",
                       record({{"programid", "p1"}, {"studentid", "s1"}, {"campusId", "C1"}}));

    const Standings standings =
        computeStandings(teams, participations, programs, table(), QStringLiteral("all"));
    ASSERT_EQ(standings.size(), 1u);
    // Only e1 and e3 count, 4 + 30 = 34. Were null read as empty text, e2 and e4 would add the
    // same again and make 68.
    EXPECT_EQ(standings[0].points, (Totals{0, 0, 0, 34, 0, 34}));
    const auto rows =
        championRows(participations, programs, students, table(), QStringLiteral("junior"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].point, 34);
}

// e1 names a program without a record, and e2 a campus without a team. Only e3 has both, and so
// only it reaches the standings.
TEST_F(Scoring, MissingProgramsAndUnknownTeamsCountNowhere) {
    team("C2", "Green");
    program("p1", "junior", "s", "1");
    entry("e1", "gone", "s1", "C1", "1", "aplus");
    entry("e2", "p1", "s9", "C9", "1", "aplus");
    entry("e3", "p1", "s2", "C2", "1", "aplus");

    const Standings standings =
        computeStandings(teams, participations, programs, table(), QStringLiteral("all"));
    ASSERT_EQ(standings.size(), 2u);
    // C2 comes first with 5 points, ahead of C1 with none.
    EXPECT_EQ(standings[0].team.campusId, "C2");
    EXPECT_EQ(standings[0].pointsFor(QStringLiteral("junior")), 5);
    // The points of e2 are not given to another team, and e1 brings C1 nothing.
    EXPECT_EQ(standings[1].points, Totals{});
    EXPECT_EQ(teamViewSums(QStringLiteral("C1"), participations, programs, table()).total, 0);

    const auto rows =
        championRows(participations, programs, students, table(), QStringLiteral("junior"));
    // Champions go by student, so s9 has a row although the team C9 is unknown.
    ASSERT_EQ(rows.size(), 2u);  // s2 and s9 (both "Unknown", so by id), not s1
    EXPECT_EQ(rows[0].id, "s2");
    EXPECT_EQ(rows[1].id, "s9");
}

// A program record that does not convert counts as a missing program, and is noted once.
TEST_F(Scoring, ProgramsThatDoNotConvertCountNowhere) {
    using boxstore::Value;
    // Builds a record that would count in full, plus one more field, so that this field alone
    // decides whether the record converts.
    const auto announced = [](const char* id, std::pair<const char*, Value> extra) {
        return record(
            {{"id", id}, {"section", "junior"}, {"type", "s"}, {"resultAnnounced", "1"}, extra});
    };
    // A null in rules is accepted, while the integer in the next record makes the whole record
    // unreadable.
    programs.put("ok", announced("ok", {"rules", nullptr}));
    programs.put("bad-rules", announced("bad-rules", {"rules", Value::integer(1)}));
    programs.put("bad-id",
                 record({{"id", Value::integer(2)}, {"section", "junior"}, {"type", "s"}}));
    programs.put("bad-map", Value("not a record"));
    // Each participation would be worth 5 for the same team and student, so a total of 5 rather
    // than 20 shows that only "ok" counted.
    for (const char* id : {"ok", "bad-rules", "bad-id", "bad-map"})
        entry(std::string("e-") + id, id, "s1", "C1", "1", "aplus");

    // Only this one computation is captured, so the text shows what a single pass over the
    // programs notes.
    testing::internal::CaptureStdout();
    const Standings standings =
        computeStandings(teams, participations, programs, table(), QStringLiteral("all"));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(standings.size(), 1u);
    EXPECT_EQ(standings[0].points, (Totals{0, 0, 0, 5, 0, 5}));
    // The notes follow the key order of the box, not the order in which the records were put.
    EXPECT_EQ(out,
              "Skipped unreadable record in programBox under key \"bad-id\"\n"
              "Skipped unreadable record in programBox under key \"bad-map\"\n"
              "Skipped unreadable record in programBox under key \"bad-rules\"\n");
    const auto rows =
        championRows(participations, programs, students, table(), QStringLiteral("junior"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].point, 5);
}

// The group wins in minor bring C3 to 40 + 30 = 70 in total, ahead of C2 with 55, although C2
// leads in junior. The order therefore has to change with the column.
TEST_F(Scoring, StandingsOrderedByTheSelectedColumnWithTiesByName) {
    // Teams C1 Blue, C2 Green, C3 Red, C4 White. Junior: C2 55, C3 40; total: C3 is ahead.
    team("C2", "Green");
    team("C3", "Red");
    team("C4", "White");
    points({{"1-a-ind", "55"}, {"2-a-ind", "40"}, {"1-a-grp", "30"}});
    program("j1", "junior", "s", "1");
    program("m1", "minor", "g", "1");
    program("m2", "minor", "g", "1");
    entry("e1", "j1", "s1", "C2", "1", "a");
    entry("e2", "j1", "s2", "C3", "2", "a");
    entry("e3", "m1", "s3", "C3", "1", "a");
    entry("e4", "m2", "s4", "C1", "1", "a");

    // Orders by the given column and prints that same column, so the numbers shown are the ones
    // the order rests on.
    auto order = [&](const char* filter) {
        QStringList out;
        for (const StandingsEntry& e :
             computeStandings(teams, participations, programs, table(), QString::fromUtf8(filter)))
            out << e.team.campusId + QLatin1Char('=') +
                       QString::number(e.pointsFor(QString::fromUtf8(filter)));
        return out;
    };
    // C1 and C4 tie at 0 and stand by name, Blue before White.
    EXPECT_EQ(order("junior"), (QStringList{"C2=55", "C3=40", "C1=0", "C4=0"}));
    EXPECT_EQ(order("all"), (QStringList{"C3=70", "C2=55", "C1=30", "C4=0"}));
    // C1 and C3 tie at 30 and C2 and C4 at 0; each pair stands by name.
    EXPECT_EQ(order("minor"), (QStringList{"C1=30", "C3=30", "C2=0", "C4=0"}));
    // Nobody has points here, so the order is by name alone.
    EXPECT_EQ(order("senior"), (QStringList{"C1=0", "C2=0", "C3=0", "C4=0"}));
}

// Equal totals stand by team name, naturally ("Team 2" before "Team 10", letter case aside), then
// by id the same way, whatever the box order; the ranked index orders them alike.
TEST_F(Scoring, EqualTotalsStandByNameNaturallyThenById) {
    team("C10", "Team 10");
    team("C11", "Team 2");
    team("C2", "team 2");
    team("C3", "Team 1");
    team("C9", "Team 2");
    team("C12", "Team 10");
    program("j1", "junior", "s", "1");
    // Gives C12 the only points, so it leads although its name would put it near the end.
    entry("e1", "j1", "s1", "C12", "1", "aplus");
    const auto ids = [](const Standings& standings) {
        QStringList out;
        for (const StandingsEntry& e : standings) out << e.team.campusId;
        return out;
    };
    // C12 leads with 5 points and the rest tie at 0. By name come Blue, Team 1, the three called
    // Team 2 and then Team 10. Those three differ only in letter case and stand by id, 2 before 9
    // before 11, where plain text order would put C11 first.
    const QStringList expected{"C12", "C1", "C3", "C2", "C9", "C11", "C10"};
    EXPECT_EQ(ids(computeStandings(teams, participations, programs, table(), "all")), expected);
    RankedIndex index(participations, programs, rankPoint);
    EXPECT_EQ(ids(index.standings(teams, "all")), expected);
    // A filter that is no column keeps the box order.
    EXPECT_EQ(ids(computeStandings(teams, participations, programs, table(), "bogus")),
              (QStringList{"C1", "C10", "C11", "C12", "C2", "C3", "C9"}));
}

// Equal points are ordered by name, then id, and share a place; the next place counts them all.
TEST_F(Scoring, ChampionsSumPerStudentHighestFirstTiesByNameSharingAPlace) {
    // In junior st2 gets 18 + 12 = 30, st3 gets 30 and st1 gets 12. Two students share place 1, so
    // st1 comes third and not second.
    points({{"1-a-ind", "12"}, {"2-a-ind", "30"}, {"3-a-ind", "18"}});
    // Not announced, yet its points count for the champions.
    program("j1", "junior", "s", "0");
    program("j2", "junior", "s", "1");
    program("s1", "senior", "s", "1");
    student("st1", "Asha");
    student("st2", "Binu");
    // st3 has no student record.
    entry("e1", "j1", "st1", "C1", "1", "a");
    entry("e2", "j1", "st3", "C1", "2", "a");
    entry("e3", "j1", "st2", "C1", "3", "a");
    entry("e4", "j2", "st2", "C1", "1", "a");
    // Worth 30, but in a senior program; added to the junior sum it would put st1 ahead with 42.
    entry("e5", "s1", "st1", "C1", "2", "a");

    QStringList junior;
    for (const ChampionRow& row :
         championRows(participations, programs, students, table(), QStringLiteral("junior")))
        junior << QString::number(row.place) + QLatin1Char(' ') + row.id + QLatin1Char(' ') +
                      row.name() + QLatin1Char(' ') + QString::number(row.point);
    EXPECT_EQ(junior, (QStringList{"1 st2 Binu 30", "1 st3 Unknown 30", "3 st1 Asha 12"}));

    const auto senior =
        championRows(participations, programs, students, table(), QStringLiteral("senior"));
    ASSERT_EQ(senior.size(), 1u);
    EXPECT_EQ(senior[0].name(), "Asha");
    // Has to hold before the student is dereferenced below.
    ASSERT_TRUE(senior[0].student.has_value());
    EXPECT_EQ(senior[0].student->team, "C1");
    // A section without any program gives no rows.
    EXPECT_TRUE(
        championRows(participations, programs, students, table(), QStringLiteral("minor")).empty());
}

}  // namespace
