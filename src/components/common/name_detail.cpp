#include "components/common/name_detail.h"

#include <QApplication>
#include <QCache>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "components/common/theme.h"

namespace {

constexpr int kGap = 8;

}  // namespace

QFont detailFont(const QFont& font) {
    QFont small = font;
    small.setPixelSize(std::max(9, (font.pixelSize() > 0 ? font.pixelSize() : 14) - 2));
    return small;
}

namespace {

// One line of text shaped once, for both its width and its drawing: a row's name or detail in
// Malayalam or Arabic costs more to shape than the rest of the row to paint.
class OneLine {
public:
    OneLine(const QString& text, const QFont& font) : layout_(text, font) {
        // The shaped glyphs are kept with the layout: without this, endLayout() lets them go and
        // each drawing shapes the text again.
        layout_.setCacheEnabled(true);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout_.setTextOption(option);
        layout_.beginLayout();
        line_ = layout_.createLine();
        if (line_.isValid()) line_.setLineWidth(1e6);
        layout_.endLayout();
    }
    int width() const { return line_.isValid() ? int(std::ceil(line_.naturalTextWidth())) : 0; }
    // Drawn from `x`, centred in the height of `rect`.
    void draw(QPainter* p, int x, const QRect& rect) const {
        if (line_.isValid())
            layout_.draw(p, QPointF(x, rect.top() + (rect.height() - line_.height()) / 2));
    }

private:
    QTextLayout layout_;
    QTextLine line_;
};

struct LineKey {
    QString text;
    QFont font;
    bool operator==(const LineKey&) const = default;
};

size_t qHash(const LineKey& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font); }

// `text` shaped in `font`, kept for the next paints: a list paints its rows again on each
// change above it (a hover, a dialog opening over it), and shaping is most of a row's cost.
// Enough lines are kept for the rows of a few lists on a large screen.
const OneLine& shapedLine(const QString& text, const QFont& font) {
    static QCache<LineKey, OneLine> kept(2048);
    LineKey key{text, font};
    if (const OneLine* line = kept.object(key)) return *line;
    auto* line = new OneLine(text, font);
    kept.insert(std::move(key), line);  // the newest: none of those in use is dropped for it
    return *line;
}

}  // namespace

void paintNameWithDetail(QPainter* p, const QRect& rect, const QFont& font, const QString& name,
                         const QString& given) {
    // The same separator as between the detail's own parts (joinNameParts), so that the name's
    // last word and the detail's first never read as one name.
    const QString detail = given.isEmpty() ? given : QStringLiteral("· ") + given;
    const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute;
    const QFontMetrics nameMetrics(font);
    const QFont small = detailFont(font);
    const QFontMetrics smallMetrics(small);
    // Each text is shaped once and drawn as shaped; only one that does not fit is elided (and
    // shaped again). The detail keeps up to half the line; the name takes the rest.
    const OneLine& detailLine = shapedLine(detail, small);
    const int detailWant = detail.isEmpty() ? 0 : detailLine.width() + kGap;
    const int nameRoom = std::max(0, rect.width() - std::min(detailWant, rect.width() / 2));
    const OneLine& nameLine = shapedLine(name, font);
    const bool nameFits = nameLine.width() <= nameRoom;
    const QString shownName =
        nameFits ? name : nameMetrics.elidedText(name, Qt::ElideRight, nameRoom);
    const int nameWidth = nameFits ? nameLine.width() : nameMetrics.horizontalAdvance(shownName);
    p->save();
    p->setFont(font);
    p->setPen(theme::onBackground);
    if (nameFits)
        nameLine.draw(p, rect.left(), rect);
    else
        p->drawText(QRect(rect.left(), rect.top(), nameWidth + 1, rect.height()),
                    align | Qt::TextForceLeftToRight, shownName);
    if (!detail.isEmpty()) {
        const int x = rect.left() + nameWidth + kGap;
        const int room = rect.right() - x;
        if (room > 0) {
            p->setFont(small);
            p->setPen(theme::secondaryText);
            if (detailLine.width() <= room)
                detailLine.draw(p, x, rect);
            else
                p->drawText(QRect(x, rect.top(), room + 1, rect.height()),
                            align | Qt::TextForceLeftToRight,
                            smallMetrics.elidedText(detail, Qt::ElideRight, room));
        }
    }
    p->restore();
}

QRect paintAside(QPainter* p, const QRect& rect, const QFont& font, const QString& aside) {
    if (aside.isEmpty()) return rect;
    const QFont small = detailFont(font);
    const QFontMetrics metrics(small);
    // The advance rounded up: rounded to the nearest pixel it can fall short of the text's
    // fractional width, and the text would be elided for want of part of a pixel.
    const int width =
        std::min(int(std::ceil(QFontMetricsF(small).horizontalAdvance(aside))), rect.width() / 3);
    if (width <= 0) return rect;
    p->save();
    p->setFont(small);
    p->setPen(theme::secondaryText);
    p->drawText(QRect(rect.right() - width, rect.top(), width + 1, rect.height()),
                Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute | Qt::TextForceLeftToRight,
                metrics.elidedText(aside, Qt::ElideRight, width));
    p->restore();
    return rect.adjusted(0, 0, -(width + kGap), 0);
}

void NameDetailDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // Must follow initStyleOption(), which fills the text from the model; otherwise the style
    // would draw it as well.
    plain.text.clear();  // the ground, the focus and the icon as the style draws them
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, p, widget);
    QRect textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &plain, widget).adjusted(2, 0, -4, 0);
    textRect = paintAside(p, textRect, option.font, index.data(AsideRole).toString());
    paintNameWithDetail(p, textRect, option.font, index.data(Qt::DisplayRole).toString(),
                        index.data(DetailRole).toString());
}

QSize NameDetailDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem probe = option;
    initStyleOption(&probe, index);
    const bool icon = probe.features & QStyleOptionViewItem::HasDecoration;
    if (!measured_ || measured_->font != probe.font ||
        measured_->decoration != probe.decorationSize || measured_->icon != icon) {
        probe.text = QStringLiteral("Xg");  // a line's full height, ascent and descent
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        measured_ = Measured{probe.font, probe.decorationSize, icon,
                             style->sizeFromContents(QStyle::CT_ItemViewItem, &probe, {}, widget)};
    }
    return measured_->size;
}
