#pragma once
// The one HTTP client of the process: sends a request on the event loop and hands back the
// status, the Content-Type and the body, or an error text of our own.
//
// Error texts are built from the reply's error code and the request URL without its query,
// never from the network library's own message, which can quote the full URL and with it the
// API key. Every request has a transfer time-out (no bytes for 60 s; 10 s for the
// connectivity probe), reported like any other failure. TLS peer verification is always on.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace http {

struct Reply {
    int status = 0;  // the HTTP status, 0 when no response arrived
    QByteArray contentType;
    QByteArray body;
    QString error;  // set when the exchange failed before a non-200 status could be read
    // With an error: the request may have reached the server (no answer in time, the connection
    // lost after it was made), so what it asked may have been done there.
    bool maybeDelivered = false;
};

enum class Purpose {
    Api,    // a server operation: 60 s time-out
    Probe,  // the connectivity probe: 10 s time-out
};

// Handlers own the reply: one that examines a large body can let go of it as soon as it is done
// with it.
using ReplyHandler = std::function<void(Reply)>;

// Both requests take their answer from the URL asked only: redirects are not followed, a 3xx is
// an answer like any other non-200 status. A body larger than 64 MB (announced or received) ends
// the transfer; the reply then carries no status and the error "The answer is larger than 64 MB"
// with the URL.

// GET url.
void get(const QUrl& url, Purpose purpose, ReplyHandler handler);

// POST of an application/x-www-form-urlencoded body; the only header we set is
// "Content-Type: application/x-www-form-urlencoded; charset=utf-8".
void postForm(const QUrl& url, const QByteArray& formBody, ReplyHandler handler);

// The URL as error texts show it: scheme, host, port and path; no user info, query or fragment.
QString shownUrl(const QUrl& url);

// Tests shorten the time-outs to exercise the time-out path; 0 restores the production values.
void setTimeoutsForTesting(int apiMs, int probeMs);

}  // namespace http
