#pragma once
// Start-up up to the first window: command line, settings, store directory, store and boxes.
// Plain functions, so that tests can run them without a window. main() shows the error text of a
// start-up that stopped (a message box and standard error) and exits with a non-zero status.

#include <boxstore/store.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "models/db.h"

struct StartupResult {
    // The open store, which must live until the process ends; null when start-up stopped.
    std::unique_ptr<boxstore::Store> store;
    QString storeDir;
    bool helpRequested = false;  // --help: the caller prints commandLineHelp() and exits 0
    // Why start-up stopped, naming the setting, directory or file; empty on success.
    QString error;
    // Start-up stopped because a box is open in another process: another instance of the
    // application runs with this store directory.
    bool boxesHeldElsewhere = false;
};

// Creates the store directory when it is missing, opens the boxes of kBoxNames in order, each
// with boxOpenOptions (damage and unreadable files recovered, what is removed kept beside the box,
// each recovery recorded in StoreRecoveries), and points the handles of DB at them. On failure (a
// link where a box file should be, a box held by another process, a file that cannot be read or
// written) returns a null store with `error` set, naming the box and its file, and leaves every
// DB handle null; nothing in the directory is changed beyond the store's own recoveries.
StartupResult openFestStore(const QString& storeDir);

// The whole start-up before the window: parses `arguments` (arguments[0] is the program name),
// loads and checks the settings (zelvari.ini is looked for in `executableDir`) and installs them
// with setAppSettings(), then openFestStore() in the store directory.
StartupResult startUp(const QStringList& arguments, const QString& executableDir);
