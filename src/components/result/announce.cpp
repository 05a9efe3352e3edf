/*
 * Stores the text as the widget's description before raising the alert, so a listener that then
 * reads the widget finds it.
 */
#include "components/result/announce.h"

#include <QAccessible>
#include <QWidget>

Announcer& Announcer::instance() {
    static Announcer announcer;
    return announcer;
}

void announce(QWidget* source, const QString& text) {
    source->setAccessibleDescription(text);
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit Announcer::instance().announced(source, text);
}
