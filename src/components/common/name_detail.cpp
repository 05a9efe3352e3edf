#include "components/common/name_detail.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "components/common/theme.h"

namespace {

constexpr int kGap = 8;

// The detail's font: two pixels smaller than the line's.
QFont smallFont(const QFont& font) {
    QFont small = font;
    small.setPixelSize(std::max(9, (font.pixelSize() > 0 ? font.pixelSize() : 14) - 2));
    return small;
}

}  // namespace

void paintNameWithDetail(QPainter* p, const QRect& rect, const QFont& font, const QString& name,
                         const QString& given) {
    // The same separator as between the detail's own parts (joinNameParts), so that the name's
    // last word and the detail's first never read as one name.
    const QString detail = given.isEmpty() ? given : QStringLiteral("· ") + given;
    const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute;
    const QFontMetrics nameMetrics(font);
    const QFont small = smallFont(font);
    const QFontMetrics smallMetrics(small);
    // The detail keeps up to half the line; the name takes the rest.
    const int detailWant = detail.isEmpty() ? 0 : smallMetrics.horizontalAdvance(detail) + kGap;
    const int nameRoom = std::max(0, rect.width() - std::min(detailWant, rect.width() / 2));
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, nameRoom);
    const int nameWidth = nameMetrics.horizontalAdvance(shownName);
    p->save();
    p->setFont(font);
    p->setPen(theme::onBackground);
    p->drawText(QRect(rect.left(), rect.top(), nameWidth + 1, rect.height()),
                align | Qt::TextForceLeftToRight, shownName);
    if (!detail.isEmpty()) {
        const int x = rect.left() + nameWidth + kGap;
        const int room = rect.right() - x;
        if (room > 0) {
            p->setFont(small);
            p->setPen(theme::secondaryText);
            p->drawText(QRect(x, rect.top(), room + 1, rect.height()),
                        align | Qt::TextForceLeftToRight,
                        smallMetrics.elidedText(detail, Qt::ElideRight, room));
        }
    }
    p->restore();
}

QRect paintAside(QPainter* p, const QRect& rect, const QFont& font, const QString& aside) {
    if (aside.isEmpty()) return rect;
    const QFont small = smallFont(font);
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
