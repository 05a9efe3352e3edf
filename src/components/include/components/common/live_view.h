#pragma once
// Views of one item (a team, a student, a program) shown in the detail dialog follow the data
// while they are open: the periodic refresh and the other desks change the boxes meanwhile.

#include <boxstore/box.h>

#include <QWidget>
#include <functional>
#include <vector>

// Runs `build`, which gives `view` its layout and children, now; then again once per event-loop
// turn after any change of `boxes` (null handles are left out), each time after the old layout
// and children are gone. Lists and other scroll areas inside the view keep their scroll position,
// and the keyboard focus stays on the control of the same object name, across a rebuild.
void buildFollowing(QWidget* view, const std::vector<boxstore::Box*>& boxes,
                    std::function<void()> build);
