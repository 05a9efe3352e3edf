// Certificates drawn on the documents' canvas: the designed certificate, the texts of a
// pre-printed form (with its grid and boxes for the screen), and the alignment page.

#include "functions/print/certificates.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <optional>

#include "functions/print/pdf_canvas.h"
#include "table_document.h"

namespace {

using print::Align;
using print::Face;
using print::PdfCanvas;
using print::TextBlock;
using print::TextStyle;

// The layout measures in millimetres and the canvas in points, 72 to the inch of 25.4 mm, so 1 mm
// is about 2.835 points and a 297 mm page is 841.89 points wide.
constexpr double kPointsPerMm = 72.0 / 25.4;
const QColor kPrimary(0x62, 0x94, 0x8B);
const QColor kAccent(0xC2, 0x43, 0x32);
const QColor kGrey(0x55, 0x55, 0x55);
// The grid of the alignment page and of the preview of a pre-printed form: every millimetre
// faint, every 5 mm and 10 mm stronger.
const QColor kGridMm(0xE6, 0xEE, 0xEC);
const QColor kGrid5(0xC9, 0xDA, 0xD6);
const QColor kGrid10(0x93, 0xB4, 0xAE);
// The boxes of the fields: the alignment page and the preview draw them in the accent colour and
// nothing else in it, so that a reader of the rendered page can find them.
const QColor kFieldBox = kAccent;

// Centre leaves the switch and shares the final return, so a value outside the enumeration is
// centred too. There is no default case, which lets a compiler warn when a new alignment is not
// handled.
print::Align alignOf(FieldAlign align) {
    switch (align) {
        case FieldAlign::Left:
            return Align::Left;
        case FieldAlign::Right:
            return Align::Right;
        case FieldAlign::Centre:
            break;
    }
    return Align::Centre;
}

// Both the texts and the outlines of the fields take their rectangle from here, so a box on the
// preview or the alignment page is exactly where the text is printed. A field at x = 10 mm starts
// 28.35 points from the left edge.
QRectF boxOf(const CertificateField& field) {
    return QRectF(field.x * kPointsPerMm, field.y * kPointsPerMm, field.width * kPointsPerMm,
                  field.height * kPointsPerMm);
}

TextStyle style(Face face, double size, Align align = Align::Centre, bool bold = false,
                QColor colour = Qt::black) {
    TextStyle s;
    s.face = face;
    s.size = size;
    s.align = align;
    s.bold = bold;
    // Wrapping is off in every style made here; the blocks of DesignedPage get their width through
    // TextBlock::fit() instead.
    s.wrap = false;
    s.colour = colour;
    return s;
}

// The millimetre grid over the whole page; with `scale`, the millimetres along the top and left
// edges every 10 mm.
void drawGrid(PdfCanvas& canvas, const QSizeF& pageMm, bool scale) {
    const double w = pageMm.width() * kPointsPerMm, h = pageMm.height() * kPointsPerMm;
    // The passes go from fine to coarse because positions coincide: the line at 10 mm is drawn in
    // all three, and the last, strongest one has to end up on top.
    for (int pass = 0; pass < 3; ++pass) {
        const int step = pass == 0 ? 1 : pass == 1 ? 5 : 10;
        const QColor colour = pass == 0 ? kGridMm : pass == 1 ? kGrid5 : kGrid10;
        const double width = pass == 0 ? 0.2 : pass == 1 ? 0.35 : 0.5;
        // The page size is cut to whole millimetres and the end is included: a 210 mm side gets
        // lines from 0 to 210, a 215.9 mm side gets its last one at 215.
        for (int x = 0; x <= int(pageMm.width()); x += step)
            canvas.drawLine({x * kPointsPerMm, 0}, {x * kPointsPerMm, h}, width, colour);
        for (int y = 0; y <= int(pageMm.height()); y += step)
            canvas.drawLine({0, y * kPointsPerMm}, {w, y * kPointsPerMm}, width, colour);
    }
    if (!scale) return;
    const TextStyle small = style(Face::Body, 6, Align::Left, false, kGrey);
    // The labels start at 10 and stop short of the far edge, where the text would fall outside the
    // page: a 210 mm side is labelled 10 to 200. Each label is set 1 point past its line.
    for (int x = 10; x < int(pageMm.width()); x += 10)
        canvas.drawText(QRectF(x * kPointsPerMm + 1, 1, 30, 8), QString::number(x), small);
    for (int y = 10; y < int(pageMm.height()); y += 10)
        canvas.drawText(QRectF(1, y * kPointsPerMm + 1, 30, 8), QString::number(y), small);
}

// The designed certificate, laid out for one page size. The texts that are the same on every
// certificate are shaped once and drawn on each page.
class DesignedPage {
public:
    // `page` is in points, not millimetres. The constructor prepares everything that does not
    // depend on a certificate, so draw() can be called any number of times afterwards.
    DesignedPage(const CertificateLayout& layout, const QSizeF& page, const QDate& printedOn)
        : layout_(layout), w_(page.width()), h_(page.height()) {
        // The design's measures are written for a page of 841.89 × 595.28 points (A4 landscape)
        // and multiplied by this scale. Taking the smaller ratio keeps them within both sides: the
        // same sheet upright gives min(0.707, 1.414) = 0.707.
        s_ = std::min(w_ / 841.89, h_ / 595.28);
        // Leaves a margin of 80 scaled points on each side, matching the x at which the centred
        // texts start. It must be set before the first block() call below, which reads it as the
        // default width.
        textWidth_ = w_ - 160 * s_;
        title_ = block(layout.text(TextId::Title),
                       style(Face::Title, 40 * s_, Align::Centre, false, kAccent));
        presented_ = block(layout.text(TextId::PresentedTo), style(Face::Body, 14 * s_));
        awardedFor_ = block(layout.text(TextId::AwardedFor), style(Face::Body, 13 * s_));
        QString date = certificateDate(layout, printedOn);
        if (!layout.text(TextId::DateLabel).isEmpty())
            date = layout.text(TextId::DateLabel) + QStringLiteral(": ") + date;
        date_ = block(date, style(Face::Body, 11 * s_));
        // The width of 220 equals the length of the signature lines in draw(), which run 110 to
        // each side of their centre; change the two together.
        for (int i = 0; i < 2; ++i)
            signatures_[i] =
                block(layout.text(i == 0 ? TextId::FirstSignature : TextId::SecondSignature),
                      style(Face::Body, 11 * s_), 220 * s_);
    }

    // `y` runs down the page as a cursor: each text adds its height and the gap after it, so a
    // missing part moves the following ones up. The number, the duplicate mark, the date and the
    // signatures have fixed places and do not follow it.
    void draw(PdfCanvas& canvas, const Certificate& c, const QImage* header) {
        // The border: a thin accent line outside a broad line in the primary colour.
        canvas.strokeRect(QRectF(18 * s_, 18 * s_, w_ - 36 * s_, h_ - 36 * s_), 1.2 * s_, kAccent);
        canvas.strokeRect(QRectF(26 * s_, 26 * s_, w_ - 52 * s_, h_ - 52 * s_), 3 * s_, kPrimary);
        canvas.strokeRect(QRectF(32 * s_, 32 * s_, w_ - 64 * s_, h_ - 64 * s_), 0.6 * s_, kPrimary);

        const QString number =
            layout_.text(TextId::NumberLabel).isEmpty()
                ? QString::number(c.number)
                : layout_.text(TextId::NumberLabel) + QLatin1Char(' ') + QString::number(c.number);
        canvas.drawText(QRectF(w_ - 250 * s_, 42 * s_, 200 * s_, 14 * s_), number,
                        style(Face::Body, 10 * s_, Align::Right, false, kGrey));
        // Sits directly under the number, whose box ends at 42 + 14 = 56.
        if (c.printedBefore() && layout_.markDuplicates)
            canvas.drawText(QRectF(w_ - 250 * s_, 56 * s_, 200 * s_, 16 * s_),
                            layout_.text(TextId::Duplicate),
                            style(Face::Body, 12 * s_, Align::Right, true, kAccent));

        double y = 44 * s_;
        if (header && !header->isNull()) {
            // The image may take at most 46% of the page's width and 15% of its height, with its
            // proportions kept. On A4 landscape that is 387.3 × 89.3 points: an image twice as
            // wide as high would be 193.6 high at full width, so it shrinks to 178.6 × 89.3.
            const double maxW = w_ * 0.46, maxH = h_ * 0.15;
            double iw = maxW, ih = maxW * header->height() / std::max(1, header->width());
            // The width has to be reduced first, as it needs the old height; the comma operator
            // guarantees that order.
            if (ih > maxH) iw = iw * maxH / ih, ih = maxH;
            canvas.beginTag(print::Tag::Figure);
            canvas.drawImage(QRectF((w_ - iw) / 2, y, iw, ih), *header);
            canvas.endTag(print::Tag::Figure);
            y += ih + 14 * s_;
        }
        canvas.beginTag(print::Tag::Heading);
        y += drawBlock(canvas, title_, y) + 14 * s_;
        canvas.endTag(print::Tag::Heading);
        y += drawBlock(canvas, presented_, y) + 16 * s_;
        y += canvas.drawText(QRectF(80 * s_, y, textWidth_, 50 * s_), c.student,
                             style(Face::Title, 38 * s_, Align::Centre, true), true) +
             10 * s_;
        if (!c.team.isEmpty())
            y += canvas.drawText(QRectF(80 * s_, y, textWidth_, 22 * s_), c.team,
                                 style(Face::Body, 16 * s_), true);
        // Added whether or not there is a team, so the gap before the award's introduction stays
        // the same.
        y += 30 * s_;
        y += drawBlock(canvas, awardedFor_, y) + 8 * s_;
        // Collecting the parts in a list puts the separator only between two of them: a place
        // without a grade, or a grade without a place, stands alone.
        QStringList award;
        if (!c.award.place.isEmpty()) award << placeInWords(layout_, c.award.place);
        if (!c.award.grade.isEmpty()) award << gradeInWords(layout_, c.award.grade);
        y += canvas.drawText(QRectF(80 * s_, y, textWidth_, 30 * s_),
                             award.join(QStringLiteral(" · ")),
                             style(Face::Body, 22 * s_, Align::Centre, true, kAccent), true) +
             18 * s_;
        const QString prefix = layout_.text(TextId::ProgramPrefix);
        y += canvas.drawText(QRectF(80 * s_, y, textWidth_, 24 * s_),
                             prefix.isEmpty() ? c.program : prefix + QLatin1Char(' ') + c.program,
                             style(Face::Body, 17 * s_, Align::Centre, true), true) +
             2 * s_;
        canvas.drawText(QRectF(80 * s_, y, textWidth_, 18 * s_), c.section,
                        style(Face::Body, 13 * s_, Align::Centre, false, kGrey), true);

        // Date in the middle, the two signature lines left and right of it, near the bottom.
        const double lineY = h_ - 92 * s_;
        drawBlock(canvas, date_, lineY - date_.lineHeight());
        for (int i = 0; i < 2; ++i) {
            // The centres mirror each other at 22% and 78% of the width; on A4 landscape the left
            // line runs from about 75 to 295 points.
            const double cx = i == 0 ? w_ * 0.22 : w_ * 0.78;
            canvas.drawLine({cx - 110 * s_, lineY}, {cx + 110 * s_, lineY}, 0.8 * s_);
            canvas.drawText(signatures_[i], {cx - 110 * s_, lineY + 5 * s_});
        }
    }

private:
    // A negative `width` stands for the full text width, which is why textWidth_ has to be known
    // before this is called.
    TextBlock block(const QString& text, const TextStyle& s, double width = -1) const {
        TextBlock b(text, s);
        b.fit(width < 0 ? textWidth_ : width);
        return b;
    }
    // A block fitted to the text width, centred on the page at `y`; returns its height.
    double drawBlock(PdfCanvas& canvas, const TextBlock& b, double y) const {
        canvas.drawText(b, {80 * s_, y});
        // A block that reports no lines still counts as one line high, so an empty text keeps its
        // room in the layout.
        return b.lineHeight() * std::max(1, b.lineCount());
    }

    // Held by reference and read again in draw(), so the layout must outlive this object.
    const CertificateLayout& layout_;
    double w_, h_, s_ = 1, textWidth_ = 0;
    // Empty until the constructor's body assigns them: they cannot be built in the initialiser
    // list because block() depends on the scale and width computed there.
    TextBlock title_{QString(), {}}, presented_{QString(), {}}, awardedFor_{QString(), {}},
        date_{QString(), {}};
    std::array<TextBlock, 2> signatures_{TextBlock(QString(), {}), TextBlock(QString(), {})};
};

// Draws the texts of one certificate on the current page, each in its own box. A field that is
// hidden, or whose text is empty, such as the place of someone who has only a grade, leaves no
// trace.
void drawFieldTexts(PdfCanvas& canvas, const CertificateLayout& layout, const Certificate& c,
                    const QDate& printedOn) {
    for (const FieldInfo& info : kCertificateFields) {
        const CertificateField& field = layout.field(info.id);
        if (!field.visible) continue;
        const QString text = certificateFieldText(layout, c, info.id, printedOn);
        if (text.isEmpty()) continue;
        canvas.drawText(boxOf(field), text, style(Face::Body, field.size, alignOf(field.align)),
                        true);
    }
}

// Each visible field's box; with `names`, its name and position inside it.
void drawFieldBoxes(PdfCanvas& canvas, const CertificateLayout& layout, bool names) {
    for (const FieldInfo& info : kCertificateFields) {
        const CertificateField& field = layout.field(info.id);
        if (!field.visible) continue;
        const QRectF box = boxOf(field);
        canvas.strokeRect(box, names ? 0.8 : 0.4, kFieldBox);
        if (!names) continue;
        // The name is converted with its explicit length, so it need not end in a null character.
        // Position and size are shown in millimetres as the layout holds them, not in the points
        // used for drawing.
        const QString label =
            QStringLiteral("%1  (%2, %3 mm; %4 × %5 mm; %6 pt)")
                .arg(QString::fromUtf8(info.label.data(), qsizetype(info.label.size())))
                .arg(field.x)
                .arg(field.y)
                .arg(field.width)
                .arg(field.height)
                .arg(field.size);
        // The label is at most 8 points and otherwise 60% of the box's height, so that it fits low
        // boxes: one 3 mm high is 8.5 points and gets text of 5.1.
        canvas.drawText(box.adjusted(2, 1, -2, 0), label,
                        style(Face::Body, std::min(8.0, box.height() * 0.6), Align::Left), true);
    }
}

}  // namespace

// False is the same condition on which generateCertificates() gives up for designed paper;
// pre-printed paper does not use the header image.
bool prepareCertificateDrawing() { return print::headerImage() != nullptr; }

QSizeF certificatePageSize(const CertificateLayout& layout) {
    return layout.pageSizeMm() * kPointsPerMm;
}

// A date text set in the layout is used word for word and `printedOn` is then ignored. Otherwise
// the month is written in English whatever the computer's locale, with no leading zero on the day.
QString certificateDate(const CertificateLayout& layout, const QDate& printedOn) {
    const QString& fixed = layout.text(TextId::Date);
    if (!fixed.isEmpty()) return fixed;
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(printedOn, QStringLiteral("d MMMM yyyy"));
}

// An empty result tells drawFieldTexts() to print nothing for the field; that is how the duplicate
// mark stays off a first print.
QString certificateFieldText(const CertificateLayout& layout, const Certificate& c, FieldId id,
                             const QDate& printedOn) {
    switch (id) {
        case FieldId::Name:
            return c.student;
        case FieldId::Team:
            return c.team;
        case FieldId::Program:
            return c.program;
        case FieldId::Section:
            return c.section;
        case FieldId::Place:
            return c.award.place.isEmpty() ? QString() : placeInWords(layout, c.award.place);
        case FieldId::Grade:
            return gradeInWords(layout, c.award.grade);
        case FieldId::Date:
            return certificateDate(layout, printedOn);
        case FieldId::Number:
            // Put together in the same way as the number in DesignedPage::draw(); a change to one
            // belongs in the other, or the two kinds of paper will differ.
            return layout.text(TextId::NumberLabel).isEmpty()
                       ? QString::number(c.number)
                       : layout.text(TextId::NumberLabel) + QLatin1Char(' ') +
                             QString::number(c.number);
        case FieldId::Duplicate:
            return c.printedBefore() && layout.markDuplicates ? layout.text(TextId::Duplicate)
                                                              : QString();
    }
    return {};
}

// Gives one page per certificate, in the order received; the pointers are dereferenced unchecked,
// so none may be null. `view` matters only for pre-printed paper. On failure the returned document
// has no bytes and carries an error text.
Document generateCertificates(const CertificateLayout& layout,
                              const std::vector<const Certificate*>& certificates,
                              const QDate& printedOn, const QString& title, CertificateView view) {
    const QSizeF page = certificatePageSize(layout);
    print::DocumentInfo info;
    info.title = title;
    info.subject = QStringLiteral("%1 certificate(s)").arg(certificates.size());
    PdfCanvas canvas(info);
    const bool designed = layout.paper == PaperKind::Designed;
    const QImage* header = designed ? print::headerImage() : nullptr;
    if (designed && !header) return {{}, print::headerImageError()};
    // Built once for the whole run, and only for designed paper, so the shared texts are not
    // shaped again for each page.
    std::optional<DesignedPage> designedPage;
    if (designed) designedPage.emplace(layout, page, printedOn);
    for (const Certificate* c : certificates) {
        canvas.beginPage(page.width(), page.height());
        if (designed) {
            designedPage->draw(canvas, *c, header);
            continue;
        }
        // The grid and boxes are for the screen and must stay off the real form. They are drawn
        // before the texts, which then lie on top.
        if (view == CertificateView::Preview) {
            drawGrid(canvas, layout.pageSizeMm(), false);
            drawFieldBoxes(canvas, layout, false);
        }
        drawFieldTexts(canvas, layout, *c, printedOn);
    }
    // An empty selection still yields a page, with a message in place of a certificate, so the
    // page count is 1 and not 0.
    if (certificates.empty()) {
        canvas.beginPage(page.width(), page.height());
        canvas.drawText(QRectF(40, 40, page.width() - 80, 40),
                        QStringLiteral("Nobody earns a certificate here by the office's rule."),
                        style(Face::Body, 14));
    }
    const int pages = canvas.pageCount();
    QByteArray pdf = canvas.finish();
    // Empty output is how finish() reports failure; the reason is then read from the canvas.
    if (pdf.isEmpty())
        return {{}, QStringLiteral("The certificates cannot be written: %1").arg(canvas.error())};
    Document out(std::move(pdf), {});
    out.name = title;
    out.pages = pages;
    return out;
}

// Needs only the layout, no certificate: it shows the grid with its millimetre scale and the named
// boxes, to be held against the pre-printed form. The boxes come from the same conversion as the
// printed texts, so an offset seen here applies to them as well.
Document generateAlignmentPage(const CertificateLayout& layout) {
    const QSizeF page = certificatePageSize(layout);
    print::DocumentInfo info;
    info.title = QStringLiteral("Certificates – Alignment page");
    info.subject = QStringLiteral("The fields of the pre-printed certificate form");
    PdfCanvas canvas(info);
    canvas.beginPage(page.width(), page.height());
    drawGrid(canvas, layout.pageSizeMm(), true);
    drawFieldBoxes(canvas, layout, true);
    QByteArray pdf = canvas.finish();
    if (pdf.isEmpty())
        return {{}, QStringLiteral("The alignment page cannot be written: %1").arg(canvas.error())};
    Document out(std::move(pdf), {});
    out.name = info.title;
    out.pages = 1;
    return out;
}
