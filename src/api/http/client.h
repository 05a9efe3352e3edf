#pragma once
// The one HTTP client of the process: sends a request on the event loop and hands back the
// status, the Content-Type and the body, or an error text of our own.
//
// Error texts are built from the reply's error code and the request URL without its query,
// never from the network library's own message, which can quote the full URL and with it the
// API key. TLS peer verification is always on.
//
// Every request has an end, whatever the server does: a silence limit (no bytes for 60 s; 10 s
// for the connectivity probe), an overall deadline that fits what it carries (5 minutes for a
// download, 2 minutes for an upload, 15 s for the probe), and, for a download, a lowest rate: once
// its answer has begun, each 30 s must bring at least 30 KB (1 KB/s) until it is complete. A reply
// that trickles a byte every few seconds therefore ends within 30 s of its first byte. Each end
// is reported like any other failure, with its own error text; so is a request cancelled by its
// caller.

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
    Download,  // a download of fest data: silence 60 s, deadline 5 min, lowest rate
    Upload,    // an upload (a form and its short answer): silence 60 s, deadline 2 min
    Probe,     // the connectivity probe: silence 10 s, deadline 15 s
};

// Handlers own the reply: one that examines a large body can let go of it as soon as it is done
// with it.
using ReplyHandler = std::function<void(Reply)>;

// Both requests take their answer from the URL asked only: redirects are not followed, a 3xx is
// an answer like any other non-200 status. A body larger than 64 MB (announced or received) ends
// the transfer; the reply then carries no status and the error "The answer is larger than 64 MB"
// with the URL.

// How much of a reply's body has arrived so far, in bytes (the body as it will be handed over:
// after decompression). Called on the event loop as bytes arrive.
using ProgressHandler = std::function<void(qint64 received)>;

// Ends a request before its answer is complete: the handler then gets the error "Cancelled" with
// the URL, at once. Does nothing once the handler has run. May be copied and kept freely.
using Cancel = std::function<void()>;

// GET url.
Cancel get(const QUrl& url, Purpose purpose, ReplyHandler handler, ProgressHandler progress = {});

// POST of an application/x-www-form-urlencoded body (Purpose::Upload); the only header we set is
// "Content-Type: application/x-www-form-urlencoded; charset=utf-8".
Cancel postForm(const QUrl& url, const QByteArray& formBody, ReplyHandler handler);

// The URL as error texts show it: scheme, host, port and path; no user info, query or fragment.
QString shownUrl(const QUrl& url);

// Tests shorten the time-outs to exercise the time-out path; 0 restores the production values.
// `apiMs` is the silence limit of downloads and uploads, `probeMs` the probe's.
void setTimeoutsForTesting(int apiMs, int probeMs);

// Tests shorten the deadlines and the lowest rate's window the same way (the rate then asks for
// `minBytes` per `windowMs`); zeros restore the production values.
struct EndLimits {
    int downloadDeadlineMs = 0;
    int uploadDeadlineMs = 0;
    int rateWindowMs = 0;
    qint64 minBytes = 0;
};
void setEndLimitsForTesting(const EndLimits& limits);

}  // namespace http
