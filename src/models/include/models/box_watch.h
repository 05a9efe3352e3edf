#pragma once
// Turns a box's change notifications into one Qt signal per event-loop turn. A screen that shows
// a box connects changed() to its redraw: a refill of 100,000 records is one redraw, not 100,000.
//
// The box must outlive the watch. Only for use on the thread that runs the event loop (the only
// thread of the application).

#include <boxstore/box.h>

#include <QObject>

class BoxWatch : public QObject {
    Q_OBJECT
public:
    explicit BoxWatch(boxstore::Box& box, QObject* parent = nullptr);
    ~BoxWatch() override;

    boxstore::Box& box() const { return box_; }

signals:
    // Emitted from the event loop after one or more changes of the box; never from inside the
    // store call that made the change.
    void changed();

private:
    boxstore::Box& box_;
    boxstore::Box::ListenerId listener_;
    bool pending_ = false;
};
