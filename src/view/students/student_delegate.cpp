#include "student_delegate.h"

#include <QPainter>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace {
constexpr int kPadX = 16;
constexpr int kIconSize = 24;
constexpr int kTextX = kPadX + kIconSize + 24;
const QColor kIconColor(0, 0, 0, 138);
const QColor kDivider(0, 0, 0, 31);
}  // namespace

void StudentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver) painter->fillRect(r, QColor(0, 0, 0, 10));
    if (option.state & QStyle::State_Selected) {
        QColor lit = theme::primary;
        lit.setAlpha(option.state & QStyle::State_HasFocus ? 46 : 28);
        painter->fillRect(r, lit);
    }
    // The icon is rendered once, not per row.
    if (person_.isNull()) person_ = iconPixmap(QStringLiteral("person"), kIconColor, kIconSize);
    painter->drawPixmap(r.left() + kPadX, r.top() + (r.height() - kIconSize) / 2, person_);

    painter->setFont(option.font);
    painter->setPen(theme::onBackground);
    const QRect textRect = r.adjusted(kTextX, 0, -kPadX, -1);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(name, Qt::ElideRight, textRect.width()));

    painter->setPen(kDivider);
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->restore();
}

QSize StudentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}
