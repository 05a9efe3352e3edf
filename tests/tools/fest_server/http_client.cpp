/*
 * Makes Qt's asynchronous requests blocking by running a local event loop until the reply finishes
 * or a timer fires. The get and post functions pass their reply to finish(), which owns it from
 * then on, while firstAnswered() runs its own loop over two replies. All share one access manager,
 * made on first use, so the application object must exist by then.
 */
#include "http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace {

constexpr int kTimeoutMs = 30000;

QNetworkAccessManager& manager() {
    static QNetworkAccessManager instance;
    return instance;
}

HttpReply finish(QNetworkReply* reply) {
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(kTimeoutMs);
    // A reply that has already finished will not signal again, and the loop would run until the
    // timeout.
    if (!reply->isFinished()) loop.exec();
    HttpReply out;
    if (!reply->isFinished()) {
        reply->abort();
        return out;
    }
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.contentType = reply->rawHeader("Content-Type");
    out.body = reply->readAll();
    return out;
}

// The space is spared from percent-encoding and then becomes '+', while a real plus becomes %2B:
// "a plus+" gives "a+plus%2B".
QByteArray formComponent(const QString& text) {
    return text.toUtf8().toPercentEncoding(" ").replace(' ', '+');
}

}  // namespace

HttpReply httpGet(const QUrl& url) { return finish(manager().get(QNetworkRequest(url))); }

HttpReply httpPostForm(const QUrl& url, const QList<QPair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body += '&';
        body += formComponent(name) + '=' + formComponent(value);
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      "application/x-www-form-urlencoded; charset=utf-8");
    return finish(manager().post(request, body));
}

HttpReply httpPostJson(const QUrl& url, const QByteArray& json) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return finish(manager().post(request, json));
}

QUrl firstAnswered(const QUrl& a, const QUrl& b) {
    QUrl first;
    QEventLoop loop;
    int finished = 0;
    QNetworkReply* replies[] = {manager().get(QNetworkRequest(a)),
                                manager().get(QNetworkRequest(b))};
    for (QNetworkReply* reply : replies) {
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            if (first.isEmpty()) first = reply->url();
            if (++finished == 2) loop.quit();
        });
    }
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    for (QNetworkReply* reply : replies) {
        // abort() makes a pending reply emit finished, which would fill in `first` after a
        // timeout, so the handlers are removed beforehand.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    return first;
}
