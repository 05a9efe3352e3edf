// The board's rows against computeStandings for every section, and what the board reads of the
// latest results.

#include "functions/scoreboard/board.h"

#include <map>

#include "fixture_boxes.h"
#include "functions/scoreboard/announcement_log.h"
#include "numbered.h"

namespace {

class Board : public FixtureBoxes {
protected:
    // The board read from the boxes, checked against the board read through the ranked index
    // (as the window reads it): both must show the same.
    BoardData read(const boxstore::Box* log = nullptr) {
        BoardData fromBoxes =
            readBoard({teams, participations, programs, rankPoint, students, log});
        RankedIndex index(participations, programs, rankPoint);
        const BoardData fromIndex =
            readBoard({teams, participations, programs, rankPoint, students, log, &index});
        EXPECT_EQ(fromIndex.sections, fromBoxes.sections);
        EXPECT_EQ(fromIndex.latest, fromBoxes.latest);
        for (const QString& key : fromBoxes.sections)
            EXPECT_EQ(fromIndex.rowsFor(key), fromBoxes.rowsFor(key)) << key.toStdString();
        return fromBoxes;
    }
};

// A fest with ties in every column: twelve teams, results in every section, points chosen so
// that several teams meet on the same total, and one team beyond all results.
TEST_F(Board, RowsOfEverySectionAreTheStandingsOfThatSection) {
    points({{"1-aplus-ind", "10"}, {"2-a-ind", "6"}, {"3-b-ind", "3"}, {"1-aplus-grp", "10"}});
    const char* sections[] = {"minor", "premier", "subjunior", "junior", "senior", "arts", "zz"};
    for (int t = 0; t < 12; ++t) {
        const std::string id = numbered("T", 10 + t);
        teams.put(id, record({{"id", "1"}, {"campusId", id}, {"name", "Team " + id}}));
    }
    int key = 1000;
    for (int p = 0; p < 21; ++p) {
        const std::string id = numbered("P", p);
        program(id, sections[p % 7], p % 3 == 0 ? "g" : "s", p % 5 == 4 ? "0" : "1");
        const char* ranks[] = {"1", "2", "3"};
        const char* grades[] = {"aplus", "a", "b"};
        for (int r = 0; r < 3; ++r) {
            const std::string team = numbered("T", 10 + (p * 5 + r * 7) % 11);
            entry(std::to_string(key++), id.c_str(), "s1", team.c_str(), ranks[r], grades[r]);
        }
    }
    const BoardData data = read();
    const PointTable table = PointTable::read(rankPoint);
    int ties = 0;
    for (const char* column : kStandingKeys) {
        SCOPED_TRACE(column);
        const QString key = QString::fromLatin1(column);
        const Standings expected = computeStandings(teams, participations, programs, table, key);
        const std::vector<BoardRow> rows = data.rowsFor(key);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].campusId, expected[i].team.campusId) << i;
            EXPECT_EQ(rows[i].name, expected[i].team.name);
            EXPECT_EQ(rows[i].points, expected[i].pointsFor(key));
            // Places: one more than the number of teams ahead on points.
            int ahead = 0;
            for (const StandingsEntry& e : expected) ahead += e.pointsFor(key) > rows[i].points;
            EXPECT_EQ(rows[i].place, ahead + 1);
            EXPECT_EQ(rows[i].leader, rows[i].place == 1 && rows[i].points > 0);
            if (i > 0 && rows[i].place == rows[i - 1].place) ++ties;
        }
    }
    EXPECT_GT(ties, 3) << "the fixture must hold ties for the order of ties to be checked";
    // Every section with points is in the rotation, after "all"; "arts" and "zz" never are.
    std::vector<QString> withPoints{"all"};
    for (std::size_t c = 0; c < kSectionKeys.size(); ++c)
        for (const StandingsEntry& e : data.standings)
            if (e.points[c] > 0) {
                withPoints.push_back(QString::fromLatin1(kSectionKeys[c]));
                break;
            }
    EXPECT_EQ(data.sections, withPoints);
}

TEST_F(Board, RowsAreReadOutInReadingOrder) {
    EXPECT_EQ(boardRowName({"C1", "Team North", 120, 1, true}), "1, Team North, 120 points");
    EXPECT_EQ(boardRowName({"C2", "South", 1, 3, false}), "3, South, 1 point");
    EXPECT_EQ(boardSectionTitle("all"), "Total");
    EXPECT_EQ(boardSectionTitle("subjunior"), "Sub Junior");
}

TEST_F(Board, AnEmptyFestRotatesOnTotalAlone) {
    team("C1", "Blue");
    const BoardData data = read();
    EXPECT_EQ(data.sections, std::vector<QString>{"all"});
    ASSERT_EQ(data.rowsFor("all").size(), 1u);
    EXPECT_FALSE(data.rowsFor("all")[0].leader) << "nobody leads with 0 points";
    EXPECT_TRUE(data.latest.empty());
}

// A latest result: name, section label, the first three ranked participations in rank order with
// the student's name and the team of the participation.
TEST_F(Board, ALatestResultShowsItsFirstThreePlaces) {
    team("C1", "Blue");
    team("C2", "Green");
    student("s1", "Anu");
    student("s2", "Bala");
    student("s3", "Chitra");
    student("s4", "Devi");
    program("p1", "subjunior", "s", "1");
    programs.put("p2", record({{"id", "p2"},
                               {"name", "Quiz"},
                               {"section", "zz"},
                               {"type", "s"},
                               {"resultAnnounced", "1"}}));
    entry("a", "p1", "s4", "C2", "3", "b");
    entry("b", "p1", "s3", "C1", "2", "a");
    entry("c", "p1", "s2", "C9", "10", "a");
    entry("d", "p1", "s1", "C2", "1", "aplus");
    entry("e", "p1", "s2", "C1", "0", "a");

    const BoardData data = read();
    ASSERT_EQ(data.latest.size(), 2u);
    // Box order p1, p2: p2 joined last, so it is the most recent.
    EXPECT_EQ(data.latest[0].programId, "p2");
    EXPECT_EQ(data.latest[0].section, "Zz");
    EXPECT_TRUE(data.latest[0].places.empty());
    const BoardResult& p1 = data.latest[1];
    EXPECT_EQ(p1.name, "Program p1");
    EXPECT_EQ(p1.section, "Sub Junior");
    EXPECT_EQ(p1.places,
              (std::vector<BoardPlace>{
                  {"1", "Anu", "Green"}, {"2", "Chitra", "Blue"}, {"3", "Devi", "Green"}}));
    EXPECT_EQ(boardResultName(p1),
              "Program p1, Sub Junior: 1, Anu, Green; 2, Chitra, Blue; 3, Devi, Green");
}

// Every winner of places 1 to 3 is on the board, however many share a place: two firsts and a
// third are three places; a fourth place is not one of them.
TEST_F(Board, ALatestResultShowsEveryWinnerOfThePlacesOneToThree) {
    team("C1", "Blue");
    for (const char* s : {"s1", "s2", "s3", "s4", "s5"})
        student(s, (QStringLiteral("Name ") + QLatin1String(s)).toUtf8().constData());
    program("p1", "junior", "s", "1");
    entry("a", "p1", "s1", "C1", "1", "a");
    entry("b", "p1", "s2", "C1", "1", "a");
    entry("c", "p1", "s3", "C1", "3", "a");
    entry("d", "p1", "s4", "C1", "4", "a");
    entry("e", "p1", "s5", "C1", "x", "a");  // no place a number names
    const BoardData data = read();
    ASSERT_EQ(data.latest.size(), 1u);
    std::vector<QString> shown;
    for (const BoardPlace& place : data.latest[0].places)
        shown.push_back(place.rank + " " + place.student);
    EXPECT_EQ(shown, (std::vector<QString>{"1 Name s1", "1 Name s2", "3 Name s3"}));
}

// Programs of one name and section are told apart on the board by their id after the name, as
// on every screen; a program of that name in another section is not.
TEST_F(Board, LatestResultsSharingNameAndSectionCarryTheirId) {
    team("C1", "Blue");
    student("s1", "Anu");
    const auto debate = [&](const char* id, const char* section) {
        programs.put(id, record({{"id", id},
                                 {"name", "Debate"},
                                 {"section", section},
                                 {"type", "s"},
                                 {"resultAnnounced", "1"}}));
    };
    debate("21", "senior");
    debate("1", "senior");
    debate("7", "junior");
    entry("a", "1", "s1", "C1", "1", "aplus");

    const BoardData data = read();
    ASSERT_EQ(data.latest.size(), 3u);
    std::map<QString, QString> names;  // by program id
    const BoardResult* one = nullptr;
    for (const BoardResult& result : data.latest) {
        names[result.programId] = result.name;
        if (result.programId == "1") one = &result;
    }
    EXPECT_EQ(names, (std::map<QString, QString>{
                         {"1", "Debate #1"}, {"21", "Debate #21"}, {"7", "Debate"}}));
    ASSERT_TRUE(one);
    EXPECT_EQ(boardResultName(*one).toStdString(), "Debate #1, Senior: 1, Anu, Blue");
}

}  // namespace
