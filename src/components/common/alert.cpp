/*
 * Makes registered widget classes appear to assistive technology as alert messages, and announces
 * a widget on request. One accessibility factory serves them all by looking the class name up in a
 * shared list.
 */
#include "components/common/alert.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QByteArrayList>
#include <QWidget>

namespace {

QByteArrayList& alertClasses() {
    static QByteArrayList classes;
    return classes;
}

QAccessibleInterface* alertAccessible(const QString& className, QObject* object) {
    // Null leaves the object to Qt's other factories.
    if (!object || !object->isWidgetType() || !alertClasses().contains(className.toLatin1()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
}

}  // namespace

void registerAlertClass(const char* className) {
    QByteArrayList& classes = alertClasses();
    if (classes.contains(className)) return;
    // The list is empty only before the first registration, so the factory is installed once.
    if (classes.isEmpty()) QAccessible::installFactory(alertAccessible);
    classes.append(className);
}

void raiseAlert(QWidget* widget) {
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
