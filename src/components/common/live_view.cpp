#include "components/common/live_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QLayout>
#include <QScrollBar>

#include "models/box_watch.h"

void buildFollowing(QWidget* view, const std::vector<boxstore::Box*>& boxes,
                    std::function<void()> build) {
    build();
    auto* watch = new BoxWatch(boxes, view);
    QObject::connect(watch, &BoxWatch::changed, view, [view, build = std::move(build)] {
        QHash<QString, int> scrolls;
        for (const auto* area : view->findChildren<QAbstractScrollArea*>())
            if (!area->objectName().isEmpty())
                scrolls.insert(area->objectName(), area->verticalScrollBar()->value());
        const QWidget* focus = QApplication::focusWidget();
        const QString focusName =
            focus && view->isAncestorOf(focus) ? focus->objectName() : QString();

        for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
        delete view->layout();
        build();
        // A layout shows the children added to a visible parent only on a later turn of the
        // event loop; they are shown now, so that the focus can be put back on them at once
        // (and a dialog closing in the same turn can hand the keyboard to them).
        for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();

        if (view->layout()) view->layout()->activate();
        for (auto* area : view->findChildren<QAbstractScrollArea*>()) {
            const auto saved = scrolls.constFind(area->objectName());
            if (saved == scrolls.cend()) continue;
            if (auto* items = qobject_cast<QAbstractItemView*>(area)) items->doItemsLayout();
            area->verticalScrollBar()->setValue(*saved);
        }
        if (!focusName.isEmpty())
            if (auto* again = view->findChild<QWidget*>(focusName)) again->setFocus();
    });
}
