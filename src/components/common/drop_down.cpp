#include "components/common/drop_down.h"

#include <QAbstractItemView>

namespace {

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

}  // namespace

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    view()->setObjectName(QStringLiteral("dropDownList"));
}

void DropDown::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (!keepVisible_ || !keepVisible_->isVisible() || popup == window()) return;
    const QRect list = popup->geometry();
    const QRect keep = globalRect(keepVisible_);
    if (!list.intersects(keep)) return;
    // Where it covers the control, try just below the field, then just above it, each only when
    // the list stays inside the window and clear of the control.
    const QRect area = globalRect(window());
    const QRect field = globalRect(this);
    QRect below = list, above = list;
    below.moveTop(field.bottom() + 2);
    above.moveBottom(field.top() - 2);
    for (const QRect& place : {below, above}) {
        if (area.contains(place) && !place.intersects(keep)) {
            popup->move(place.topLeft());
            return;
        }
    }
}
