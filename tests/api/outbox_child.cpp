/*
 * Sets up its own store and settings, makes one flag change and then keeps the event loop turning
 * so that the request can leave.
 */
#include "outbox_child.h"

#include <boxstore/store.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "api/outbox.h"
#include "api_fixture.h"
#include "functions/settings.h"
#include "models/db.h"

int runOutboxChild(int argc, char** argv) {
    if (argc != 4) return 2;
    boxstore::Store store(QString::fromLocal8Bit(argv[2]).toStdString());
    DB::program = &store.open("programBox");
    DB::outbox = &store.open("outboxBox");
    DB::history = &store.open("resultHistoryBox");
    AppSettings settings;
    settings.baseUrl = QUrl(QString::fromLocal8Bit(argv[3]));
    settings.probeUrl = settings.baseUrl.resolved(QUrl(QStringLiteral("probe")));
    settings.apiKey = kApiKey;
    setAppSettings(settings);

    // With an hour between retries, no timed resend can fall within this process's ten seconds.
    Outbox outbox(std::chrono::hours(1));
    if (!changeProgramFlag(ProgramFlag::ResultDeclared, QStringLiteral("7"), true)) return 4;
    // Output to a pipe is buffered and a kill flushes nothing.
    std::puts("pressed");
    std::fflush(stdout);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}
