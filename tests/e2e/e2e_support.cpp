/*
 * Runs the helper processes and HTTP requests behind the end-to-end tests and turns what comes
 * back into ordered JSON that can be compared. Startup, GET and POST all block in waitFor(), which
 * keeps the event loop turning; the box tool runs are waited for with QProcess itself. Server
 * replies and tool dumps both end as maps from record key to record, so a test can set one against
 * the other. The base URL read from the server's output must be known before settings are written
 * or records fetched.
 */
#include "e2e_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

QString freshKey() {
    QString key;
    for (int i = 0; i < 4; ++i) {
        // Each 32-bit number is padded to 8 hex digits (0x2a gives "0000002a"), so the key always
        // has 32 characters and needs no escaping in a URL.
        key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                        QLatin1Char('0'));
    }
    return key;
}

Processes::~Processes() {
    for (QProcess* p : {&app, &server}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QString startFestServer(QProcess& server, const QString& dir, const QString& key,
                        const QString& sample) {
    // Only standard error is forwarded; standard output stays readable here for the line
    // announcing the address.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(ZELVARI_FEST_SERVER),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"),
                  dir + QStringLiteral("/state.json"), QStringLiteral("--api-key"), key,
                  QStringLiteral("--sample"), sample});
    QString baseUrl;
    waitFor(
        [&] {
            // Whole lines only, so a half-written address is never matched. The captured URL ends
            // in "/", which lets callers append relative paths directly.
            while (server.canReadLine()) {
                static const QRegularExpression re(QStringLiteral("^listening on (http://\\S+/)$"));
                const auto m = re.match(QString::fromUtf8(server.readLine()).trimmed());
                if (m.hasMatch()) baseUrl = m.captured(1);
            }
            // A server that exits or fails to start ends the wait early, leaving the URL empty.
            return !baseUrl.isEmpty() || server.state() == QProcess::NotRunning;
        },
        180000);
    return baseUrl;
}

QString writeSettings(const QString& dir, const QString& baseUrl, const QString& key) {
    const QString path = dir + QStringLiteral("/zelvari.ini");
    QFile settings(path);
    if (!settings.open(QIODevice::WriteOnly)) return {};
    settings.write(QStringLiteral("[server]\nbase_url=%1\napi_key=%2\nprobe_url=%1probe\n")
                       .arg(baseUrl, key)
                       .toUtf8());
    return path;
}

std::map<std::string, Json> serverRecords(const QString& url, const char* keyMember) {
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(url)));
    waitFor([reply] { return reply->isFinished(); }, 60000);
    const QByteArray body = reply->readAll();
    delete reply;
    return recordsOf(body, keyMember);
}

std::map<std::string, Json> recordsOf(const QByteArray& body, const char* keyMember) {
    std::map<std::string, Json> out;
    // With exceptions off, a body cut short parses to a discarded value, which is not an object
    // and so gives an empty map.
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!json.is_object() || !json.contains("data")) return out;
    for (const Json& item : json["data"]) out[item.at(keyMember).get<std::string>()] = item;
    return out;
}

std::vector<Endpoint> downloadEndpoints(const QString& key) {
    const QString withKey = QStringLiteral("?api=") + key;
    // The soak test takes programs from index 0 and participations from index 3, so the order
    // matters.
    return {
        {"programBox", "oldApi/api/getProgramData.php" + withKey, "id"},
        {"studentsBox", "oldApi/api/getStudentsData.php" + withKey, "id"},
        {"campusBox", "oldApi/api/getCampusData.php" + withKey, "campusId"},
        {"programListBox", QStringLiteral("participation/get.php"), "id"},
    };
}

Dump dumpBox(const QString& dataDir, const char* box) {
    QProcess tool;
    tool.start(QStringLiteral(ZELVARI_BOX_TOOL), {QStringLiteral("dump"), dataDir, box});
    Dump out;
    // ok stays false here, which tells a failed dump from an empty box.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return out;
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const Json entry = Json::parse(line.constData(), line.constData() + line.size());
        const std::string key = entry.at("key").get<std::string>();
        out.keys.push_back(key);
        out.records[key] = entry.at("value");
    }
    out.ok = true;
    return out;
}

int checkBox(const QString& dataDir, const char* box) {
    QProcess tool;
    tool.start(QStringLiteral(ZELVARI_BOX_TOOL), {QStringLiteral("check"), dataDir, box});
    // -1 means the tool did not start or finish in time.
    if (!tool.waitForFinished(60000)) return -1;
    return tool.exitCode();
}

QByteArray post(const QString& url, const QByteArray& body, const QByteArray& contentType) {
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply* reply = nam.post(request, body);
    waitFor([reply] { return reply->isFinished(); }, 30000);
    const QByteArray answer = reply->readAll();
    delete reply;
    return answer;
}
