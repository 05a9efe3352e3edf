// zelvari [--data-dir DIR] [--settings FILE] | --check-settings FILE
//
// Start-up: the toolkit, the settings, the store directory, the boxes, the outbox of flag
// uploads, the record of announcements the scoreboard shows, the certificate numbers and the
// participation refresh, then the window. A start-up that stops early (a bad setting, a store
// directory that cannot be created, a box that cannot be opened) prints the problem on standard
// error, shows it in a message box and exits with status 1. Under the offscreen platform
// (QT_QPA_PLATFORM=offscreen) the message box is skipped, since nobody could close it.
//
// One instance runs per data folder (functions/single_instance.h). A start whose data folder is
// in use by a running instance asks that instance to bring its window forward and exits with
// status 0, printing nothing; the running instance notes on standard output that it did. When
// the boxes are held but nobody answers, start-up stops with "Zelvari Software is already running
// with this data folder."
//
// ZELVARI_QUIT_AFTER_MS: when this environment variable holds a number, the application quits
// that many milliseconds after the window has been shown. Tests and scripted screenshots use it;
// it is ignored when unset.

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "api/download_status.h"
#include "api/outbox.h"
#include "components/common/theme.h"
#include "functions/certificates/numbers.h"
#include "functions/result_history.h"
#include "functions/scoreboard/announcement_log.h"
#include "functions/scoring/ranked_index.h"
#include "functions/settings.h"
#include "functions/settings_loader.h"
#include "functions/single_instance.h"
#include "functions/startup.h"
#include "models/console.h"
#include "models/process_end.h"
#include "view/my_app.h"

namespace {

bool canShowDialogs() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int stopStartup(const QString& problem) {
    consoleLine(QStringLiteral("Zelvari Software cannot start: ") + problem, stderr);
    if (canShowDialogs())
        QMessageBox::critical(nullptr, QStringLiteral("Zelvari Software"),
                              QStringLiteral("Zelvari Software cannot start.\n\n") + problem);
    return 1;
}

// How long a start whose data folder's boxes are held keeps asking their holder to answer: it
// opens its boxes before it listens, and answers once its window is up.
constexpr int kHolderAnswerMs = 5000;

// Asks the instance holding `dataDir` to bring its window forward until it answers or
// kHolderAnswerMs have passed.
bool waitForHolderToShow(const QString& dataDir) {
    const QDeadlineTimer deadline(kHolderAnswerMs);
    while (!deadline.hasExpired()) {
        if (askRunningInstanceToShow(dataDir, int(deadline.remainingTime()))) return true;
        QThread::msleep(100);
    }
    return false;
}

int stopAlreadyRunning(const QString& detail) {
    const QString problem =
        QStringLiteral("Zelvari Software is already running with this data folder.");
    consoleLine(problem, stderr);
    consoleLine(detail, stderr);
    if (canShowDialogs())
        QMessageBox::warning(nullptr, QStringLiteral("Zelvari Software"),
                             problem + QStringLiteral("\n\nIts window did not answer. ") + detail);
    return 1;
}

// The whole run; main() ends the process with its status once everything here is gone.
int runApplication(int argc, char** argv) {
    // --help needs no window system: answer it before the toolkit looks for a display, so that
    // it works on a machine without one (an installed package checked over ssh, for instance).
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        const CommandLine early = parseCommandLine(arguments);
        if (early.helpRequested) {
            std::fputs(qPrintable(commandLineHelp()), stdout);
            return 0;
        }
        // The installer's settings page asks this before it writes zelvari.ini: the built-in
        // defaults with that file over them, checked by the rules every start applies.
        if (early.error.isEmpty() && !early.checkSettingsFile.isEmpty()) {
            const QString problem = loadSettings(QString(), early.checkSettingsFile).error;
            std::fputs(qPrintable(problem.isEmpty() ? QStringLiteral("The settings are usable.\n")
                                                    : problem + QLatin1Char('\n')),
                       stdout);
            std::fflush(stdout);
            return problem.isEmpty() ? 0 : 1;
        }
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvari"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvari Software"));
    theme::apply(app);

    // A data folder in use: its window comes forward, and this start ends here.
    const CommandLine commandLine = parseCommandLine(app.arguments());
    if (commandLine.error.isEmpty()) {
        const QString dataDir = storeDirectory(commandLine);
        if (!dataDir.isEmpty() && askRunningInstanceToShow(dataDir)) return 0;
    }

    StartupResult started = startUp(app.arguments(), QCoreApplication::applicationDirPath());
    if (started.helpRequested) {
        std::fputs(qPrintable(commandLineHelp()), stdout);
        return 0;
    }
    if (started.boxesHeldElsewhere) {
        if (waitForHolderToShow(started.storeDir)) return 0;
        return stopAlreadyRunning(started.error);
    }
    if (!started.store) return stopStartup(started.error);
    // Later starts with this data folder find this instance from now on.
    InstanceServer instances(started.storeDir);
    if (!instances.listening()) {
        consoleLine(
            QStringLiteral("Later starts with this data folder cannot reach this window: ") +
            instances.errorString());
    }
    // The boxes stay open until the process ends (their lock files stay with them): the store is
    // deliberately never destroyed, so nothing can reach a closed box during shutdown.
    (void)started.store.release();

    // The ranked participations in memory for the whole run: the standings, champions, results
    // and the dashboard's counts answer from it, the picker and the program and student views
    // list their participations from it, and it follows the boxes' changes.
    const auto rankedIndex = RankedIndex::ofDb();
    Outbox outbox;
    AnnouncementRecorder announcements(*DB::announcementLog, *DB::program);
    // Every certificate the rule gives keeps one number from the moment a result earns it.
    CertificateNumberRecorder certificateNumbers(*DB::certificateNumbers, *DB::programList,
                                                 *DB::certificateLayout);
    ParticipationRefresh refresh(std::chrono::minutes(appSettings().participationRefreshMinutes));
    // The result history's index is built here, not when the first program view opens.
    loadHistoryIndex();
    MyApp window;
    window.show();
    QObject::connect(&instances, &InstanceServer::showRequested, &window, [&window] {
        window.bringForward();
        consoleLine(
            QStringLiteral("Another start with this data folder brought the window forward."));
    });

    bool ok = false;
    const int quitAfterMs = qEnvironmentVariableIntValue("ZELVARI_QUIT_AFTER_MS", &ok);
    if (ok && quitAfterMs >= 0) QTimer::singleShot(quitAfterMs, &app, &QCoreApplication::quit);

    const int status = app.exec();
    // The next start then finds the numbers caught up with the boxes as they are left, and
    // reads nothing for them.
    certificateNumbers.settle();
    return status;
}

}  // namespace

int main(int argc, char** argv) { endProcess(runApplication(argc, argv)); }
