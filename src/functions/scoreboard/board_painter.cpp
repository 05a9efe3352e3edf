/*
 * Lays out and draws the scoreboard: a banner, a section title with its page number, one page of
 * team rows and a band of result cards. boardLayout turns a pixel size into rectangles and a unit
 * that the other measures are multiples of; boardFrame cuts one page out of the data for that
 * layout, and paintBoard draws the frame. Both steps need the same BoardLayout, or the rows will
 * not match the slots. Cards are measured first, each text getting its rectangle and font, and
 * painted afterwards from those values. renderBoard runs the whole chain into an image.
 */
#include "functions/scoreboard/board_painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "assets.h"
#include "functions/scoring/points.h"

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
    // QFont rejects a pixel size of zero or less, so very small pictures are held at 1. Sizes land
    // on whole pixels (21.6 becomes 22), so two nearly equal sizes can give the same font.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    // Set here rather than taken from the application's font, so that the window and
    // zelvari-export draw the same pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

const QImage& headerImage() {
    // Loaded at the first call and kept until the process ends. A failed load is kept too, as a
    // null image, which paintBanner must test for before it reads pixels or divides by the height.
    static const QImage image(QString::fromLatin1(kHeaderImagePath));
    return image;
}

// The trophy of the leading team, white, `side` pixels square.
QImage trophy(int side) {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The recolouring below relies on the alpha being 0
    // wherever the icon does not paint.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paintIcon(p, QStringLiteral("emoji_events"), QRectF(0, 0, side, side));
    // SourceIn keeps the alpha already in the image and takes the colour from the fill, so the
    // white rectangle turns into a white icon with its soft edges intact.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), Qt::white);
    return out;
}

// Text in `rect`, elided at its right end when it does not fit.
void drawElided(QPainter& p, const QRectF& rect, const QString& text, int flags) {
    // Measured with the painter's current font, so the caller has to set the font before calling.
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
    // The two colours are sampled half way down the image's first and last pixel columns.
    band.setColorAt(0, image.pixelColor(0, image.height() / 2));
    band.setColorAt(1, image.pixelColor(image.width() - 1, image.height() / 2));
    p.fillRect(l.banner, band);
    // The banner's height fixes the scale. An image of 2000 x 200 in a banner 118.8 high is drawn
    // 1188 wide, which leaves 366 of band on each side of a 1920 wide picture.
    const qreal width = l.banner.height() * image.width() / image.height();
    const QRectF target(l.banner.center().x() - width / 2, l.banner.top(), width,
                        l.banner.height());
    p.drawImage(target, image);
}

void paintTitle(QPainter& p, const BoardLayout& l, const BoardFrame& f) {
    p.setPen(kInk);
    p.setFont(boardFont(l.unit * 6, QFont::ExtraBold));
    // The right-hand 14 units are kept free for the page number, so a long section title is cut
    // before it can run into it. The space is reserved even when there is a single page.
    drawElided(p, l.title.adjusted(0, 0, -l.unit * 14, 0), boardSectionTitle(f.section),
               Qt::AlignLeft | Qt::AlignVCenter);
    if (f.pages > 1) {
        p.setPen(kMuted);
        p.setFont(boardFont(l.unit * 3.6, QFont::Bold));
        // Pages count from 0 in the frame and from 1 on screen: page 0 of 3 reads "1/3".
        p.drawText(l.title, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1/%2").arg(f.page + 1).arg(f.pages));
    }
}

void paintRow(QPainter& p, const BoardLayout& l, const QRectF& slot, const BoardRow& row) {
    // The card takes 88% of its slot's height. The 6% left free at top and bottom makes the gap
    // between neighbouring rows, as slots themselves touch.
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
    // Places of three digits get smaller type so that they stay inside the circle.
    p.setFont(boardFont(h * (row.place >= 100 ? 0.3 : 0.4), QFont::ExtraBold));
    p.drawText(circle, Qt::AlignCenter, QString::number(row.place));

    // The points at the right end, the trophy before them for the leader.
    const QFont pointsFont = boardFont(h * 0.5, QFont::ExtraBold);
    const QString points = QString::number(row.points);
    // The points are measured before anything else is placed on the right, because the name gets
    // whatever width remains. The row is filled from both ends: circle from the left, points and
    // trophy from the right, name in between.
    const qreal pointsWidth = QFontMetricsF(pointsFont).horizontalAdvance(points);
    const QRectF pointsRect(r.right() - h * 0.35 - pointsWidth, r.top(), pointsWidth, h);
    p.setFont(pointsFont);
    p.setPen(row.leader ? QColor(Qt::white) : kPrimaryDark);
    p.drawText(pointsRect, Qt::AlignRight | Qt::AlignVCenter, points);
    qreal nameRight = pointsRect.left() - h * 0.3;
    if (row.leader) {
        const int side = qRound(h * 0.6);
        const QImage cup = trophy(side);
        p.drawImage(QPointF(nameRight - side, r.center().y() - side / 2.0), cup);
        // The name gives up the trophy's width and a gap. In a card 100 high the trophy is 60
        // wide, so a leader's name ends 80 sooner than another row's with equally wide points.
        nameRight -= side + h * 0.2;
    }

    p.setPen(row.leader ? QColor(Qt::white) : kInk);
    p.setFont(boardFont(h * 0.46, QFont::Bold));
    const QRectF nameRect(circle.right() + h * 0.3, r.top(), nameRight - circle.right() - h * 0.3,
                          h);
    drawElided(p, nameRect, row.name, Qt::AlignLeft | Qt::AlignVCenter);
}

void paintRows(QPainter& p, const BoardLayout& l, const BoardFrame& f, const RowMotion* motion) {
    if (f.noPoints) {
        p.setPen(kMuted);
        p.setFont(boardFont(l.unit * 4, QFont::Bold));
        p.drawText(l.rows.adjusted(l.unit * 4, 0, -l.unit * 4, 0),
                   Qt::AlignCenter | Qt::TextWordWrap, noPointsMessage());
        return;
    }
    if (f.rows.empty()) {
        p.setPen(kMuted);
        p.setFont(boardFont(l.unit * 4, QFont::Bold));
        p.drawText(l.rows, Qt::AlignCenter, QStringLiteral("No Teams Found"));
        return;
    }
    // Paired with the restore after the loop: without it the clip would stay on the painter and
    // cut off the latest results, which are drawn next.
    p.save();
    // Rows sliding in from another page stay inside the standings' area.
    p.setClipRect(l.rows.adjusted(-l.unit, -l.unit, l.unit, l.unit));
    for (std::size_t i = 0; i < f.rows.size(); ++i) {
        QRectF slot = l.rowRect(qreal(i));
        // Without a motion, with a finished one, or for a row that has no entry in fromSlot, the
        // row is drawn straight in its final slot.
        if (motion && i < motion->fromSlot.size() && motion->progress < 1) {
            const QRectF from = l.rowRect(motion->fromSlot[i]);
            const qreal t = std::clamp(motion->progress, qreal(0), qreal(1));
            // A straight line between the two top left corners, so a row changing columns travels
            // diagonally. At progress 0.25 it has covered a quarter of the way. The size stays
            // that of the final slot.
            slot.moveTopLeft(from.topLeft() + (slot.topLeft() - from.topLeft()) * t);
        }
        paintRow(p, l, slot, f.rows[i]);
    }
    p.restore();
}

// `text` in `weight` at the largest size from `pixelSize` down to `floorSize` at which it fits
// `rect`'s width; elided at the floor when even that is too wide.
BoardText fittedText(BoardText::Role role, const QRectF& rect, const QString& text, qreal pixelSize,
                     qreal floorSize, QFont::Weight weight) {
    BoardText out{role, rect, boardFont(pixelSize, weight), text, text};
    // Each step takes 5% off and the first size that fits wins. When pixelSize equals floorSize
    // the loop does not run and the text goes directly to the floor.
    for (qreal size = pixelSize; size > floorSize; size *= 0.95) {
        out.font = boardFont(size, weight);
        if (QFontMetricsF(out.font).horizontalAdvance(text) <= rect.width()) return out;
    }
    out.font = boardFont(floorSize, weight);
    // A text that fits at the floor comes back from elidedText unchanged; `full` keeps the whole
    // text in either case.
    out.text = QFontMetricsF(out.font).elidedText(text, Qt::ElideRight, rect.width());
    return out;
}

ResultCard resultCard(const BoardLayout& l, const QRectF& rect, const BoardResult& r) {
    const qreal u = l.unit;
    ResultCard card{rect, {}, {}};
    // The left inset is the larger one because paintCard draws a strip 0.6 units wide along that
    // edge.
    const QRectF inner = rect.adjusted(u * 1.8, u * 1.0, -u * 1.2, -u * 0.8);
    const qreal programLine = u * 4.0;
    const qreal sectionLine = u * 2.8;
    card.texts.push_back(fittedText(BoardText::Role::Program,
                                    QRectF(inner.left(), inner.top(), inner.width(), programLine),
                                    r.name, u * 3.0, u * 2.2, QFont::ExtraBold));
    card.texts.push_back(
        fittedText(BoardText::Role::Section,
                   QRectF(inner.left(), inner.top() + programLine, inner.width(), sectionLine),
                   r.section.toUpper(), u * 2.1, u * 1.6, QFont::Bold));

    // Where the places begin: 7.4 units below the inner top, after the program line, the section
    // line and a small gap.
    const qreal top = inner.top() + programLine + sectionLine + u * 0.6;
    if (r.places.empty()) {
        card.texts.push_back(
            fittedText(BoardText::Role::Note, QRectF(inner.left(), top, inner.width(), u * 4.6),
                       QStringLiteral("No ranked participants"), u * 2.4, u * 1.6, QFont::Normal));
        return card;
    }
    // Three places share what is left; each is two lines: the winner, then the team. More
    // places share it too, with smaller lines, down to the floor of the names' type (both lines
    // at their floor sizes); those that do not fit even so are counted in a line of their own.
    constexpr qreal kStudentSize = 3.4, kStudentFloor = 2.6, kTeamSize = 2.6, kTeamFloor = 2.1;
    const qreal height = inner.bottom() - top;
    // One or two places also get a third each, so they keep the usual size and leave the rest of
    // the card empty.
    const qreal threePlaces = height / 3;
    // The least height for one place: both lines at their floor sizes with 1.2 line spacing, (2.6
    // + 2.1) * 1.2 = 5.64 units.
    const qreal floorPlace = u * (kStudentFloor + kTeamFloor) * 1.2;
    const qreal noteLine = u * 3.0;
    std::size_t shown = r.places.size();
    qreal place = threePlaces;
    if (shown > 3) {
        place = height / qreal(shown);
        if (place < floorPlace) {
            // With boardLayout's measures the places have 25.3 units. Four get 6.33 each, above
            // the floor, so all are shown. Five would get 5.06, so 3 units are set aside for the
            // note and 22.3 / 5.64 leaves room for 3, which then take 7.43 each above "+2 more".
            shown = std::max<std::size_t>(1, std::size_t((height - noteLine) / floorPlace));
            place = std::min(threePlaces, (height - noteLine) / qreal(shown));
        }
    }
    const bool crowded = place < threePlaces;
    // The lines' type follows their height, never below the floor.
    const qreal scale = place / threePlaces;
    // The shares add up to less than 1, and the remainder separates one place from the next. A
    // crowded card gives up most of that gap to the team line, since 38% of a floor-height place
    // (2.14 units) would barely hold type of 2.1.
    const qreal studentLine = place * (crowded ? 0.54 : 0.56);
    const qreal teamLine = place * (crowded ? 0.44 : 0.38);
    // The circle shrinks with the student line and stops growing at 3.6 units. The text's left
    // edge follows from it, so names line up within a card but may start elsewhere on a more
    // crowded one.
    const qreal badge = std::min(studentLine * 0.8, u * 3.6);
    const qreal textLeft = inner.left() + badge + u * 1.0;
    const qreal textWidth = inner.right() - textLeft;
    for (std::size_t i = 0; i < shown; ++i) {
        const BoardPlace& p = r.places[i];
        const qreal y = top + place * qreal(i);
        card.badges.emplace_back(
            QRectF(inner.left(), y + studentLine / 2 - badge / 2, badge, badge), p.rank);
        // The starting size shrinks with the place but is held at the floor: with four places the
        // scale is 0.75, and 3.4 * 0.75 = 2.55 is raised to 2.6. fittedText may shrink it further
        // for a long name.
        card.texts.push_back(fittedText(
            BoardText::Role::Student, QRectF(textLeft, y, textWidth, studentLine), p.student,
            u * std::max(kStudentFloor, kStudentSize * scale), u * kStudentFloor, QFont::Bold));
        card.texts.push_back(fittedText(
            BoardText::Role::Team, QRectF(textLeft, y + studentLine, textWidth, teamLine), p.team,
            u * std::max(kTeamFloor, kTeamSize * scale), u * kTeamFloor, QFont::DemiBold));
    }
    if (shown < r.places.size()) {
        card.texts.push_back(
            fittedText(BoardText::Role::Note,
                       QRectF(textLeft, top + place * qreal(shown), textWidth, noteLine),
                       QStringLiteral("+%1 more").arg(r.places.size() - shown), u * 2.4, u * 2.1,
                       QFont::Bold));
    }
    return card;
}

QColor colourOf(BoardText::Role role) {
    // There is no default label, so a compiler that checks switches over enums can point out a
    // Role added later without a colour here.
    switch (role) {
        case BoardText::Role::Program:
        case BoardText::Role::Student:
            return kInk;
        case BoardText::Role::Section:
            return kAccent;
        case BoardText::Role::Team:
        case BoardText::Role::Note:
            break;
    }
    return kMuted;
}

void paintCard(QPainter& p, const BoardLayout& l, const ResultCard& card) {
    const qreal u = l.unit;
    QPainterPath shape;
    shape.addRoundedRect(card.rect, u * 1.2, u * 1.2);
    p.fillPath(shape, kCard);
    p.fillRect(QRectF(card.rect.left(), card.rect.top(), u * 0.6, card.rect.height()), kPrimary);
    for (const auto& [circle, rank] : card.badges) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(circle);
        p.setPen(Qt::white);
        p.setFont(boardFont(circle.height() * 0.55, QFont::ExtraBold));
        p.drawText(circle, Qt::AlignCenter, rank);
    }
    for (const BoardText& text : card.texts) {
        p.setPen(colourOf(text.role));
        // Uses the very font and rectangle the text was fitted with; another font here would undo
        // the fitting and could overrun the line.
        p.setFont(text.font);
        p.drawText(text.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text.text);
    }
}

void paintLatest(QPainter& p, const BoardLayout& l, const BoardFrame& f) {
    const qreal u = l.unit;
    // latestCards leaves out the same 4.5 units at the top of the area. Change both together, or
    // the cards will overlap the heading or drift away from it.
    const QRectF heading(l.latest.left(), l.latest.top(), l.latest.width(), u * 4.5);
    p.setPen(kPrimaryDark);
    p.setFont(boardFont(u * 3, QFont::ExtraBold));
    p.drawText(heading, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("LATEST RESULTS"));
    if (f.latest.empty()) {
        p.setPen(kMuted);
        p.setFont(boardFont(u * 2.6, QFont::Normal));
        p.drawText(l.latest.adjusted(0, heading.height(), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("No results announced yet"));
        return;
    }
    for (const ResultCard& card : latestCards(l, f.latest)) paintCard(p, l, card);
}

}  // namespace

int BoardLayout::pages(int rowCount) const {
    const int per = std::max(1, rowsPerPage());
    // Rounds up: 11 rows at 10 a page give (11 + 9) / 10 = 2 pages. No rows still give 1, which
    // boardFrame needs for its clamp.
    return std::max(1, (rowCount + per - 1) / per);
}

QRectF BoardLayout::rowRect(qreal slot) const {
    const qreal gap = unit * 2;
    const qreal width = (rows.width() - gap * (columns - 1)) / columns;
    // Slots before the page go above the first column, slots after it below the last one.
    int column = 0;
    // With 2 columns of 5, slot 7 is column 1, third row; slot -1 lies one row above column 0;
    // slot 10 lies one row below the end of column 1. A fractional slot such as 4.5 stays in
    // column 0, half a row past its last row.
    if (slot > qreal(rowsPerPage() - 1))
        column = columns - 1;
    else if (slot >= 0)
        column = std::min(columns - 1, int(std::floor(slot)) / rowsPerColumn);
    const qreal within = slot - qreal(column * rowsPerColumn);
    return QRectF(rows.left() + column * (width + gap), rows.top() + within * rowHeight, width,
                  rowHeight);
}

BoardLayout boardLayout(const QSize& size) {
    BoardLayout l;
    l.size = size;
    // Held at 1 or more so that the unit stays above 0; the row count below divides by it.
    const qreal w = std::max(1, size.width());
    const qreal h = std::max(1, size.height());
    // 1920 x 1080 gives 10.8 pixels. An upright 1080 x 1920 is measured by its width instead,
    // 607.5 / 100 = 6.075, and its extra height goes to the rows.
    l.unit = std::min(h, w * 9 / 16) / 100;
    const qreal u = l.unit;
    const qreal margin = u * 3;
    l.banner = QRectF(0, 0, w, u * 11);
    l.title = QRectF(margin, l.banner.bottom() + u * 1.5, w - 2 * margin, u * 8);
    // The latest results take the lower two fifths: their names are what people come to read.
    const qreal latestHeight = u * 39;
    l.latest = QRectF(margin, h - u * 2.5 - latestHeight, w - 2 * margin, latestHeight);
    l.rows = QRectF(margin, l.title.bottom() + u, w - 2 * margin,
                    std::max(u * 7, l.latest.top() - u * 2 - l.title.bottom() - u));
    // 1280 x 720 passes (720 * 1.4 = 1008) and gets two columns; 1024 x 768 does not (1075.2) and
    // gets one.
    l.columns = w >= h * 1.4 ? 2 : 1;
    // A hair of slack, so that rounding never costs a row at one size and not at another.
    l.rowsPerColumn = std::max(1, int(l.rows.height() / (u * 7) + 1e-6));
    // The rows share the area out, no taller than 9 units each.
    l.rowHeight = std::min(u * 9, l.rows.height() / l.rowsPerColumn);
    return l;
}

std::vector<ResultCard> latestCards(const BoardLayout& layout,
                                    const std::vector<BoardResult>& latest) {
    const qreal u = layout.unit;
    const qreal headingHeight = u * 4.5;
    const QRectF area(layout.latest.left(), layout.latest.top() + headingHeight,
                      layout.latest.width(), layout.latest.height() - headingHeight);
    const qreal gap = u * 1.5;
    // The width is worked out for kLatestResults cards whatever the number of results, so fewer
    // cards keep their size and leave the right side empty.
    const qreal width = (area.width() - gap * (kLatestResults - 1)) / kLatestResults;
    std::vector<ResultCard> cards;
    for (std::size_t i = 0; i < latest.size() && int(i) < kLatestResults; ++i)
        cards.push_back(resultCard(
            layout,
            QRectF(area.left() + qreal(i) * (width + gap), area.top(), width, area.height()),
            latest[i]));
    return cards;
}

BoardFrame boardFrame(const BoardData& data, const QString& section, int page,
                      const BoardLayout& layout) {
    BoardFrame frame;
    frame.section = section;
    // Set before the early return below, so the latest results are shown even while there are no
    // points.
    frame.latest = data.latest;
    if (!data.pointsConfigured) {
        // Every total is 0 until a point table is imported: nothing to page through.
        frame.noPoints = true;
        return frame;
    }
    // rowsFor returns a vector of its own, which is why this page's rows can be moved out of it
    // further down without touching `data`.
    std::vector<BoardRow> rows = data.rowsFor(section);
    frame.pages = layout.pages(int(rows.size()));
    // A page past the end becomes the last one, for instance when the section now has fewer rows
    // than when the caller chose the page.
    frame.page = std::clamp(page, 0, frame.pages - 1);
    // Page 1 of 14 rows at 10 a page takes rows 10 to 13. With no rows at all, first equals last
    // and frame.rows stays empty, which paintRows shows as a message.
    const std::size_t first = std::size_t(frame.page) * std::size_t(layout.rowsPerPage());
    const std::size_t last = std::min(rows.size(), first + std::size_t(layout.rowsPerPage()));
    if (first < last)
        frame.rows.assign(std::make_move_iterator(rows.begin() + std::ptrdiff_t(first)),
                          std::make_move_iterator(rows.begin() + std::ptrdiff_t(last)));
    return frame;
}

void paintBoard(QPainter& painter, const BoardLayout& layout, const BoardFrame& frame,
                const RowMotion* motion) {
    // The caller gets its painter back with the pen, font, brush and hints it had; the helpers
    // change these freely.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Covers the whole picture first, so nothing of an earlier frame or of an uninitialised image
    // shows through.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(layout.size)), kBackground);
    paintBanner(painter, layout);
    paintTitle(painter, layout, frame);
    paintRows(painter, layout, frame, motion);
    paintLatest(painter, layout, frame);
    painter.restore();
}

QImage renderBoard(const BoardData& data, const QString& section, const QSize& size) {
    // Has to come before the painting: cards and rows are measured with these fonts, and a
    // substitute font would give other widths.
    loadAppFonts();
    QImage image(size, QImage::Format_RGB32);
    const BoardLayout layout = boardLayout(size);
    QPainter painter(&image);
    paintBoard(painter, layout, boardFrame(data, section, 0, layout));
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}
