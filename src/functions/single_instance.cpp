#include "functions/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

const QByteArray kShow = "show\n";
const QByteArray kShown = "shown\n";
// A connection that sends nothing, or not a line, is dropped after this long.
constexpr int kIdleMs = 5000;

}  // namespace

QString instanceServerName(const QString& dataDir) {
    const QFileInfo info(dataDir);
    QString path = info.canonicalFilePath();  // empty when the folder does not exist
    if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    path = path.toCaseFolded();
#endif
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("zelvari-") + QString::fromLatin1(hash.toHex().left(32));
}

bool askRunningInstanceToShow(const QString& dataDir, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(instanceServerName(dataDir));
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
#ifdef Q_OS_WIN
    // The window of another process may come to the front only when the process in front, this
    // one, which the user has just started, allows it.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    socket.write(kShow);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine() == kShown;
}

InstanceServer::InstanceServer(const QString& dataDir, QObject* parent) : QObject(parent) {
    const QString name = instanceServerName(dataDir);
    // Left by an instance that ended without closing it (on Unix a socket file stays behind);
    // harmless when there is none.
    QLocalServer::removeServer(name);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            QTimer::singleShot(kIdleMs, socket, [socket] { socket->abort(); });
            answer(socket);  // the line may have come with the connection
        }
    });
    server_.listen(name);
}

QString InstanceServer::errorString() const {
    return server_.isListening() ? QString() : server_.errorString();
}

void InstanceServer::answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) return;
    if (socket->readLine() == kShow) {
        emit showRequested();
        socket->write(kShown);
        socket->flush();
    }
    socket->disconnectFromServer();
}
