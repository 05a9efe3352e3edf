#pragma once
// Blocking HTTP for tests, through Qt's own client (as the application talks to the server). Each
// call waits at most 30 s; a reply that never came has status 0.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct HttpReply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

HttpReply httpGet(const QUrl& url);
// Form POST; `fields` are encoded here as the application encodes them.
HttpReply httpPostForm(const QUrl& url, const QList<QPair<QString, QString>>& fields);
HttpReply httpPostJson(const QUrl& url, const QByteArray& json);

// Sends both GETs at once and says which URL was answered first (empty if neither was).
QUrl firstAnswered(const QUrl& a, const QUrl& b);
