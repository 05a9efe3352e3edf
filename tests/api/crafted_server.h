#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (free port) that answers each request with bytes the test
// crafts itself: status line, headers, charset and body exactly as given. It records every
// request as received (method, target, headers, body).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <vector>

class QTcpSocket;

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of this name (case-insensitive), or a null array.
    QByteArray header(const QByteArray& name) const;
};

struct CraftedReply {
    QByteArray raw;         // the whole response, written as it is
    int delayMs = 0;        // wait before answering
    bool hold = false;      // never answer; keep the connection open
    bool keepOpen = false;  // write `raw`, then keep the connection open
    // When set: the head (through the blank line) is written at once, then the body
    // `trickleBytes` at a time every `trickleMs`, as a slow or hostile server would.
    int trickleMs = 0;
    int trickleBytes = 1;
};

// A complete response with Content-Length and "Connection: close". An empty contentType leaves
// the Content-Type header out.
QByteArray httpResponse(int status, const QByteArray& contentType, const QByteArray& body);

class CraftedServer : public QObject {
public:
    // `answer` sees each request and its index (0 for the first request this server receives).
    using Answer = std::function<CraftedReply(const ReceivedRequest&, int index)>;

    CraftedServer();
    ~CraftedServer() override;

    void setAnswer(Answer answer) { answer_ = std::move(answer); }
    QUrl url() const;  // "http://127.0.0.1:<port>/"
    const std::vector<ReceivedRequest>& requests() const { return requests_; }

private:
    void onReadable(QTcpSocket* socket);

    QTcpServer server_;
    Answer answer_;
    std::vector<ReceivedRequest> requests_;
};

// A loopback URL on which nothing listens (connection refused).
QUrl closedPortUrl();
