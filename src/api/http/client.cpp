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
constexpr qlonglong kMaxReserve = qlonglong{256} << 20;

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
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("Too many redirects");
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("Redirected to an insecure address");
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

// Moves what the reply has received to the end of the body, straight from the reply's buffer
// into the body's own bytes: no temporary copy of each piece.
void appendAvailable(QNetworkReply& reply, QByteArray& body) {
    const qint64 available = reply.bytesAvailable();
    if (available <= 0) return;
    const qsizetype old = body.size();
    body.resize(old + static_cast<qsizetype>(available));
    const qint64 got = reply.read(body.data() + old, available);
    body.resize(old + static_cast<qsizetype>(std::max<qint64>(got, 0)));
}

void send(QNetworkRequest request, const QByteArray* postBody, Purpose purpose,
          ReplyHandler handler) {
    const int timeout = purpose == Purpose::Probe
                            ? (probeTimeoutOverride > 0 ? probeTimeoutOverride : kProbeTimeoutMs)
                            : (apiTimeoutOverride > 0 ? apiTimeoutOverride : kApiTimeoutMs);
    request.setTransferTimeout(timeout);
#if QT_CONFIG(ssl)
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
#endif
    const QUrl url = request.url();
    QNetworkReply* reply = postBody ? manager().post(request, *postBody) : manager().get(request);

    // The body is collected as it arrives, so the whole of it is held once, not twice.
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        if (body->isEmpty()) {
            bool ok = false;
            const qlonglong length =
                reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            // Announced lengths are trusted only up to a sane size; beyond it the buffer grows.
            if (ok && length > 0) {
                body->reserve(static_cast<qsizetype>(std::min(length, kMaxReserve)));
            }
        }
        if (reply->isOpen()) appendAvailable(*reply, *body);
    });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, body, url, handler = std::move(handler)] {
            reply->deleteLater();
            if (reply->isOpen()) appendAvailable(*reply, *body);
            Reply r;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            r.status = status.isValid() ? status.toInt() : 0;
            r.contentType = reply->rawHeader("Content-Type");
            r.body = std::move(*body);
            if (reply->error() != QNetworkReply::NoError && (r.status == 0 || r.status == 200)) {
                r.error = describeError(reply->error()) + QStringLiteral(" (") + shownUrl(url) +
                          QLatin1Char(')');
            }
            if (handler) handler(std::move(r));
        });
}

}  // namespace

void get(const QUrl& url, Purpose purpose, ReplyHandler handler) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    send(request, nullptr, purpose, std::move(handler));
}

void postForm(const QUrl& url, const QByteArray& formBody, ReplyHandler handler) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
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
