/*
 * Plays the server side of HTTP exchanges on the test's own event loop. Every accepted socket
 * feeds onReadable(), which gathers bytes until a request is whole, records it, asks the answer
 * function for a reply and sends that after a delay, in pieces or not at all. The progress of a
 * request is kept in properties of its socket, so connections do not mix, while the request index
 * runs across all of them.
 */
#include "crafted_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

QByteArray ReceivedRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

QByteArray httpResponse(int status, const QByteArray& contentType, const QByteArray& body) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Crafted\r\n";
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

CraftedServer::CraftedServer() {
    // Port 0 lets the system pick a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { onReadable(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

CraftedServer::~CraftedServer() = default;

QUrl CraftedServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
}

void CraftedServer::onReadable(QTcpSocket* socket) {
    // Requests are read whole (headers, then Content-Length bytes) before they are answered; a
    // socket carries one request, since every answer closes the connection.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0 || socket->property("answered").toBool()) return;
    ReceivedRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0) {
            length = line.mid(colon + 1).trimmed().toLongLong();
        }
    }
    // The 4 is the length of the blank line's "\r\n\r\n": with headerEnd 100 and Content-Length
    // 20, the request is whole at 124 bytes. Without that header the length stays 0 and the head
    // alone completes it.
    if (buffer.size() < headerEnd + 4 + length) return;
    request.body = buffer.mid(headerEnd + 4, length);
    // Set before the answer function runs, so bytes that arrive later cannot record the request
    // again.
    socket->setProperty("answered", true);

    const int index = static_cast<int>(requests_.size());
    requests_.push_back(request);
    const CraftedReply reply =
        answer_ ? answer_(request, index) : CraftedReply{httpResponse(404, "text/plain", "")};
    if (reply.hold) return;
    QPointer<QTcpSocket> guard(socket);
    if (reply.trickleMs > 0) {
        const qsizetype head = reply.raw.indexOf("\r\n\r\n") + 4;
        socket->write(reply.raw.left(head));
        // As a child of the socket, the timer ends with it. This path uses neither delayMs nor
        // keepOpen.
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket,
                         [socket, timer, rest = reply.raw.mid(head), at = qsizetype(0),
                          step = reply.trickleBytes]() mutable {
                             socket->write(rest.mid(at, step));
                             // mid() stops at the end of the body: 10 bytes in steps of 4 go out
                             // as 4, 4 and 2, and at reaches 12, which ends the reply.
                             at += step;
                             if (at >= rest.size()) {
                                 timer->stop();
                                 socket->disconnectFromHost();
                             }
                         });
        timer->start(reply.trickleMs);
        return;
    }
    QTimer::singleShot(reply.delayMs, this, [guard, raw = reply.raw, keepOpen = reply.keepOpen] {
        // The client may have hung up during the delay, and the socket then deletes itself; the
        // guard is null in that case.
        if (!guard) return;
        guard->write(raw);
        if (!keepOpen) guard->disconnectFromHost();
    });
}

// Lets the system choose a free port and closes it again, so the URL names a port that has just
// been released.
QUrl closedPortUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}
