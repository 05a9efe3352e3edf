/*
 * Takes the program from its arguments to an open store with the DB handles set. startUp parses
 * the command line, loads the settings and publishes them before it opens the store, and stops at
 * the first problem with a text in error. openFestStore opens the boxes in the order of kBoxNames,
 * and the result owns the store the handles point into.
 */
#include "functions/startup.h"

#include <boxstore/error.h>

#include <QDir>
#include <QFileInfo>

#include "functions/settings_loader.h"
#include "functions/store_recovery.h"
#include "models/db.h"

namespace {

// The handles do not own their boxes, so they must not outlive the store. A handle added to the
// table in openFestStore belongs here too.
void clearHandles() {
    DB::program = nullptr;
    DB::students = nullptr;
    DB::programList = nullptr;
    DB::campus = nullptr;
    DB::rankPoint = nullptr;
    DB::outbox = nullptr;
    DB::announcementLog = nullptr;
    DB::certificateLayout = nullptr;
    DB::certificateNumbers = nullptr;
    DB::history = nullptr;
}

}  // namespace

StartupResult openFestStore(const QString& storeDir) {
    StartupResult out;
    out.storeDir = storeDir;
    if (storeDir.isEmpty()) {
        out.error = QStringLiteral(
            "The platform gives no application data directory; start with "
            "--data-dir DIR.");
        return out;
    }
    const QFileInfo dirInfo(storeDir);
    if (dirInfo.exists() && !dirInfo.isDir()) {
        out.error = QStringLiteral("The store directory %1 cannot be used: it is not a directory.")
                        .arg(QDir::toNativeSeparators(storeDir));
        return out;
    }
    // mkpath creates missing parents and also succeeds when the directory is already there.
    if (!QDir().mkpath(storeDir)) {
        out.error = QStringLiteral("The store directory %1 cannot be created.")
                        .arg(QDir::toNativeSeparators(storeDir));
        return out;
    }

    // In the platform's own form, so that the file names in the store's error texts are too.
    auto store = std::make_unique<boxstore::Store>(
        QDir::toNativeSeparators(QDir(storeDir).absolutePath()).toStdString(),
        [](const boxstore::RecoveryNote& note) { StoreRecoveries::instance().record(note); });
    // Paired with kBoxNames by position. The null first entry is for a box that is opened but gets
    // no handle in DB.
    boxstore::Box** handles[] = {nullptr,
                                 &DB::program,
                                 &DB::students,
                                 &DB::programList,
                                 &DB::campus,
                                 &DB::rankPoint,
                                 &DB::outbox,
                                 &DB::announcementLog,
                                 &DB::certificateLayout,
                                 &DB::certificateNumbers,
                                 &DB::history};
    // Catches a missing or extra entry, not two in the wrong order.
    static_assert(std::size(handles) == std::size(kBoxNames));
    for (std::size_t i = 0; i < std::size(kBoxNames); ++i) {
        const char* name = kBoxNames[i];
        try {
            boxstore::Box& box = store->open(name, boxOpenOptions(name));
            if (handles[i]) *handles[i] = &box;
        } catch (const std::exception& e) {
            // The local store is destroyed on return, so handles set by earlier rounds would
            // dangle.
            clearHandles();
            // Lets the caller tell a box locked by another holder from a damaged or unreadable
            // one.
            out.boxesHeldElsewhere = dynamic_cast<const boxstore::BoxLockHeld*>(&e) != nullptr;
            out.error =
                QStringLiteral("Cannot open the box %1 (file %2): %3")
                    .arg(
                        QLatin1String(name),
                        QDir::toNativeSeparators(QString::fromStdString(store->dataFilePath(name))),
                        QString::fromUtf8(e.what()));
            return out;
        }
    }
    // Only the owning pointer moves; the store stays where it is and the handles remain valid.
    out.store = std::move(store);
    return out;
}

StartupResult startUp(const QStringList& arguments, const QString& executableDir) {
    StartupResult out;
    const CommandLine commandLine = parseCommandLine(arguments);
    if (!commandLine.error.isEmpty()) {
        out.error = commandLine.error + QStringLiteral("\n\n") + commandLineHelp();
        return out;
    }
    // Answered before the settings are loaded, so a broken settings file cannot block the help.
    if (commandLine.helpRequested) {
        out.helpRequested = true;
        return out;
    }
    const LoadedSettings loaded = loadSettings(executableDir, commandLine.settingsFile);
    if (!loaded.error.isEmpty()) {
        out.error = loaded.error;
        return out;
    }
    // Must come before the store opens: opening can record a recovery, which writes a console
    // line, and this call gives the console the key to hide.
    setAppSettings(loaded.settings);
    return openFestStore(storeDirectory(commandLine));
}
