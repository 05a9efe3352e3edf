#pragma once
// Counts the paints of a widget, so that a benchmark can wait for the frame a measured step ends
// with and make sure the step did draw. Header only: the benchmarks that draw link Qt Widgets,
// the others do not.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace bench {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace bench
