#include "models/box_watch.h"

#include <QMetaObject>

BoxWatch::BoxWatch(boxstore::Box& box, QObject* parent) : QObject(parent), box_(box) {
    listener_ = box_.listen([this](std::span<const boxstore::BoxEvent>) {
        if (pending_) return;
        pending_ = true;
        // Queued with this object as context: dropped if the watch is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                emit changed();
            },
            Qt::QueuedConnection);
    });
}

BoxWatch::~BoxWatch() { box_.unlisten(listener_); }
