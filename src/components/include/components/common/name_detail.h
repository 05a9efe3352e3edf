#pragma once
// One line of a list row that names a person: the name, then, after a " · ", what tells people of
// the same name apart (their team and Morvane ID, joined by joinNameParts) in smaller grey text.
// The name keeps the line's start and gives way first when the line is short; the detail is
// elided after it.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

class QPainter;

// The detail's smaller text for a line in `font`: two pixels smaller, and never under 9 pixels.
// The window's fonts are sized in pixels, so scaling their point size (-1 for them) is no way to
// get it.
QFont detailFont(const QFont& font);

// Paints `name` in `font` and "· " and `detail` after it, in `rect` (vertically centred, left to
// right whatever the script of the name, so the detail stays after it).
void paintNameWithDetail(QPainter* painter, const QRect& rect, const QFont& font,
                         const QString& name, const QString& detail);

// Paints `aside` (what stands beside a row's text: a participant's result) at the right end of
// `rect`, in the detail's smaller grey text, and returns what is left of `rect` before it for
// the rest of the row; `rect` itself when `aside` is empty. The aside keeps up to a third of
// the line.
QRect paintAside(QPainter* painter, const QRect& rect, const QFont& font, const QString& aside);

// A list row drawn by the style (its ground, focus and icon) with, in place of its text, the name
// (Qt::DisplayRole) and its detail after it (DetailRole) as paintNameWithDetail paints them, and
// the aside (AsideRole) at the row's end as paintAside paints it.
class NameDetailDelegate : public QStyledItemDelegate {
public:
    static constexpr int DetailRole = Qt::UserRole + 1;
    static constexpr int AsideRole = Qt::UserRole + 2;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // One line of the row's font beside its icon, whatever the texts: measured once per font and
    // icon size, so that laying out a list of many rows shapes none of their texts.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Measured {
        QFont font;
        QSize decoration;
        bool icon = false;
        QSize size;
    };
    mutable std::optional<Measured> measured_;
};
