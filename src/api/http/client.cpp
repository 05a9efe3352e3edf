#include "http/client.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <memory>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

namespace http {

namespace {

constexpr int kApiTimeoutMs = 60'000;
constexpr int kProbeTimeoutMs = 10'000;
// The largest reply body taken: far above the 11 MB of 100,000 participations, and a bound on
// what a server (or anything posing as one) can make the application hold.
constexpr qint64 kMaxBody = qint64{64} << 20;

int apiTimeoutOverride = 0;
int probeTimeoutOverride = 0;

// Created on first use and kept as long as the application object: one connection pool and one
// TLS session cache for the whole process.
QNetworkAccessManager& manager() {
    static QNetworkAccessManager* nam = new QNetworkAccessManager(QCoreApplication::instance());
    return *nam;
}

QString describeError(QNetworkReply::NetworkError code) {
    switch (code) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("Connection refused");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("The server closed the connection");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("Host not found");
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:  // the transfer time-out aborts this way
            return QStringLiteral("No answer in time");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("Secure connection failed (certificate not trusted)");
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
            return QStringLiteral("The network is not available");
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            return QStringLiteral("The proxy could not be used");
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure:
            return QStringLiteral("The server's answer could not be understood");
        default:
            return QStringLiteral("Network error %1").arg(static_cast<int>(code));
    }
}

// Whether a request that failed with `code` may still have reached the server: every failure
// except those that happen before anything is sent (no connection, no such host, no secure
// channel, no proxy, no network).
bool mayHaveArrived(QNetworkReply::NetworkError code) {
    switch (code) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
        case QNetworkReply::ProtocolUnknownError:
            return false;
        default:
            return true;
    }
}

// One reply being received: its body so far, and whether it was given up for its size.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;
};

// Gives the reply up when its announced or received length passes kMaxBody.
bool withinLimit(QNetworkReply& reply, Transfer& t, qint64 more) {
    if (t.tooLarge) return false;
    if (t.body.size() + more <= kMaxBody) return true;
    t.tooLarge = true;
    t.body = QByteArray();
    reply.abort();  // emits finished at once
    return false;
}

// Moves what the reply has received to the end of the body, straight from the reply's buffer
// into the body's own bytes: no temporary copy of each piece.
void appendAvailable(QNetworkReply& reply, Transfer& t) {
    const qint64 available = reply.bytesAvailable();
    if (available <= 0 || !withinLimit(reply, t, available)) return;
    QByteArray& body = t.body;
    const qsizetype old = body.size();
    body.resize(old + static_cast<qsizetype>(available));
    const qint64 got = reply.read(body.data() + old, available);
    body.resize(old + static_cast<qsizetype>(std::max<qint64>(got, 0)));
}

// Collects the body as it arrives, so that the whole of it is held once, not twice; an announced
// length sizes the buffer once, and one beyond the limit ends the transfer before the body comes.
void collectBody(QNetworkReply* reply, const std::shared_ptr<Transfer>& transfer) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, transfer] {
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (!ok || length <= 0 || !transfer->body.isEmpty()) return;
        if (withinLimit(*reply, *transfer, length)) {
            transfer->body.reserve(static_cast<qsizetype>(length));
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] {
        if (reply->isOpen()) appendAvailable(*reply, *transfer);
    });
}

void send(QNetworkRequest request, const QByteArray* postBody, Purpose purpose,
          ReplyHandler handler) {
    const int timeout = purpose == Purpose::Probe
                            ? (probeTimeoutOverride > 0 ? probeTimeoutOverride : kProbeTimeoutMs)
                            : (apiTimeoutOverride > 0 ? apiTimeoutOverride : kApiTimeoutMs);
    request.setTransferTimeout(timeout);
    // The answer counts only from the URL asked: a 3xx is an answer like any other non-200
    // status, so that a captive portal's login page cannot pass for the server or the probe.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
#if QT_CONFIG(ssl)
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
#endif
    const QUrl url = request.url();
    QNetworkReply* reply = postBody ? manager().post(request, *postBody) : manager().get(request);

    auto transfer = std::make_shared<Transfer>();
    if (purpose == Purpose::Probe) {
        // Only the status counts: the body, whatever its size, is dropped as it arrives.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [reply] { reply->skip(reply->bytesAvailable()); });
    } else {
        collectBody(reply, transfer);
    }
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, transfer, url, handler = std::move(handler)] {
            reply->deleteLater();
            if (reply->isOpen()) appendAvailable(*reply, *transfer);
            Reply r;
            if (transfer->tooLarge) {
                // No answer that could be used: reported like a transfer that failed.
                r.error = QStringLiteral("The answer is larger than %1 MB (").arg(kMaxBody >> 20) +
                          shownUrl(url) + QLatin1Char(')');
                if (handler) handler(std::move(r));
                return;
            }
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            r.status = status.isValid() ? status.toInt() : 0;
            r.contentType = reply->rawHeader("Content-Type");
            r.body = std::move(transfer->body);
            if (reply->error() != QNetworkReply::NoError && (r.status == 0 || r.status == 200)) {
                r.error = describeError(reply->error()) + QStringLiteral(" (") + shownUrl(url) +
                          QLatin1Char(')');
                r.maybeDelivered = mayHaveArrived(reply->error());
            }
            if (handler) handler(std::move(r));
        });
}

}  // namespace

void get(const QUrl& url, Purpose purpose, ReplyHandler handler) {
    send(QNetworkRequest(url), nullptr, purpose, std::move(handler));
}

void postForm(const QUrl& url, const QByteArray& formBody, ReplyHandler handler) {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    send(request, &formBody, Purpose::Api, std::move(handler));
}

QString shownUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

void setTimeoutsForTesting(int apiMs, int probeMs) {
    apiTimeoutOverride = apiMs;
    probeTimeoutOverride = probeMs;
}

}  // namespace http
