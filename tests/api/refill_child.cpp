/*
 * Runs one program download and counts the box's records twice, when the download reports
 * completion and again after the refill, turning the outcome into an exit code.
 */
#include "refill_child.h"

#include <boxstore/store.h>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "api/api.h"
#include "api_fixture.h"
#include "functions/settings.h"
#include "models/db.h"

int runRefillChild(int argc, char** argv) {
    if (argc != 5) return 2;
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString baseUrl = QString::fromLocal8Bit(argv[3]);
    const bool kill = qstrcmp(argv[4], "kill") == 0;

    boxstore::Store store(dir.toStdString());
    DB::program = &store.open("programBox");
    AppSettings settings;
    settings.baseUrl = QUrl(baseUrl);
    settings.apiKey = kApiKey;
    setAppSettings(settings);

    // This variable, not the result of exec(), is returned, so each path that ends the loop sets
    // it first or leaves the 3.
    int code = 3;  // the download never completed
    getPrograms([&code, kill] {
        if (DB::program->count() != 2) {
            code = 4;  // the old records went out of sight before the refill
            QCoreApplication::exit(code);
            return;
        }
        std::puts("waiting");
        std::fflush(stdout);
#ifndef _WIN32
        // SIGKILL runs no destructors, so the store is never closed in order.
        if (kill) ::kill(getpid(), SIGKILL);
#endif
        // Let the 500 ms wait and the refill run, then leave.
        QTimer::singleShot(1500, [&code] {
            // Two old records and three new ones make the counts tell old from new.
            code = DB::program->count() == 3 ? 0 : 5;
            QCoreApplication::exit(code);
        });
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
    QCoreApplication::exec();
    return code;
}
