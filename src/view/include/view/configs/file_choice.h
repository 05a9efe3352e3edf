#pragma once
// The file dialogs of the settings screen's file cards (point table, certificate layout).

#include <QByteArray>
#include <QFileDialog>
#include <QString>
#include <functional>

// Asks for a file in a file dialog over `screen` (object name "settingsFileDialog") and runs
// `chosen` with the file picked. `filter` as QFileDialog takes it; `saveName` the file offered
// when saving. The dialog answers through the event loop (open(), not exec()), so the screen
// keeps drawing and tests can answer the dialog like any window.
void askForFile(QWidget* screen, QFileDialog::AcceptMode mode, const QString& title,
                const QString& filter, const QString& saveName,
                std::function<void(const QString&)> chosen);

// Writes `bytes` to `path` whole or not at all and says so in a message bar: "<What> exported to
// PATH", or in red "Could not write the <what> to PATH: reason". `what` is in lower case ("point
// table"). True when the file was written.
bool exportSettingsFile(const QString& path, const QByteArray& bytes, const QString& what);

// The bytes of a settings file picked for import, or in `error` why it cannot be read ("The file
// cannot be read: …." or, past 1 MiB, "The file is far too large for a <what>.").
struct SettingsFileBytes {
    QByteArray bytes;
    QString error;
};
SettingsFileBytes readSettingsFile(const QString& path, const QString& what);
