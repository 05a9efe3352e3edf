#pragma once
// The scoreboard's picture: where everything goes for a given size, which rows a page holds, and
// the drawing itself. The window paints through paintBoard and zelvari-export renders through
// renderBoard, so that the file is the window's picture.
//
// Type is sized to the picture: every measure is a fraction of the height (of the height a 16:9
// picture of that width would have, when the picture is taller than that), so the board reads
// the same at 1280 x 720 as at 3840 x 2160. Wide pictures list the teams in two columns.

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <vector>

#include "functions/scoreboard/board.h"

class QPainter;

struct BoardLayout {
    QSize size;
    qreal unit = 1;   // one hundredth of the effective height, in pixels
    QRectF banner;    // the header image's band, edge to edge
    QRectF title;     // the section's name, with the page ("1/3") at its right end
    QRectF rows;      // the standings
    QRectF latest;    // the latest results, below the standings
    int columns = 1;  // the standings fill the first column, then the second
    int rowsPerColumn = 1;
    qreal rowHeight = 1;

    int rowsPerPage() const { return columns * rowsPerColumn; }
    // The pages `rowCount` rows need; at least one.
    int pages(int rowCount) const;
    // The rectangle of the row in `slot` of a page (0 = first), columns filled one after the
    // other. Slots before the first or after the last lie just outside the standings' area.
    QRectF rowRect(qreal slot) const;
};

BoardLayout boardLayout(const QSize& size);

// One picture of the board: a section's page of rows and the latest results.
struct BoardFrame {
    QString section;  // a key of kStandingKeys
    int page = 0;     // from 0
    int pages = 1;
    std::vector<BoardRow> rows;  // this page's rows only
    std::vector<BoardResult> latest;
    bool noPoints = false;  // no point table yet: noPointsMessage() in the rows' place

    bool operator==(const BoardFrame&) const = default;
};

// One text of a latest result's card as it is drawn. Names are shrunk, down to a floor that still
// reads from the back of a hall, until they fit their line whole; only a text that is too long
// even then is cut short with an ellipsis.
struct BoardText {
    enum class Role { Program, Section, Student, Team, Note };
    Role role = Role::Note;
    QRectF rect;
    QFont font;
    QString text;  // as drawn
    QString full;  // what it stands for
};

// A latest result's card: a white card with the program and its section, then its places, each
// the rank in a green circle, the winner's name and under it the team's name. Three places share
// the card's height; more shrink their lines, down to the floor of the names' type, and when even
// that cannot hold them all, the card shows as many as fit and then "+N more" (a Note).
struct ResultCard {
    QRectF rect;
    std::vector<std::pair<QRectF, QString>> badges;  // each rank's circle and its text
    std::vector<BoardText> texts;
};

// The cards of `latest` (the first kLatestResults) laid out side by side in `layout.latest`.
std::vector<ResultCard> latestCards(const BoardLayout& layout,
                                    const std::vector<BoardResult>& latest);

// The frame of `section`'s page `page` (clamped to the pages there are).
BoardFrame boardFrame(const BoardData& data, const QString& section, int page,
                      const BoardLayout& layout);

// Rows on their way to their place: the slot each row of the frame comes from (fractional slots
// allowed; rowRect places them) and how far it has come, from 0 to 1.
struct RowMotion {
    std::vector<qreal> fromSlot;  // one per row of the frame
    qreal progress = 1;
};

// Draws the frame over the whole of `layout.size` from the painter's origin.
void paintBoard(QPainter& painter, const BoardLayout& layout, const BoardFrame& frame,
                const RowMotion* motion = nullptr);

// The first page of `section` drawn at `size`, for files.
QImage renderBoard(const BoardData& data, const QString& section, const QSize& size);
