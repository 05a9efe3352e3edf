#pragma once
// Turns the change notifications of one box, or of several, into one Qt signal per event-loop
// turn. A screen connects changed() to its redraw and watches every box it reads: a refill of
// 100,000 records, or changes to four boxes within one turn, is one redraw, not 100,000.
//
// The boxes must outlive the watch. Only for use on the thread that runs the event loop (the only
// thread of the application).

#include <boxstore/box.h>

#include <QObject>
#include <utility>
#include <vector>

class BoxWatch : public QObject {
    Q_OBJECT
public:
    explicit BoxWatch(boxstore::Box& box, QObject* parent = nullptr);
    // Watches each of `boxes` that is open (null handles are left out).
    explicit BoxWatch(const std::vector<boxstore::Box*>& boxes, QObject* parent = nullptr);
    ~BoxWatch() override;

signals:
    // Emitted from the event loop after one or more changes of the boxes; never from inside the
    // store call that made the change.
    void changed();

private:
    void watch(boxstore::Box& box);

    std::vector<std::pair<boxstore::Box*, boxstore::Box::ListenerId>> watched_;
    bool pending_ = false;
};
