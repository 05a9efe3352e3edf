/*
 * Launches the server binary through QProcess and learns its address from its standard output.
 * start() must succeed before the base URL means anything, since the port is known only from the
 * line the child prints; stop() ends that child and does nothing when none runs. runToExit() uses
 * a process of its own and leaves the member alone.
 */
#include "fest_server_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <algorithm>

bool FestServerProcess::start(const QStringList& arguments) {
    process_.setProgram(QStringLiteral(FEST_SERVER_BINARY));
    process_.setArguments(arguments + QStringList{"--port", "0"});
    process_.start();
    if (!process_.waitForStarted(10000)) return false;

    static const QRegularExpression ready(R"(^listening on (http://127\.0\.0\.1:\d+/)\s*$)");
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // Takes whole lines only, so a ready line that arrives in two pieces is not matched
        // half-read.
        while (process_.canReadLine()) {
            const auto match = ready.match(QString::fromUtf8(process_.readLine()));
            if (match.hasMatch()) {
                baseUrl_ = QUrl(match.captured(1));
                return true;
            }
        }
        if (process_.state() == QProcess::NotRunning) return false;
        // Waits at most 500 ms at a time, so the child's state and the deadline are looked at
        // again.
        process_.waitForReadyRead(
            static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500)));
    }
    return false;
}

int FestServerProcess::runToExit(const QStringList& arguments, QString* standardError) {
    QProcess process;
    process.start(QStringLiteral(FEST_SERVER_BINARY), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (standardError) *standardError = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void FestServerProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

QString FestServerProcess::errorOutput() {
    return QString::fromUtf8(process_.readAllStandardError());
}
