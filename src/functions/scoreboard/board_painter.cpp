/*
 * Lays out and paints one frame of the scoreboard. boardLayout divides the size into banner,
 * title, standings and latest results, nearly all measured in one unit, so the picture scales with
 * the window. boardFrame cuts one page of rows out of the data, and paintBoard draws it from top
 * to bottom. Frame and painting must use the same layout, because it decides both how many rows a
 * page has and where they go. renderBoard goes through the whole chain for a still image of the
 * first page.
 */
#include "functions/scoreboard/board_painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "assets.h"

namespace {

const QColor kBackground(0xF3, 0xF1, 0xEC);
const QColor kPrimary(0x62, 0x94, 0x8B);
const QColor kPrimaryDark(0x3E, 0x6A, 0x63);
const QColor kAccent(0xC2, 0x43, 0x32);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kInk(0x21, 0x2B, 0x2E);
const QColor kMuted(0x68, 0x74, 0x78);
const QColor kCard(0xFF, 0xFF, 0xFF);

QFont boardFont(qreal pixelSize, QFont::Weight weight) {
    QFont font;
    // Nunito for Latin; the vendored Noto faces for Malayalam and Arabic names.
    font.setFamilies({QString::fromLatin1(kAppFontFamily), QStringLiteral("Noto Sans Malayalam"),
                      QStringLiteral("Noto Sans Arabic")});
    // QFont needs a pixel size above zero. On a tiny board 0.3 would round to 0, so it is raised
    // to 1.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    // Set here rather than taken from the application's font, so that the window and
    // zelvari-export draw the same pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

const QImage& headerImage() {
    // Decoded at the first call and kept. A failed load is kept too, as a null image, and
    // paintBanner then fills the band with a plain colour.
    static const QImage image(QString::fromLatin1(kHeaderImagePath));
    return image;
}

// The trophy of the leading team, white, `side` pixels square.
QImage trophy(int side) {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before the icon is drawn over it.
    out.fill(Qt::transparent);
    QSvgRenderer svg(iconPath(QStringLiteral("emoji_events")));
    QPainter p(&out);
    svg.render(&p, QRectF(0, 0, side, side));
    // SourceIn keeps the alpha already drawn and replaces the colour, so the icon turns white with
    // its smooth edges intact.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), Qt::white);
    return out;
}

// Text in `rect`, elided at its right end when it does not fit.
void drawElided(QPainter& p, const QRectF& rect, const QString& text, int flags) {
    // Measures with the painter's current font, so callers must set the font before they call
    // this.
    const QFontMetricsF metrics(p.font());
    p.drawText(rect, flags | Qt::TextSingleLine,
               metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

void paintBanner(QPainter& p, const BoardLayout& l) {
    const QImage& image = headerImage();
    if (image.isNull()) {
        p.fillRect(l.banner, kPrimary);
        return;
    }
    // The image keeps its proportions, centred; the band beside it takes the colours of its
    // edges, so the banner reaches from edge to edge at any width.
    QLinearGradient band(l.banner.topLeft(), l.banner.topRight());
    // The colours are sampled at half height in the first and last pixel columns, where the image
    // meets the band.
    band.setColorAt(0, image.pixelColor(0, image.height() / 2));
    band.setColorAt(1, image.pixelColor(image.width() - 1, image.height() / 2));
    p.fillRect(l.banner, band);
    // An image of 1600 by 200 in a banner 140 high becomes 1120 wide. If the result is wider than
    // the banner, equal parts run over at both ends.
    const qreal width = l.banner.height() * image.width() / image.height();
    const QRectF target(l.banner.center().x() - width / 2, l.banner.top(), width,
                        l.banner.height());
    p.drawImage(target, image);
}

void paintTitle(QPainter& p, const BoardLayout& l, const BoardFrame& f) {
    p.setPen(kInk);
    p.setFont(boardFont(l.unit * 6, QFont::ExtraBold));
    // The 14 units at the right are kept free for the page counter, so a long title is elided
    // before it reaches it.
    drawElided(p, l.title.adjusted(0, 0, -l.unit * 14, 0), boardSectionTitle(f.section),
               Qt::AlignLeft | Qt::AlignVCenter);
    if (f.pages > 1) {
        p.setPen(kMuted);
        p.setFont(boardFont(l.unit * 3.6, QFont::Bold));
        // Pages count from 0 in the frame: page 0 of 3 reads "1/3".
        p.drawText(l.title, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1/%2").arg(f.page + 1).arg(f.pages));
    }
}

void paintRow(QPainter& p, const BoardLayout& l, const QRectF& slot, const BoardRow& row) {
    // Trimming 6% at top and bottom leaves a gap of 12% of the row height between neighbours.
    const QRectF r = slot.adjusted(0, l.rowHeight * 0.06, 0, -l.rowHeight * 0.06);
    const qreal h = r.height();
    const qreal radius = h * 0.18;
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    p.fillPath(shape, row.leader ? kAccent : kCard);

    // The place in a circle.
    const qreal badge = h * 0.72;
    const QRectF circle(r.left() + h * 0.18, r.center().y() - badge / 2, badge, badge);
    p.setPen(Qt::NoPen);
    p.setBrush(row.leader ? QColor(Qt::white) : kPrimary);
    p.drawEllipse(circle);
    p.setPen(row.leader ? kAccent : QColor(Qt::white));
    // Places of three digits take a smaller font so that they fit the same circle.
    p.setFont(boardFont(h * (row.place >= 100 ? 0.3 : 0.4), QFont::ExtraBold));
    p.drawText(circle, Qt::AlignCenter, QString::number(row.place));

    // The points at the right end, the trophy before them for the leader.
    const QFont pointsFont = boardFont(h * 0.5, QFont::ExtraBold);
    const QString points = QString::number(row.points);
    // The row is filled from the right: the points take their measured width, the trophy goes
    // before them, and the name gets what is left.
    const qreal pointsWidth = QFontMetricsF(pointsFont).horizontalAdvance(points);
    const QRectF pointsRect(r.right() - h * 0.35 - pointsWidth, r.top(), pointsWidth, h);
    p.setFont(pointsFont);
    p.setPen(row.leader ? QColor(Qt::white) : kPrimaryDark);
    p.drawText(pointsRect, Qt::AlignRight | Qt::AlignVCenter, points);
    // The right limit of the name, moved further left below when a trophy is drawn.
    qreal nameRight = pointsRect.left() - h * 0.3;
    if (row.leader) {
        const int side = qRound(h * 0.6);
        const QImage cup = trophy(side);
        p.drawImage(QPointF(nameRight - side, r.center().y() - side / 2.0), cup);
        nameRight -= side + h * 0.2;
    }

    p.setPen(row.leader ? QColor(Qt::white) : kInk);
    p.setFont(boardFont(h * 0.46, QFont::Bold));
    // Runs from the badge to nameRight, which is why the name comes last.
    const QRectF nameRect(circle.right() + h * 0.3, r.top(), nameRight - circle.right() - h * 0.3,
                          h);
    drawElided(p, nameRect, row.name, Qt::AlignLeft | Qt::AlignVCenter);
}

void paintRows(QPainter& p, const BoardLayout& l, const BoardFrame& f, const RowMotion* motion) {
    if (f.rows.empty()) {
        p.setPen(kMuted);
        p.setFont(boardFont(l.unit * 4, QFont::Bold));
        p.drawText(l.rows, Qt::AlignCenter, QStringLiteral("No Teams Found"));
        return;
    }
    // Paired with the restore below; without it the clip would also cut off the latest results,
    // which are painted next.
    p.save();
    // Rows sliding in from another page stay inside the standings' area.
    p.setClipRect(l.rows.adjusted(-l.unit, -l.unit, l.unit, l.unit));
    for (std::size_t i = 0; i < f.rows.size(); ++i) {
        QRectF slot = l.rowRect(qreal(i));
        // Row i starts at fromSlot[i]. A row without a starting slot, or any row once progress
        // reaches 1, is drawn at its final place.
        if (motion && i < motion->fromSlot.size() && motion->progress < 1) {
            const QRectF from = l.rowRect(motion->fromSlot[i]);
            const qreal t = std::clamp(motion->progress, qreal(0), qreal(1));
            // Straight-line movement in both directions: from a top of 100 to 300, a progress of
            // 0.25 gives 150. A row changing columns therefore travels diagonally.
            slot.moveTopLeft(from.topLeft() + (slot.topLeft() - from.topLeft()) * t);
        }
        paintRow(p, l, slot, f.rows[i]);
    }
    p.restore();
}

void paintResult(QPainter& p, const BoardLayout& l, const QRectF& card, const BoardResult& r) {
    const qreal u = l.unit;
    QPainterPath shape;
    shape.addRoundedRect(card, u * 1.2, u * 1.2);
    p.fillPath(shape, kCard);
    // Drawn after the card, so this strip covers its rounded corners on the left.
    p.fillRect(QRectF(card.left(), card.top(), u * 0.6, card.height()), kPrimary);
    const QRectF inner = card.adjusted(u * 1.8, u * 1.0, -u * 1.2, -u * 0.8);

    p.setPen(kInk);
    p.setFont(boardFont(u * 2.8, QFont::ExtraBold));
    const qreal nameHeight = u * 3.8;
    drawElided(p, QRectF(inner.left(), inner.top(), inner.width(), nameHeight), r.name,
               Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(kAccent);
    p.setFont(boardFont(u * 2.1, QFont::Bold));
    const qreal sectionHeight = u * 3.0;
    // An empty section still takes up its line, so the places start at the same height on every
    // card.
    drawElided(p, QRectF(inner.left(), inner.top() + nameHeight, inner.width(), sectionHeight),
               r.section.toUpper(), Qt::AlignLeft | Qt::AlignVCenter);

    const qreal top = inner.top() + nameHeight + sectionHeight + u * 0.6;
    // A third of the height left, but at least 2 units. With the heights set in boardLayout a card
    // is 22.5 units high, 13.3 remain for the places, and a line gets about 4.4.
    const qreal line = std::max(u * 2, (inner.bottom() - top) / 3);
    if (r.places.empty()) {
        p.setPen(kMuted);
        p.setFont(boardFont(u * 2.2, QFont::Normal));
        p.drawText(QRectF(inner.left(), top, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("No ranked participants"));
        return;
    }
    // The limit of three matches the division of the height above; a fourth line would run out of
    // the card.
    for (std::size_t i = 0; i < r.places.size() && i < 3; ++i) {
        const BoardPlace& place = r.places[i];
        const QRectF row(inner.left(), top + line * qreal(i), inner.width(), line);
        // With a line of 4.4 units, 80% would be about 3.5, so the cap of 3.4 decides.
        const qreal badge = std::min(line * 0.8, u * 3.4);
        const QRectF circle(row.left(), row.center().y() - badge / 2, badge, badge);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(circle);
        p.setPen(Qt::white);
        p.setFont(boardFont(badge * 0.55, QFont::ExtraBold));
        p.drawText(circle, Qt::AlignCenter, place.rank);

        // The student in bold, the team after it in grey, on one line.
        const QRectF text(circle.right() + u * 0.9, row.top(),
                          row.right() - circle.right() - u * 0.9, row.height());
        const QFont nameFont = boardFont(u * 2.3, QFont::Bold);
        // The student takes only the width needed, up to 65% of the line. In a line of 100, a name
        // of 30 lets the team follow right behind it, while a name of 80 is elided at 65 so that
        // the team stays visible.
        const qreal nameWidth =
            std::min(QFontMetricsF(nameFont).horizontalAdvance(place.student), text.width() * 0.65);
        p.setPen(kInk);
        p.setFont(nameFont);
        drawElided(p, QRectF(text.left(), text.top(), nameWidth, text.height()), place.student,
                   Qt::AlignLeft | Qt::AlignVCenter);
        p.setPen(kMuted);
        p.setFont(boardFont(u * 2.0, QFont::Normal));
        const qreal teamLeft = text.left() + nameWidth + u * 0.8;
        drawElided(p, QRectF(teamLeft, text.top(), text.right() - teamLeft, text.height()),
                   place.team, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void paintLatest(QPainter& p, const BoardLayout& l, const BoardFrame& f) {
    const qreal u = l.unit;
    const QRectF heading(l.latest.left(), l.latest.top(), l.latest.width(), u * 4.5);
    p.setPen(kPrimaryDark);
    p.setFont(boardFont(u * 3, QFont::ExtraBold));
    p.drawText(heading, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("LATEST RESULTS"));
    const QRectF cards(l.latest.left(), heading.bottom(), l.latest.width(),
                       l.latest.bottom() - heading.bottom());
    if (f.latest.empty()) {
        p.setPen(kMuted);
        p.setFont(boardFont(u * 2.6, QFont::Normal));
        p.drawText(cards, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("No results announced yet"));
        return;
    }
    const qreal gap = u * 1.5;
    // Divides by the full number of cards even when there are fewer results, so a single card does
    // not stretch across the board.
    const qreal width = (cards.width() - gap * (kLatestResults - 1)) / kLatestResults;
    for (std::size_t i = 0; i < f.latest.size() && int(i) < kLatestResults; ++i)
        paintResult(
            p, l,
            QRectF(cards.left() + qreal(i) * (width + gap), cards.top(), width, cards.height()),
            f.latest[i]);
}

}  // namespace

// Rounds up: with 10 rows to a page, 10 teams need one page and 11 need two. No teams still give
// one page, so that the board can say so. The lower limit on `per` prevents a division by zero.
int BoardLayout::pages(int rowCount) const {
    const int per = std::max(1, rowsPerPage());
    return std::max(1, (rowCount + per - 1) / per);
}

// Takes fractional slots and slots outside the page, which moving rows need. With two columns of
// three, slot 4 is the second row of the right column, slot -1 lies one row above the left column,
// and slot 7 lies two rows below the last row of the right one.
QRectF BoardLayout::rowRect(qreal slot) const {
    const qreal gap = unit * 2;
    const qreal width = (rows.width() - gap * (columns - 1)) / columns;
    // Slots before the page go above the first column, slots after it below the last one.
    int column = 0;
    if (slot > qreal(rowsPerPage() - 1))
        column = columns - 1;
    else if (slot >= 0)
        column = std::min(columns - 1, int(std::floor(slot)) / rowsPerColumn);
    // Counted from the top of the chosen column; negative or past its end for slots outside the
    // page.
    const qreal within = slot - qreal(column * rowsPerColumn);
    return QRectF(rows.left() + column * (width + gap), rows.top() + within * rowHeight, width,
                  rowHeight);
}

BoardLayout boardLayout(const QSize& size) {
    BoardLayout l;
    l.size = size;
    // An empty size counts as one pixel each way, so the unit never becomes zero and the divisions
    // below hold.
    const qreal w = std::max(1, size.width());
    const qreal h = std::max(1, size.height());
    // One hundredth of the height of the largest 16:9 area that fits: 10.8 pixels at 1920 by 1080,
    // 5.625 at 1000 by 1000. Taking the smaller side keeps text from outgrowing a narrow window.
    l.unit = std::min(h, w * 9 / 16) / 100;
    const qreal u = l.unit;
    const qreal margin = u * 3;
    l.banner = QRectF(0, 0, w, u * 14);
    l.title = QRectF(margin, l.banner.bottom() + u * 1.5, w - 2 * margin, u * 8);
    const qreal latestHeight = u * 27;
    // Placed from the bottom edge upwards, while banner and title come from the top; the standings
    // get the space between, so this must be set before l.rows.
    l.latest = QRectF(margin, h - u * 2.5 - latestHeight, w - 2 * margin, latestHeight);
    l.rows = QRectF(margin, l.title.bottom() + u, w - 2 * margin,
                    std::max(u * 7, l.latest.top() - u * 2 - l.title.bottom() - u));
    // Two columns from a width of 1.4 times the height; squarer and upright boards get one column.
    l.columns = w >= h * 1.4 ? 2 : 1;
    // At 16:9 the standings are 44 units high: 44 / 7 gives 6 rows in a column, each then about
    // 7.3 units high. Dropping the fraction keeps a row from falling below 7 units.
    l.rowsPerColumn = std::max(1, int(l.rows.height() / (u * 7)));
    // The rows share the area out, no taller than 9 units each.
    l.rowHeight = std::min(u * 9, l.rows.height() / l.rowsPerColumn);
    return l;
}

BoardFrame boardFrame(const BoardData& data, const QString& section, int page,
                      const BoardLayout& layout) {
    BoardFrame frame;
    frame.section = section;
    std::vector<BoardRow> rows = data.rowsFor(section);
    frame.pages = layout.pages(int(rows.size()));
    // A page number past the end, as when teams are removed or the window grows, shows the last
    // page instead.
    frame.page = std::clamp(page, 0, frame.pages - 1);
    // With 12 rows to a page and 15 teams, page 1 starts at row 12 and ends at 15, giving three
    // rows.
    const std::size_t first = std::size_t(frame.page) * std::size_t(layout.rowsPerPage());
    const std::size_t last = std::min(rows.size(), first + std::size_t(layout.rowsPerPage()));
    // Without teams both ends are 0 and frame.rows stays empty, which paintRows answers with its
    // message. The rows are moved out because `rows` is a local list not used again.
    if (first < last)
        frame.rows.assign(std::make_move_iterator(rows.begin() + std::ptrdiff_t(first)),
                          std::make_move_iterator(rows.begin() + std::ptrdiff_t(last)));
    frame.latest = data.latest;
    return frame;
}

void paintBoard(QPainter& painter, const BoardLayout& layout, const BoardFrame& frame,
                const RowMotion* motion) {
    // The painters below change pen, brush, font and hints freely; the restore at the end gives
    // the caller its own state back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Must come first: it covers the whole area, including whatever an earlier frame left there.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(layout.size)), kBackground);
    paintBanner(painter, layout);
    paintTitle(painter, layout, frame);
    paintRows(painter, layout, frame, motion);
    paintLatest(painter, layout, frame);
    painter.restore();
}

QImage renderBoard(const BoardData& data, const QString& section, const QSize& size) {
    // The fonts have to be registered before any text is measured or drawn, or other faces would
    // be used.
    loadAppFonts();
    // The pixels start undefined; the background fill in paintBoard covers them all.
    QImage image(size, QImage::Format_RGB32);
    const BoardLayout layout = boardLayout(size);
    QPainter painter(&image);
    paintBoard(painter, layout, boardFrame(data, section, 0, layout));
    // Ends the painting before the image is handed back, so no painter is still active on it.
    painter.end();
    return image;
}
