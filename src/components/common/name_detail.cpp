#include "components/common/name_detail.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "components/common/theme.h"

void paintNameWithDetail(QPainter* p, const QRect& rect, const QFont& font, const QString& name,
                         const QString& detail) {
    constexpr int kGap = 8;
    const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute;
    const QFontMetrics nameMetrics(font);
    QFont small = font;
    small.setPixelSize(std::max(9, (font.pixelSize() > 0 ? font.pixelSize() : 14) - 2));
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
