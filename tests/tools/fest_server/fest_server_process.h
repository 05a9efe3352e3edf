#pragma once
// A fest-server child process for one test: started on port 0, its port read from the line it
// prints when ready, stopped (SIGTERM, then SIGKILL) when the object goes away.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

class FestServerProcess {
public:
    FestServerProcess() = default;
    ~FestServerProcess() { stop(); }
    FestServerProcess(const FestServerProcess&) = delete;
    FestServerProcess& operator=(const FestServerProcess&) = delete;

    // Starts fest-server with `arguments` plus "--port 0" and waits up to 60 s for it to listen.
    // False when it exits or stays silent; errorOutput() tells why.
    bool start(const QStringList& arguments);
    // Runs fest-server to completion (for options it refuses); its exit code, -1 when it hung.
    static int runToExit(const QStringList& arguments, QString* standardError = nullptr);
    void stop();

    QUrl baseUrl() const { return baseUrl_; }  // "http://127.0.0.1:PORT/"
    QUrl url(const QString& relative) const { return baseUrl_.resolved(QUrl(relative)); }
    QString errorOutput();

private:
    QProcess process_;
    QUrl baseUrl_;
};
