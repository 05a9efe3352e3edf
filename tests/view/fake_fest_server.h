#pragma once
// A loopback HTTP responder that records the path of every request and answers each with
// 404 Not Found, so that every download fails in the "status other than 200" way; a path may be
// made to hang instead (a 200 head and part of a body, then nothing).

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
    // Requests whose path starts with `prefix` get a 200 head announcing more than `partial`,
    // then `partial`, and then nothing while the connection stays open.
    void hang(const QString& prefix, const QByteArray& partial) {
        hangPrefix_ = prefix;
        partial_ = partial;
    }

private:
    void answer(QTcpSocket* s) {
        QByteArray& buf = pending_[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n")) return;
        const QList<QByteArray> requestLine = buf.left(buf.indexOf("\r\n")).split(' ');
        paths_ << QString::fromLatin1(requestLine.value(1));
        pending_.remove(s);
        if (!hangPrefix_.isEmpty() && paths_.back().startsWith(hangPrefix_)) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(partial_.size() + 1000) + "\r\n\r\n" + partial_);
            return;
        }
        s->write(
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
            "Connection: close\r\n\r\nnot found");
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QStringList paths_;
    QString hangPrefix_;
    QByteArray partial_;
    QHash<QTcpSocket*, QByteArray> pending_;
};
