/*
 * Folds a burst of box events into one queued emission: the first event sets pending_ and posts a
 * call, and later events return early until that call runs.
 */
#include "models/box_watch.h"

#include <QMetaObject>

BoxWatch::BoxWatch(boxstore::Box& box, QObject* parent) : QObject(parent) { watch(box); }

BoxWatch::BoxWatch(const std::vector<boxstore::Box*>& boxes, QObject* parent) : QObject(parent) {
    for (boxstore::Box* box : boxes)
        if (box) watch(*box);
}

void BoxWatch::watch(boxstore::Box& box) {
    const auto id = box.listen([this](std::span<const boxstore::BoxEvent>) {
        if (pending_) return;
        pending_ = true;
        // Queued with this object as context: dropped if the watch is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so that a change made by a slot of changed() queues
                // another emission.
                pending_ = false;
                emit changed();
            },
            Qt::QueuedConnection);
    });
    watched_.emplace_back(&box, id);
}

BoxWatch::~BoxWatch() {
    for (const auto& [box, id] : watched_) box->unlisten(id);
}
