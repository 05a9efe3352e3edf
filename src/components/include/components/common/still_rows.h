#pragma once
// Rows that stay still under the pointer. A list ordered by its data (the results screen puts
// announced programs first) would move the row just pressed, and the one the pointer rests on,
// from under a second click, which would then land on another program. After a press that
// changes a row the list holds: every row stays where it is (arrange()) until the pointer has
// left the list, or kHoldMs have passed without a click in it; then the list re-orders (the
// `reorder` it was made with) and the changed row becomes its current row, scrolled into view.
// While a dialog is open over the window (the question of the next press) the rows stay as they
// are: the dialog covers the list, the pointer has not left it.
//
// The list's owner calls hold() after the press, and arrange() wherever it orders its rows; a
// change the owner makes on purpose (a new search) calls cancel() first.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <unordered_map>
#include <vector>

class QAbstractItemView;
class QModelIndex;

class StillRows : public QObject {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 3000;

    // `reorder` draws the list again in its own order; `find` gives the row of a key in the view's
    // model (an invalid index when it has none). The object lives as long as `view`.
    StillRows(QAbstractItemView* view, std::function<void()> reorder,
              std::function<QModelIndex(const QString& key)> find);

    // The row `key` was just changed by a press; `shown` are the keys of the rows as the list
    // shows them now, in order. Starts the hold, or starts its time again.
    void hold(const QString& key, std::vector<QString> shown);
    bool holding() const { return holding_; }
    // Ends the hold at once and re-orders.
    void release();
    // Ends the hold without re-ordering.
    void cancel();

    // The order in which to show rows of `keys` (positions in `keys`): while holding, the keys
    // that were shown when the hold began keep their order and come first, the others follow in
    // their own order; otherwise the order of `keys`.
    std::vector<std::size_t> arrange(const std::vector<QString>& keys) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractItemView> view_;
    std::function<void()> reorder_;
    std::function<QModelIndex(const QString&)> find_;
    QTimer timer_;
    QString changed_;
    std::unordered_map<QString, std::size_t> heldAt_;  // key -> row when the hold began
    bool holding_ = false;
};
