#include "components/common/drop_down.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace {

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

}  // namespace

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    view()->setObjectName(QStringLiteral("dropDownList"));
}

void DropDown::showPopup() {
    QComboBox::showPopup();
    // The list takes the keyboard as it opens, and a list view given the focus makes its first
    // row current: Down would then go to the second. With nothing chosen nothing is current.
    if (currentIndex() < 0 && view()->selectionModel())
        view()->selectionModel()->clearCurrentIndex();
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

void DropDown::keyPressEvent(QKeyEvent* event) {
    // Up with nothing chosen would go before the first item and choose nothing.
    const bool plain = !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
    if (event->key() == Qt::Key_Up && plain && currentIndex() < 0) {
        for (int row = 0; row < count(); ++row) {
            const QModelIndex item = model()->index(row, modelColumn(), rootModelIndex());
            if (!(model()->flags(item) & Qt::ItemIsEnabled)) continue;
            setCurrentIndex(row);
            emit activated(row);
            emit textActivated(itemText(row));
            break;
        }
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
