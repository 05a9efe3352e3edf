#include "student_delegate.h"

#include <QPainter>

#include "components/common/icons.h"
#include "components/common/name_detail.h"
#include "components/common/theme.h"
#include "view/students/students.h"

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
    // The selected row, and the keyboard's current row while the list has the focus (tinted
    // more, with a bar at its left), so that Enter's target is always visible.
    const bool current = option.state & QStyle::State_HasFocus;
    if (current || (option.state & QStyle::State_Selected)) {
        QColor lit = theme::primary;
        lit.setAlpha(current ? 46 : 28);
        painter->fillRect(r, lit);
        if (current) painter->fillRect(QRect(r.left(), r.top(), 3, r.height()), theme::primary);
    }
    // The icon is rendered once, not per row.
    if (person_.isNull()) person_ = iconPixmap(QStringLiteral("person"), kIconColor, kIconSize);
    painter->drawPixmap(r.left() + kPadX, r.top() + (r.height() - kIconSize) / 2, person_);

    paintNameWithDetail(painter, r.adjusted(kTextX, 0, -kPadX, -1), option.font,
                        index.data(Qt::DisplayRole).toString(),
                        index.data(StudentListModel::DetailRole).toString());

    // A filled rectangle rather than a line: the raster engine strokes a translucent line
    // through its thread pool, which costs more than the rest of the row.
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), kDivider);
    painter->restore();
}

QSize StudentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}
