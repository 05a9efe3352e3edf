#pragma once
// The look shared by the browsing lists of the standings screens (the team standings, a team's
// members, the champions): rows of an icon, a title and an optional value at the right end, a
// thin divider under each row, an always-visible scroll bar, and a row opened by a tap or by
// Enter or Space. Also the centred empty state these screens show instead of a list.

#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

// Roles a browsing list's model answers besides Qt::DisplayRole (the title).
namespace rowrole {
inline constexpr int Icon = Qt::UserRole + 1;      // QString: the Material icon name
inline constexpr int Trailing = Qt::UserRole + 2;  // QString: the value at the right end
}  // namespace rowrole

// Paints one row: the icon in grey, the title, and the trailing value either as plain text or
// as a small tag filled in the accent colour with white text.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Trailing { Text, Tag };
    ListRowDelegate(Trailing trailing, int rowHeight, int iconSize, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Trailing trailing_;
    int rowHeight_;
    int iconSize_;
};

// A list view of `model` drawn by `delegate` (the view takes the delegate), rows of one height,
// the vertical scroll bar always shown. `open` runs with the row tapped, or chosen with Enter,
// Return or Space.
QListView* browsingList(QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                        std::function<void(int row)> open, QWidget* parent = nullptr);

// Centred `message` with a raised `buttonLabel` button under it that runs `action`. Object names:
// "emptyMessage" and "emptyAction".
QWidget* emptyState(const QString& message, const QString& buttonLabel,
                    std::function<void()> action);
