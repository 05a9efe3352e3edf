// The board's picture: a layout that scales with the picture, pages that hold what fits, and
// pictures of the asked size.

#include "functions/scoreboard/board_painter.h"

#include <gtest/gtest.h>

namespace {

// Builds board data whose teams are already in standings order, since nothing here sorts them:
// entry i is "Team i" with campus id "Ci". The tests can therefore expect place i + 1 at index i.
BoardData fest(int teamCount) {
    BoardData data;
    data.sections = {"all"};
    for (int i = 0; i < teamCount; ++i) {
        StandingsEntry entry{
            TeamObj(boxstore::Value::map(
                {{boxstore::Value("id"), boxstore::Value("1")},
                 {boxstore::Value("campusId"), boxstore::Value("C" + std::to_string(i))},
                 {boxstore::Value("name"), boxstore::Value("Team " + std::to_string(i))}})),
            {}};
        // Points fall by one from team to team, so there are no ties and each place number occurs
        // once.
        entry.points[5] = 100 - i;
        data.standings.push_back(std::move(entry));
    }
    return data;
}

TEST(BoardLayout, ScalesWithThePictureAndKeepsEverythingInside) {
    // Wide, 4:3, upright and very small pictures go through the same checks, so a rule that holds
    // only for one shape fails under the traced size.
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(3840, 2160),
                             QSize(1024, 768), QSize(1080, 1920), QSize(400, 200)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const BoardLayout l = boardLayout(size);
        const QRectF all(QPointF(0, 0), QSizeF(size));
        EXPECT_TRUE(all.contains(l.banner) && all.contains(l.title) && all.contains(l.latest));
        EXPECT_LE(l.title.bottom(), l.rows.top());
        EXPECT_LE(l.rows.bottom(), l.latest.top());
        // Even 400 x 200 must hold a row; the slot check below also needs this, as it asks for
        // slot rowsPerPage() - 1.
        EXPECT_GE(l.rowsPerPage(), 1);
        // Every slot of a page lies inside the standings' area.
        const QRectF last = l.rowRect(l.rowsPerPage() - 1);
        // The small tolerance absorbs floating-point rounding when row heights are added up.
        EXPECT_LE(last.bottom(), l.rows.bottom() + 0.01);
        EXPECT_LE(last.right(), l.rows.right() + 0.01);
        EXPECT_GE(l.rowRect(0).top(), l.rows.top());
    }
    // The same board at four times the pixels: everything four times as large, the same rows.
    const BoardLayout small = boardLayout(QSize(960, 540));
    // Both sides are four times 960 x 540, so the proportions are equal and only the scale
    // differs.
    const BoardLayout large = boardLayout(QSize(3840, 2160));
    EXPECT_DOUBLE_EQ(large.unit, small.unit * 4);
    EXPECT_EQ(large.rowsPerPage(), small.rowsPerPage());
    EXPECT_EQ(large.columns, 2) << "a wide picture lists the teams in two columns";
    EXPECT_EQ(boardLayout(QSize(1080, 1920)).columns, 1);
}

TEST(BoardFrame, PagesHoldWhatFitsInStandingsOrder) {
    const BoardLayout layout = boardLayout(QSize(1280, 720));
    const int per = layout.rowsPerPage();
    // Two full pages and one team over: with 8 rows per page this would be 17 teams on pages of 8,
    // 8 and 1.
    const BoardData data = fest(2 * per + 1);
    // No teams still make one page, and an exactly full page does not open a second.
    EXPECT_EQ(layout.pages(0), 1);
    EXPECT_EQ(layout.pages(per), 1);
    EXPECT_EQ(layout.pages(2 * per + 1), 3);

    const BoardFrame first = boardFrame(data, "all", 0, layout);
    // Fatal on a mismatch, because the next check reads the first row.
    ASSERT_EQ(int(first.rows.size()), per);
    EXPECT_EQ(first.rows[0].name, "Team 0");
    EXPECT_EQ(first.pages, 3);
    const BoardFrame third = boardFrame(data, "all", 2, layout);
    ASSERT_EQ(third.rows.size(), 1u);
    // Pages count from 0, so page 2 starts after 2 * per teams, and the place continues across
    // pages instead of restarting.
    EXPECT_EQ(third.rows[0].place, 2 * per + 1);
    EXPECT_EQ(boardFrame(data, "all", 7, layout).page, 2) << "a page beyond the last is the last";
}

TEST(RenderBoard, ThePictureHasTheAskedSize) {
    const BoardData data = fest(30);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(333, 999)}) {
        const QImage image = renderBoard(data, "all", size);
        EXPECT_EQ(image.size(), size);
    }
    // Not a blank picture: the banner and the rows are drawn.
    const QImage image = renderBoard(data, "all", QSize(640, 360));
    const BoardLayout layout = boardLayout(QSize(640, 360));
    // Compares two pixels in the same column, one at the middle height of the banner and one at
    // that of the rows. A picture of a single colour would make them equal. The layout must be
    // computed for the same size as the picture, or the heights would not match it.
    EXPECT_NE(image.pixel(5, int(layout.banner.center().y())),
              image.pixel(5, int(layout.rows.center().y())));
}

}  // namespace
