#pragma once
// The look of one row of the student list: a person icon, the student's name followed by the team
// and Morvane ID in smaller grey text, and a thin divider under the row.

#include <QPixmap>
#include <QStyledItemDelegate>

class StudentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 52;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable QPixmap person_;  // the row icon, rendered on the first paint
};
