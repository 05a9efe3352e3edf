#pragma once
// A 1280 x 760 window with the navigation service over it, shown, as the application opens its
// screens: for the benchmarks that open a screen or a dialog through it.

#include <QWidget>

#include "components/common/navigation.h"

namespace bench {

struct NavigatorWindow {
    QWidget window;
    Navigator nav{&window};

    NavigatorWindow() {
        window.resize(1280, 760);
        window.show();
    }
};

}  // namespace bench
