#pragma once
// One walk over a widget tree that finds what a user would see as broken layout: a visible
// control whose text does not fit it (its size below what its size hint or its font needs), a
// widget squeezed below its minimum size, a laid-out widget that sticks out of its parent, two
// laid-out siblings that lie over each other, and a control in a table's cell that the table cuts
// at its left or right edge (its rows may scroll; its columns show whole). Widgets placed by hand
// (overlays, message bars, a scroll area's own parts) are free to overlap; only what a layout
// places is held to it.

#include <QString>
#include <QStringList>

class QWidget;

// The faults found under `root` (its visible descendants), one line each, naming the widget by
// its class, object name and text.
QStringList layoutFaults(QWidget* root);
