#pragma once
// Opens the participant picker (SearchSelect) over the dialogs already open.

#include <QString>

#include "components/result/search_select.h"

class DialogOverlay;
class QWidget;

// Opens a picker of the participations of `programId` as a dialog over the window that holds
// `context` (the window's topmost dialog, the result entry, stays open beneath it), as wide as
// that dialog. `onSelect`
// runs with the chosen entry before the picker closes. Returns the picker's overlay, null without
// a window.
DialogOverlay* searchDropDown(QWidget* context, ParticipantCallback onSelect,
                              const QString& programId);
