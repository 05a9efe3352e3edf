#pragma once
// The programs screen: every program of the program box with its result-sync state, section chips
// (All, Minor ... Senior) and a search by words as you type (programSearchMatches: name, id and
// section), which narrow the list together, and the program's view on a tap. When they leave no
// program, "No programs match “…”" stands in place of the list.
//
// The list is redrawn from the program box once per event-loop turn after any change of the box;
// a redraw keeps the search text and shows its matches among the new records. The current
// program stays current, and the list keeps its scroll position, across a redraw.
//
// Keyboard: in the list, Up/Down move between programs, Enter opens the current program's view
// and Space switches its result sync (with Undo offered). Object names: "programsSearch",
// "programsSections" (a SectionBar, buttons "section_<key>"), "programsList", "programsNoMatch"
// (its label "noMatch"), "programsEmpty", "programsFetch".

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>
#include <vector>

#include "functions/search.h"
#include "models/records.h"

class BoxWatch;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class StillRows;

// The displayed programs, in the order of the program box.
class ProgramListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // TagRole: programIdTag(id) when another program shares the name and section, else empty.
    // SyncActionRole: what a press of the result-sync button does ("Mark the result synced").
    enum Role { SectionRole = Qt::UserRole + 1, SyncedRole, IdRole, TagRole, SyncActionRole };

    using QAbstractListModel::QAbstractListModel;

    // Reads every program of `box` as the full list and shows those that match the search. A
    // record that does not read as a program (see ProgramObj) is left out and noted once.
    void load(const boxstore::Box& box);
    // Shows the programs that match `search` (programSearchMatches), in full-list order; an
    // empty text shows all of them. The search stays for later loads.
    void filter(const QString& search);
    // Shows only the programs of the section `key` ("all": every section), with the search.
    void setSection(const QString& key);
    const QString& search() const { return search_; }
    const QString& section() const { return section_; }

    // The program of a displayed row, read from the box (nothing if it is no longer there or
    // cannot be read).
    std::optional<ProgramObj> program(int row) const;
    int fullCount() const { return static_cast<int>(full_.size()); }
    // The displayed row of the program `id`, or -1.
    int rowOf(const QString& id) const;
    // The ids of the displayed rows, in order.
    std::vector<QString> shownIds() const;
    // While `still` holds, the displayed rows keep its order across loads (StillRows::arrange).
    void setStillRows(const StillRows* still) { still_ = still; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // What a row shows, taken from the record once per redraw; the whole program is read from
    // the box only when a row is used.
    struct Row {
        boxstore::Key key;
        QString id;
        QString name;
        QString section;
        bool synced = false;
        bool shared = false;  // another program has the same name and section
    };
    void applySearch();

    const boxstore::Box* box_ = nullptr;  // the box of the last load()
    const StillRows* still_ = nullptr;
    std::vector<Row> full_;
    QString search_;
    QString section_ = QStringLiteral("all");
    SearchTexts texts_;  // name, id and section of each of full_, for the search
    std::vector<int> rows_;
};

// One program row: palette icon, name, section in upper case in the accent colour, the state
// ("Synced" in green, "Not synced" in red) and the result-sync button on the right (a green sync
// icon or a red crossed-out one on a tinted disc), whose tooltip says what a press does ("Mark
// the result not synced", "Mark the result synced"). The screen turns taps on the button into a
// sync press and taps elsewhere on the row into opening the program.
class ProgramRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 56;

    // Where the result-sync button sits in a row whose rectangle is `row`.
    static QRect syncButtonRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

class Programs : public QWidget {
    Q_OBJECT
public:
    explicit Programs(QWidget* parent = nullptr);

    ProgramListModel* model() const { return model_; }

    // Switches the result sync of `program`: writes the record with the flag flipped at once,
    // tells the server without waiting, and offers Undo (pressResultSync); the rows stay still
    // meanwhile. A failed write shows a red message bar.
    void toggleSync(const ProgramObj& program);
    // Opens the program's view in the detail dialog.
    static void openProgram(const ProgramObj& program);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    // The list, the no-match line or the empty state, as the model's rows say.
    void showArea();

    QLineEdit* search_;
    QLabel* noMatch_;
    QListView* list_;
    QStackedWidget* area_;
    ProgramListModel* model_;
    BoxWatch* watch_ = nullptr;
    StillRows* still_ = nullptr;
};
