#include "http/client.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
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
constexpr int kDownloadDeadlineMs = 5 * 60'000;
constexpr int kUploadDeadlineMs = 2 * 60'000;
constexpr int kProbeDeadlineMs = 15'000;
// The lowest rate of a download: each window after its answer began brings at least kMinBytes.
constexpr int kRateWindowMs = 30'000;
constexpr qint64 kMinBytes = 30 * 1024;
// The largest reply body taken: far above the 11 MB of 100,000 participations, and a bound on
// what a server (or anything posing as one) can make the application hold.
constexpr qint64 kMaxBody = qint64{64} << 20;

int apiTimeoutOverride = 0;
int probeTimeoutOverride = 0;
EndLimits endOverride;

int orDefault(int override, int value) { return override > 0 ? override : value; }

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
        case QNetworkReply::UnknownContentError:
            // What the HTTP layer gives when a compressed body cannot be unpacked, or unpacks to
            // far more than its size (a decompression bomb).
            return QStringLiteral(
                "The server's compressed answer could not be unpacked (damaged, or far larger "
                "unpacked than sent)");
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

// Why a reply was ended by us before it was complete.
enum class EndedBy { None, Deadline, Rate, Cancel };

// One reply being received: its body so far, whether it was given up for its size or ended by
// us, and what the lowest rate has seen of it.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    EndedBy endedBy = EndedBy::None;
    QTimer* rateTimer = nullptr;  // started when the answer begins (a download's only)
    qint64 bytesAtLastCheck = 0;
    int deadlineMs = 0;
    ProgressHandler progress;
};

QString endedText(const Transfer& t) {
    switch (t.endedBy) {
        case EndedBy::Deadline:
            return t.deadlineMs % 60'000 == 0
                       ? QStringLiteral("The answer took longer than %1 minutes")
                             .arg(t.deadlineMs / 60'000)
                       : QStringLiteral("The answer took longer than %1 seconds")
                             .arg(QString::number(t.deadlineMs / 1000.0));
        case EndedBy::Rate:
            return QStringLiteral("The answer came too slowly (under %1 in %2 s)")
                .arg(QLocale(QLocale::English)
                         .formattedDataSize(orDefault(int(endOverride.minBytes), int(kMinBytes)), 0,
                                            QLocale::DataSizeTraditionalFormat))
                .arg(QString::number(orDefault(endOverride.rateWindowMs, kRateWindowMs) / 1000.0));
        case EndedBy::Cancel:
            return QStringLiteral("Cancelled");
        case EndedBy::None:
            break;
    }
    return {};
}

// Ends the reply for `why` unless it has ended already (abort() emits finished at once).
void endTransfer(QNetworkReply* reply, Transfer& t, EndedBy why) {
    if (!reply || !reply->isRunning() || t.endedBy != EndedBy::None) return;
    t.endedBy = why;
    reply->abort();
}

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
    if (t.progress && got > 0) t.progress(body.size());
}

// The lowest rate: from the moment the answer begins, each window must bring kMinBytes.
void watchRate(QNetworkReply* reply, const std::shared_ptr<Transfer>& transfer) {
    auto* timer = new QTimer(reply);
    timer->setInterval(orDefault(endOverride.rateWindowMs, kRateWindowMs));
    transfer->rateTimer = timer;
    QObject::connect(timer, &QTimer::timeout, reply, [reply, transfer] {
        Transfer& t = *transfer;
        const qint64 now = t.body.size();
        if (now - t.bytesAtLastCheck < orDefault(int(endOverride.minBytes), int(kMinBytes))) {
            endTransfer(reply, t, EndedBy::Rate);
            return;
        }
        t.bytesAtLastCheck = now;
    });
    const auto begin = [transfer] {
        if (transfer->rateTimer && !transfer->rateTimer->isActive()) transfer->rateTimer->start();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, begin);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, begin);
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

Cancel send(QNetworkRequest request, const QByteArray* postBody, Purpose purpose,
            ReplyHandler handler, ProgressHandler progress) {
    const int timeout = purpose == Purpose::Probe ? orDefault(probeTimeoutOverride, kProbeTimeoutMs)
                                                  : orDefault(apiTimeoutOverride, kApiTimeoutMs);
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
    transfer->progress = std::move(progress);
    switch (purpose) {
        case Purpose::Download:
            transfer->deadlineMs = orDefault(endOverride.downloadDeadlineMs, kDownloadDeadlineMs);
            watchRate(reply, transfer);
            break;
        case Purpose::Upload:
            transfer->deadlineMs = orDefault(endOverride.uploadDeadlineMs, kUploadDeadlineMs);
            break;
        case Purpose::Probe:
            transfer->deadlineMs = kProbeDeadlineMs;
            break;
    }
    // The overall deadline, whatever arrives meanwhile.
    QTimer::singleShot(transfer->deadlineMs, reply,
                       [reply, transfer] { endTransfer(reply, *transfer, EndedBy::Deadline); });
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
            if (transfer->rateTimer) transfer->rateTimer->stop();
            if (reply->isOpen() && transfer->endedBy == EndedBy::None)
                appendAvailable(*reply, *transfer);
            Reply r;
            if (transfer->endedBy != EndedBy::None) {
                // Ended by us: whatever had arrived is not an answer. The request has reached the
                // server (a cancel before it was sent counts so too: nobody can tell).
                r.error =
                    endedText(*transfer) + QStringLiteral(" (") + shownUrl(url) + QLatin1Char(')');
                r.maybeDelivered = true;
                if (handler) handler(std::move(r));
                return;
            }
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
    return [reply = QPointer<QNetworkReply>(reply), transfer] {
        endTransfer(reply.data(), *transfer, EndedBy::Cancel);
    };
}

}  // namespace

Cancel get(const QUrl& url, Purpose purpose, ReplyHandler handler, ProgressHandler progress) {
    return send(QNetworkRequest(url), nullptr, purpose, std::move(handler), std::move(progress));
}

Cancel postForm(const QUrl& url, const QByteArray& formBody, ReplyHandler handler) {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    return send(request, &formBody, Purpose::Upload, std::move(handler), {});
}

QString shownUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

void setTimeoutsForTesting(int apiMs, int probeMs) {
    apiTimeoutOverride = apiMs;
    probeTimeoutOverride = probeMs;
}

void setEndLimitsForTesting(const EndLimits& limits) { endOverride = limits; }

}  // namespace http
