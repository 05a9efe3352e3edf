#include "components/result/drop.h"

#include "components/common/navigation.h"

DialogOverlay* searchDropDown(QWidget* context, ParticipantCallback onSelect,
                              const QString& programId) {
    Navigator* nav = Navigator::instance();
    if (!nav || (context && context->window() != nav->host()->window())) return nullptr;
    auto* picker = new SearchSelect(std::move(onSelect), programId);
    // As wide as the dialog it is opened over (the entry dialog): the names, teams and ids get
    // all the room that dialog has.
    if (const DialogOverlay* under = nav->topDialog(); under && under->content())
        if (const int width = under->content()->width(); width > 0) picker->setFixedWidth(width);
    DialogOverlay* overlay = nav->showDialog(picker);
    picker->setFocus(Qt::PopupFocusReason);
    return overlay;
}
