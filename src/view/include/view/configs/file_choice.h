#pragma once
// The file dialogs of the settings screen's file cards (point table, certificate layout).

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
