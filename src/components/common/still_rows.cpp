/*
 * Keeps the rows of a view in place for a while after an item changes, so that they do not move
 * under the pointer. A hold remembers the order on show, and arrange() gives that order back while
 * it lasts. When the timer fires or the pointer leaves, the reorder callback runs and the changed
 * row is selected and scrolled into sight; an open dialog puts this off.
 */
#include "components/common/still_rows.h"

#include <QAbstractItemView>
#include <QEvent>
#include <algorithm>

#include "components/common/navigation.h"

namespace {

// A dialog over the window (the next press's question) covers the list without the pointer
// having left it: the rows stay as they are under it.
bool dialogOpen() {
    const Navigator* nav = Navigator::instance();
    return nav && nav->topDialog();
}

}  // namespace

StillRows::StillRows(QAbstractItemView* view, std::function<void()> reorder,
                     std::function<QModelIndex(const QString& key)> find)
    : QObject(view), view_(view), reorder_(std::move(reorder)), find_(std::move(find)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kHoldMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (dialogOpen())
            timer_.start();
        else
            release();
    });
    view->viewport()->installEventFilter(this);
}

void StillRows::hold(const QString& key, std::vector<QString> shown) {
    changed_ = key;
    // A further change during a hold keeps the order remembered first and just renews the key and
    // the timer.
    if (!holding_) {
        heldAt_.clear();
        for (std::size_t i = 0; i < shown.size(); ++i) heldAt_.emplace(std::move(shown[i]), i);
        holding_ = true;
    }
    timer_.start();
}

void StillRows::cancel() {
    holding_ = false;
    heldAt_.clear();
    timer_.stop();
}

void StillRows::release() {
    if (!holding_) return;
    // The hold ends before the callback, so that arrange() called from there no longer returns the
    // held order.
    cancel();
    if (reorder_) reorder_();
    if (!view_ || !find_) return;
    const QModelIndex row = find_(changed_);
    if (!row.isValid()) return;
    view_->setCurrentIndex(row);
    view_->scrollTo(row, QAbstractItemView::EnsureVisible);
}

// Returns indexes into keys. Keys not held share the last place and keep their given order: with
// B, A held, the keys A, C, B give 2, 0, 1.
std::vector<std::size_t> StillRows::arrange(const std::vector<QString>& keys) const {
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!holding_) return order;
    const auto placeOf = [&](std::size_t i) {
        const auto it = heldAt_.find(keys[i]);
        return it == heldAt_.end() ? heldAt_.size() : it->second;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return placeOf(a) < placeOf(b); });
    return order;
}

bool StillRows::eventFilter(QObject* watched, QEvent* event) {
    if (holding_) {
        switch (event->type()) {
            case QEvent::Leave:
                // Released after the event: the view may be in the middle of handling it.
                if (!dialogOpen()) QTimer::singleShot(0, this, &StillRows::release);
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                timer_.start();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}
