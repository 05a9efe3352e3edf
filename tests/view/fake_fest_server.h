#pragma once
// A loopback HTTP responder that records the path of every request and answers each with
// 404 Not Found, so that every download fails in the "status other than 200" way.

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class FakeFestServer : public QObject {
public:
    FakeFestServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
    }
    const QStringList& paths() const { return paths_; }

private:
    void answer(QTcpSocket* s) {
        QByteArray& buf = pending_[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n")) return;
        const QList<QByteArray> requestLine = buf.left(buf.indexOf("\r\n")).split(' ');
        paths_ << QString::fromLatin1(requestLine.value(1));
        pending_.remove(s);
        s->write(
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
            "Connection: close\r\n\r\nnot found");
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QStringList paths_;
    QHash<QTcpSocket*, QByteArray> pending_;
};
