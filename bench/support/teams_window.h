#pragma once
// The Teams screen open in a 1280 x 760 window, through the navigation service as the
// application opens it, without its fade-in (which would repaint it many times over while a
// benchmark measures). For the benchmarks that time what Teams does while its boxes change.

#include "navigator_window.h"
#include "view/teams/teams.h"

namespace bench {

struct TeamsWindow : NavigatorWindow {
    Teams* teams = new Teams;  // owned by the window once placed

    TeamsWindow() {
        nav.replacePage(teams);
        teams->setGraphicsEffect(nullptr);
    }
};

}  // namespace bench
