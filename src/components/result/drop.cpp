/*
 * Shows the participant picker, giving up before it is built when there is no Navigator or the
 * context belongs to another window.
 */
#include "components/result/drop.h"

#include "components/common/navigation.h"

DialogOverlay* searchDropDown(QWidget* context, ParticipantCallback onSelect,
                              const QString& programId) {
    Navigator* nav = Navigator::instance();
    if (!nav || (context && context->window() != nav->host()->window())) return nullptr;
    auto* picker = new SearchSelect(std::move(onSelect), programId);
    DialogOverlay* overlay = nav->showDialog(picker);
    picker->setFocus(Qt::PopupFocusReason);
    return overlay;
}
