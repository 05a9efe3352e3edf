// The board's picture: a layout that scales with the picture, pages that hold what fits, and
// pictures of the asked size.

#include "functions/scoreboard/board_painter.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <algorithm>

#include "assets.h"
#include "numbered.h"
#include "sample_fest.h"

namespace {

// Builds standings of teamCount teams for the section "all" alone. Points fall by one from team to
// team (100, 99, 98 and so on), so no two teams tie and a team's place is its index plus one,
// which the paging test relies on.
BoardData fest(int teamCount) {
    BoardData data;
    data.sections = {"all"};
    for (int i = 0; i < teamCount; ++i) {
        StandingsEntry entry{
            TeamObj(boxstore::Value::map(
                {{boxstore::Value("id"), boxstore::Value("1")},
                 {boxstore::Value("campusId"), boxstore::Value(numbered("C", i))},
                 {boxstore::Value("name"), boxstore::Value(numbered("Team ", i))}})),
            {}};
        // Index 5 holds the points that the section "all" is ranked by. The entries are also added
        // in falling order, so "Team 0" heads the list.
        entry.points[5] = 100 - i;
        data.standings.push_back(std::move(entry));
    }
    return data;
}

// Checks relations between the areas of the layout instead of fixed coordinates, so the
// proportions may be retuned without touching this test. The sizes include an upright picture and
// a very small one, where a row is most likely not to fit.
TEST(BoardLayout, ScalesWithThePictureAndKeepsEverythingInside) {
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(3840, 2160),
                             QSize(1024, 768), QSize(1080, 1920), QSize(400, 200)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const BoardLayout l = boardLayout(size);
        const QRectF all(QPointF(0, 0), QSizeF(size));
        EXPECT_TRUE(all.contains(l.banner) && all.contains(l.title) && all.contains(l.latest));
        // Title, standings and latest results must follow each other downwards without overlap;
        // touching edges are allowed.
        EXPECT_LE(l.title.bottom(), l.rows.top());
        EXPECT_LE(l.rows.bottom(), l.latest.top());
        // Even at 400 by 200 a page must hold a row. With none, no number of pages could show the
        // teams, and the index of the last slot below would be -1.
        EXPECT_GE(l.rowsPerPage(), 1);
        // Every slot of a page lies inside the standings' area.
        const QRectF last = l.rowRect(l.rowsPerPage() - 1);
        // The hundredth of a pixel absorbs rounding when slot positions are added up in floating
        // point.
        EXPECT_LE(last.bottom(), l.rows.bottom() + 0.01);
        EXPECT_LE(last.right(), l.rows.right() + 0.01);
        EXPECT_GE(l.rowRect(0).top(), l.rows.top());
    }
    // The same board at four times the pixels: everything four times as large, the same rows.
    const BoardLayout small = boardLayout(QSize(960, 540));
    // Width and height are both multiplied by four (960 to 3840, 540 to 2160), so the shape is
    // unchanged and the unit alone should grow.
    const BoardLayout large = boardLayout(QSize(3840, 2160));
    EXPECT_DOUBLE_EQ(large.unit, small.unit * 4);
    EXPECT_EQ(large.rowsPerPage(), small.rowsPerPage());
    EXPECT_EQ(large.columns, 2) << "a wide picture lists the teams in two columns";
    EXPECT_EQ(boardLayout(QSize(1080, 1920)).columns, 1);
}

TEST(BoardFrame, PagesHoldWhatFitsInStandingsOrder) {
    // The number of teams is derived from the layout, so the test holds whatever number of rows
    // fits. With 2 * per + 1 teams two pages are full and the third has a single row.
    const BoardLayout layout = boardLayout(QSize(1280, 720));
    const int per = layout.rowsPerPage();
    const BoardData data = fest(2 * per + 1);
    // No teams still make one page, so a page number of 0 is valid on an empty board. Exactly per
    // teams must not open a second, empty page.
    EXPECT_EQ(layout.pages(0), 1);
    EXPECT_EQ(layout.pages(per), 1);
    EXPECT_EQ(layout.pages(2 * per + 1), 3);

    const BoardFrame first = boardFrame(data, "all", 0, layout);
    ASSERT_EQ(int(first.rows.size()), per);
    EXPECT_EQ(first.rows[0].name, "Team 0");
    EXPECT_EQ(first.pages, 3);
    // Pages count from 0, so page 2 is the third. Its only row is the team at index 2 * per, and
    // its place is one more because places run on across pages.
    const BoardFrame third = boardFrame(data, "all", 2, layout);
    ASSERT_EQ(third.rows.size(), 1u);
    EXPECT_EQ(third.rows[0].place, 2 * per + 1);
    // The frame reports the page it really shows, not the one asked for: 7 becomes 2 when there
    // are three pages.
    EXPECT_EQ(boardFrame(data, "all", 7, layout).page, 2) << "a page beyond the last is the last";
}

TEST(RenderBoard, ThePictureHasTheAskedSize) {
    const BoardData data = fest(30);
    // The last size is upright and has odd sides, so a picture rounded to even sides or forced to
    // a wide shape would fail.
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(333, 999)}) {
        const QImage image = renderBoard(data, "all", size);
        EXPECT_EQ(image.size(), size);
    }
    // Not a blank picture: the banner and the rows are drawn.
    const QImage image = renderBoard(data, "all", QSize(640, 360));
    // The layout is taken for the same size as the picture, so its coordinates can be used as
    // pixel positions. Both samples lie in column 5, near the left edge, one at the height of the
    // banner and one at the height of the rows; a picture of one colour would give equal values.
    const BoardLayout layout = boardLayout(QSize(640, 360));
    EXPECT_NE(image.pixel(5, int(layout.banner.center().y())),
              image.pixel(5, int(layout.rows.center().y())));
}

// The `count` names under "name" of `records` that take the most room in `font`, widest first.
std::vector<QString> widestNames(const fest::Json& records, const QFont& font, std::size_t count) {
    // Each name is paired with its width so that sorting the pairs in falling order puts the
    // widest first. Equal widths are ordered by the name itself, which keeps the choice the same
    // from run to run.
    std::vector<std::pair<qreal, QString>> names;
    const QFontMetricsF metrics(font);
    for (const fest::Json& record : records) {
        const QString name = QString::fromStdString(record.at("name").get<std::string>());
        names.emplace_back(metrics.horizontalAdvance(name), name);
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a > b; });
    std::vector<QString> out;
    // Repeated names are skipped, so the result is shorter than count when the records hold too
    // few different names. Callers that index into it depend on its length.
    for (std::size_t i = 0; i < names.size() && out.size() < count; ++i)
        if (std::find(out.begin(), out.end(), names[i].second) == out.end())
            out.push_back(names[i].second);
    return out;
}

// The large sample's longest program, winner and team names (as fest-server serves them) on
// every card of the latest results, at the two sizes a hall's projector shows.
TEST(LatestCards, TheSamplesLongestNamesShowWholeAndLarge) {
    // Must come before anything is measured: with a substitute font the widths would differ, and
    // other names could come out as the widest.
    loadAppFonts();
    const fest::FestRecords fest = fest::generateSample(fest::SampleKind::Large, 20240901);
    QFont bold;
    bold.setFamilies({QString::fromLatin1(kAppFontFamily), QStringLiteral("Noto Sans Malayalam"),
                      QStringLiteral("Noto Sans Arabic")});
    // This size only serves to rank the names against each other. Whether a name fits is measured
    // further down with the font its card really uses.
    bold.setPixelSize(100);
    bold.setWeight(QFont::Bold);
    const std::vector<QString> programs = widestNames(fest.programs, bold, kLatestResults);
    const std::vector<QString> students = widestNames(fest.students, bold, 3 * kLatestResults);
    const std::vector<QString> teams = widestNames(fest.teams, bold, 3 * kLatestResults);
    // Stops the test before the loop below indexes up to 3 * kLatestResults - 1.
    ASSERT_EQ(students.size(), std::size_t(3 * kLatestResults));
    std::vector<BoardResult> latest;
    for (int i = 0; i < kLatestResults; ++i) {
        BoardResult result{QString::number(i), programs[std::size_t(i)], "Sub Junior", {}};
        for (int rank = 0; rank < 3; ++rank) {
            // Gives each place its own name: card 0 takes names 0 to 2, card 1 names 3 to 5. The
            // widest names therefore meet on the first card, the hardest case.
            const std::size_t n = std::size_t(3 * i + rank);
            result.places.push_back({QString::number(rank + 1), students[n], teams[n]});
        }
        latest.push_back(std::move(result));
    }

    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const BoardLayout layout = boardLayout(size);
        const std::vector<ResultCard> cards = latestCards(layout, latest);
        ASSERT_EQ(cards.size(), std::size_t(kLatestResults));
        for (std::size_t c = 0; c < cards.size(); ++c) {
            const ResultCard& card = cards[c];
            EXPECT_TRUE(layout.latest.adjusted(-0.01, -0.01, 0.01, 0.01).contains(card.rect));
            if (c > 0) {
                // Cards stand from left to right in the order of the results, with a gap between
                // neighbours.
                EXPECT_LT(cards[c - 1].rect.right(), card.rect.left());
            }
            // The order matters as well as the number: program, section, then student and team for
            // each place. With three places that is 2 + 6 = 8 texts, and index 2 is the first
            // student, which later checks use.
            ASSERT_EQ(card.texts.size(), 2u + 2 * 3) << "program, section, two lines a place";
            for (std::size_t t = 0; t < card.texts.size(); ++t) {
                const BoardText& text = card.texts[t];
                SCOPED_TRACE(text.full.toStdString());
                // text is what gets drawn and full is the whole name; they differ only when a name
                // had to be cut.
                EXPECT_EQ(text.text, text.full) << "never cut short";
                EXPECT_LE(QFontMetricsF(text.font).horizontalAdvance(text.text),
                          text.rect.width() + 0.5);
                EXPECT_TRUE(card.rect.contains(text.rect));
                if (t > 0) {
                    // Texts are listed from top to bottom, so comparing each with the one before
                    // it is enough to rule out overlap.
                    EXPECT_LE(card.texts[t - 1].rect.bottom(), text.rect.top() + 0.01);
                }
                // Read from the back of a hall: a winner's name at least 1/40 of the picture's
                // height, a team's at least 1/50.
                if (text.role == BoardText::Role::Student) {
                    // Whole-number division gives floors of 18 and 27 pixels for heights of 720
                    // and 1080; for team names, divided by 50, they are 14 and 21.
                    EXPECT_GE(text.font.pixelSize(), size.height() / 40);
                }
                if (text.role == BoardText::Role::Team) {
                    EXPECT_GE(text.font.pixelSize(), size.height() / 50);
                }
            }
        }
    }

    // A name far beyond any ordinary length still ends inside its card, cut short.
    BoardResult absurd{"x", "Quiz", "Junior", {{"1", QString(200, QLatin1Char('W')), "Team"}}};
    const ResultCard card = latestCards(boardLayout(QSize(1280, 720)), {absurd}).front();
    EXPECT_NE(card.texts[2].text, card.texts[2].full);
    // U+2026 is the single ellipsis character, not three full stops. The uncut name stays
    // available in full.
    EXPECT_TRUE(card.texts[2].text.endsWith(QChar(0x2026)));
}

// A card with more winners than three shrinks its lines, never below the floor of the names'
// type, and counts those it cannot hold in a last line.
TEST(LatestCards, MoreWinnersShrinkTheLinesThenSayHowManyMore) {
    loadAppFonts();
    // Three places set the normal type size, four still fit in smaller type, and nine do not fit:
    // three are drawn in smaller type and the other six are counted.
    const struct {
        int places;
        int shown;  // places drawn; the rest in "+N more"
        bool smaller;
    } cases[] = {{3, 3, false}, {4, 4, true}, {9, 3, true}};
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        const BoardLayout layout = boardLayout(size);
        // The yardstick for "smaller": a card with three places in the same layout. It is built
        // anew for each picture size because type sizes grow with the picture.
        const ResultCard three = latestCards(layout, {BoardResult{"p",
                                                                  "Kolkali",
                                                                  "Junior",
                                                                  {
                                                                      {"1", "Anu", "Alpha"},
                                                                      {"1", "Bala", "Beta"},
                                                                      {"3", "Chitra", "Gamma"},
                                                                  }}})
                                     .front();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << "x" << size.height() << ", " << c.places << " places");
            BoardResult result{"p", "Kolkali", "Junior", {}};
            // Ranks cycle through 1, 2, 3, so four places carry ranks 1, 2, 3, 1. Names are
            // numbered in the order given, which shows below that the card starts with the first
            // place it receives.
            for (int i = 0; i < c.places; ++i)
                result.places.push_back({QString::number(1 + i % 3),
                                         QStringLiteral("Winner %1").arg(i),
                                         QStringLiteral("Team %1").arg(i)});
            const ResultCard card = latestCards(layout, {result}).front();
            // A badge belongs to a place that is drawn; places only counted in the note get none.
            EXPECT_EQ(card.badges.size(), std::size_t(c.shown));
            QStringList students, notes;
            qreal bottom = 0;
            for (const BoardText& text : card.texts) {
                EXPECT_TRUE(card.rect.contains(text.rect)) << text.full.toStdString();
                // bottom carries the lower edge of the previous text, so this also checks that the
                // note stands below the last winner.
                EXPECT_LE(bottom, text.rect.top() + 0.01) << text.full.toStdString();
                bottom = text.rect.bottom();
                if (text.role == BoardText::Role::Student) {
                    students << text.text;
                    EXPECT_GE(text.font.pixelSize(), size.height() / 40);
                    const int full = three.texts[2].font.pixelSize();
                    // Smaller type must be strictly below the yardstick, while the check above
                    // still holds it at or over the floor.
                    if (c.smaller) {
                        EXPECT_LT(text.font.pixelSize(), full);
                    } else {
                        EXPECT_EQ(text.font.pixelSize(), full);
                    }
                }
                if (text.role == BoardText::Role::Team) {
                    EXPECT_GE(text.font.pixelSize(), size.height() / 50);
                }
                if (text.role == BoardText::Role::Note) notes << text.text;
            }
            // value(0) gives an empty string for an empty list, so a card without students fails
            // the next check instead of aborting the run.
            EXPECT_EQ(students.size(), c.shown);
            EXPECT_EQ(students.value(0), "Winner 0");
            if (c.shown < c.places) {
                // For nine places the one note must read "+6 more"; the list comparison also
                // rejects a second note.
                EXPECT_EQ(notes, QStringList{QStringLiteral("+%1 more").arg(c.places - c.shown)});
            } else {
                EXPECT_TRUE(notes.isEmpty());
            }
        }
    }
}

// The teams are all there with points set, and page 2 is asked for, so the flag alone must empty
// the rows and bring the board down to one page.
TEST(BoardFrame, WithoutPointsTheMessageStandsInTheRowsPlace) {
    BoardData data = fest(30);
    data.pointsConfigured = false;
    const BoardLayout layout = boardLayout(QSize(1280, 720));
    const BoardFrame frame = boardFrame(data, "all", 2, layout);
    EXPECT_TRUE(frame.noPoints);
    EXPECT_TRUE(frame.rows.empty()) << "no column of zeros";
    EXPECT_EQ(frame.pages, 1);
    // fest leaves pointsConfigured at its default, so the same teams without the flag cleared must
    // not raise the message.
    EXPECT_FALSE(boardFrame(fest(30), "all", 0, layout).noPoints);
}

}  // namespace
