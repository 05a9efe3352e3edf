#pragma once
// The HTTP side of the stand-in server: the fest's download and upload endpoints, the probe, and
// the loopback control endpoint for the misbehaviour switches. One thread; every request is
// handled when it arrives (so uploads apply in arrival order) and its reply may be held back by a
// delay rule.

#include <QAbstractHttpServer>
#include <QString>
#include <deque>

#include "fault_rules.h"
#include "fest_state.h"

class QHttpServerResponder;

namespace fest {

class FestHttpServer : public QAbstractHttpServer {
public:
    FestHttpServer(FestState& state, QString statePath, QString apiKey, FaultRules faults,
                   bool logRequests);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // Handles a fest request and fills `logEntry` with what the request carried (never the key).
    Reply handleFestRequest(const std::string& method, const std::string& path,
                            const QHttpServerRequest& request, Json& logEntry);
    Reply handleUpload(const std::string& path, const QByteArray& body, Json& logEntry);
    Reply handleControl(const std::string& method, const QHttpServerRequest& request);
    void remember(Json entry);
    static void send(QHttpServerResponder& responder, const Reply& reply);

    FestState& state_;
    QString statePath_;
    std::string apiKey_;
    FaultRules faults_;
    bool logRequests_;
    std::deque<Json> recentRequests_;
};

}  // namespace fest
