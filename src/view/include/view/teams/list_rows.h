#pragma once
// The look shared by the browsing lists of the standings screens (the team standings, a team's
// members, the champions): rows of an icon, a title and an optional value at the right end, a
// thin divider under each row, an always-visible scroll bar, and a row opened by a tap or by
// Enter or Space. Also the centred empty state these screens show instead of a list, the program
// row of the programs and results screens (a name, its section and a button at the right end),
// and the taps of lists whose rows change data.

#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class QLabel;

// Roles a browsing list's model answers besides Qt::DisplayRole (the title).
namespace rowrole {
inline constexpr int Icon = Qt::UserRole + 1;      // QString: the Material icon name
inline constexpr int Trailing = Qt::UserRole + 2;  // QString: the value at the right end
inline constexpr int Key = Qt::UserRole + 3;       // QString: what identifies the row's item
inline constexpr int Leading = Qt::UserRole + 4;   // QString: a short text in a badge (a place)
inline constexpr int Subtitle = Qt::UserRole + 5;  // QString: a second line under the title
}  // namespace rowrole

// Paints one row: the icon in grey (or, for a row with a leading text, that text on a dark green
// disc), the title (with the subtitle under it in the secondary text colour, when the row has
// one), and the trailing value either as plain text or as a small tag filled in the accent colour
// with white text.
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

// The ground of a row: tinted when it is the keyboard's current or the selected row, lighter
// under the pointer. And the thin divider under a row.
void paintRowGround(QPainter* painter, const QStyleOptionViewItem& option);
void paintRowDivider(QPainter* painter, const QRect& row);

// After a list was drawn afresh: makes `current` (an index of the new rows, or none) the view's
// current row again without scrolling to it, and puts the view back at the vertical `scroll`
// position it had.
void keepPlace(QAbstractItemView* view, const QModelIndex& current, int scroll);

// What a program row shows: the icon, the name elided before its optional tag (the id of a
// program whose name and section another shares, in the secondary text colour) and its section
// in small bold capitals (accent colour), an optional small mark after the section, an optional
// state word before a round button at the right end (its icon, drawn on a tinted disc of its
// colour when `buttonDisc`).
struct ProgramRowLook {
    QString icon;
    QColor iconColor;
    QString name;
    QString tag;  // programIdTag(id) when the name is shared, else empty
    QString section;
    QString mark;  // a Material icon name, or empty
    QColor markColor;
    QString buttonIcon;
    QColor buttonColor;
    bool buttonDisc = false;
    // A word for the row's state, in its colour, before the button ("Synced"), so that the
    // button reads as the press it is; empty for none.
    QString state;
    QColor stateColor;
};

// What a program list shows in place of its rows when the search text or the section chosen
// (its key; "all" for none) leaves none: "No programs match “kolkali”", "No Junior programs",
// "No Junior programs match “kolkali”"; for a list of results (`results`) a section alone says
// "No Junior program has a result yet". Empty while neither narrows the list. The label is
// named "noMatch"; it is told to assistive technology as an alert whenever its text changes.
QString noProgramsMatch(const QString& search, const QString& section, bool results = false);
// The area that stands in a list's place then, named `objectName`, with the label near its top;
// `label` is set to the label.
QWidget* noMatchArea(const QString& objectName, QLabel*& label);
// Sets the label's text (and accessible name), told as an alert when it is a new, non-empty one.
void showNoMatch(QLabel* label, const QString& text);

// Where the button of a program row lies within the row's rectangle: 40 px square, 12 px from
// the right end, centred in height.
QRect programRowButton(const QRect& row);
// Paints the ground and the content of a program row (not its divider).
void paintProgramRow(QPainter* painter, const QStyleOptionViewItem& option,
                     const ProgramRowLook& look);

// What lies under a point of a list whose rows change data: the row, named by what identifies it
// across redraws (a program id), and the part of the row (0 the row itself, 1 its button ...).
// An empty `row` is nothing that takes a tap.
struct TapTarget {
    QString row;
    int part = 0;
    bool operator==(const TapTarget&) const = default;
};

// Makes the taps on `view`'s rows safe for data: a tap acts when the left button is released over
// the same target it was pressed on (the same row, found again by its id if the list was redrawn
// meanwhile, and the same part); a press that began on another target does nothing, and the
// second press of a double click is no press at all, so a double click is one tap, acted on the
// row that was under the pointer at the first click. `locate` names the target under a point of
// the viewport; `act` runs with the target of a tap. The view keeps its own handling of presses
// (the current row follows them).
void actOnTaps(QAbstractItemView* view, std::function<TapTarget(const QPoint&)> locate,
               std::function<void(const TapTarget&)> act);
