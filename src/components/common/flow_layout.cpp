/*
 * Lays items out from left to right at their preferred widths and starts a new line when the next
 * one does not fit. arrange() answers both questions Qt asks: heightForWidth() runs it to measure
 * only, and setGeometry() runs it again to place the items, so both break lines by the same rules.
 * Items that report themselves empty take no room and no spacing.
 */
#include "components/common/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt() gives null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return int(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// Room for the largest single item, not for all of them: the height that wrapping needs comes from
// heightForWidth().
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown++ > 0 ? horizontal_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);

    // Lines of items, each item at its preferred width (no wider than the area).
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    std::vector<std::vector<Placed>> lines(1);
    int x = 0;
    for (QLayoutItem* item : shown) {
        const QSize hint = item->sizeHint();
        // Shrunk to the area, but the item's own minimum wins, so an item may reach past the right
        // edge.
        const int width =
            std::max(std::min(hint.width(), area.width()), item->minimumSize().width());
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        // In an area 100 wide with spacing 8, items of 40, 40 and 30 break before the third: it
        // would start at 96 and end at 126. The first item of a line is taken however wide it is,
        // or an empty line would come before it.
        if (!lines.back().empty() && x + width > area.width()) {
            lines.emplace_back();
            x = 0;
        }
        lines.back().push_back({item, QSize(width, height)});
        x += width + horizontal_;
    }

    int y = area.top();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].empty()) continue;
        int lineHeight = 0;
        for (const Placed& p : lines[l]) lineHeight = std::max(lineHeight, p.size.height());
        if (apply) {
            int left = area.left();
            for (std::size_t i = 0; i < lines[l].size(); ++i) {
                const Placed& p = lines[l][i];
                const bool last = l + 1 == lines.size() && i + 1 == lines[l].size();
                // QRect::right() is one less than the real edge, hence the + 1. The max keeps the
                // item from sliding back over its neighbour.
                const int at =
                    lastAtEnd_ && last ? std::max(left, area.right() + 1 - p.size.width()) : left;
                p.item->setGeometry(
                    QRect(QPoint(at, y + (lineHeight - p.size.height()) / 2), p.size));
                left = at + p.size.width() + horizontal_;
            }
        }
        y += lineHeight + (l + 1 < lines.size() ? vertical_ : 0);
    }
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}
