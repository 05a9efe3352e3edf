#pragma once
// Texts that appear by themselves (a chip, a validation message, a confirmation) are told to
// assistive technology as alerts, so a screen reader speaks them without the user moving there.

#include <QObject>
#include <QString>

class QWidget;

// Gives `source` the accessible description `text`, raises an accessibility alert event for it
// (delivered while an assistive technology is listening) and emits Announcer::announced().
void announce(QWidget* source, const QString& text);

// Every alert of announce() as a signal, for what shows or records alerts in the application
// itself (and for tests, which run without an assistive technology).
class Announcer : public QObject {
    Q_OBJECT
public:
    static Announcer& instance();

signals:
    void announced(QWidget* source, const QString& text);
};
