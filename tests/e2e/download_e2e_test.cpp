// The first start of the application against fest-server: every box ends up holding exactly the
// server's records, each under its key, with every member in the server's order.
//
// fest-server (small sample) and the application (offscreen, its own data directory and settings
// file) run as separate processes. The boxes are read with `zelvari-box dump`, which reads the data
// files without taking their locks while the application keeps them open.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// A random key for this run only; handed to the server and the settings file, never printed.
QString freshKey() {
    QString key;
    for (int i = 0; i < 4; ++i) {
        key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                        QLatin1Char('0'));
    }
    return key;
}

class Processes {
public:
    ~Processes() {
        for (QProcess* p : {&app, &server}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QProcess server;
    QProcess app;
};

// The records of one endpoint as the server sends them, by their key member; a later record
// with the same key replaces an earlier one, as in the box.
std::map<std::string, Json> serverRecords(const QString& url, const char* keyMember) {
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(url)));
    waitFor([reply] { return reply->isFinished(); }, 30000);
    const QByteArray body = reply->readAll();
    delete reply;
    std::map<std::string, Json> out;
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!json.is_object() || !json.contains("data")) return out;
    for (const Json& item : json["data"]) out[item.at(keyMember).get<std::string>()] = item;
    return out;
}

struct Dump {
    std::vector<std::string> keys;  // in the order the box lists them
    std::map<std::string, Json> records;
};

Dump dumpBox(const QString& dataDir, const char* box) {
    QProcess tool;
    tool.start(QStringLiteral(ZELVARI_BOX_TOOL), {QStringLiteral("dump"), dataDir, box});
    Dump out;
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return out;
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const Json entry = Json::parse(line.constData(), line.constData() + line.size());
        const std::string key = entry.at("key").get<std::string>();
        out.keys.push_back(key);
        out.records[key] = entry.at("value");
    }
    return out;
}

TEST(DownloadEndToEnd, TheBoxesHoldTheServersRecordsAfterStartUp) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString key = freshKey();
    Processes processes;

    QProcess& server = processes.server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(ZELVARI_FEST_SERVER),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"),
                  tmp.filePath(QStringLiteral("state.json")), QStringLiteral("--api-key"), key,
                  QStringLiteral("--sample"), QStringLiteral("small")});
    QString baseUrl;
    ASSERT_TRUE(waitFor(
        [&] {
            while (server.canReadLine()) {
                static const QRegularExpression re(QStringLiteral("^listening on (http://\\S+/)$"));
                const auto m = re.match(QString::fromUtf8(server.readLine()).trimmed());
                if (m.hasMatch()) baseUrl = m.captured(1);
            }
            return !baseUrl.isEmpty() || server.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_FALSE(baseUrl.isEmpty());

    const QString settingsPath = tmp.filePath(QStringLiteral("zelvari.ini"));
    {
        QFile settings(settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[server]\nbase_url=%1\napi_key=%2\nprobe_url=%1probe\n")
                           .arg(baseUrl, key)
                           .toUtf8());
    }
    const QString dataDir = tmp.filePath(QStringLiteral("data"));

    struct BoxCase {
        const char* box;
        QString url;
        const char* keyMember;
        std::map<std::string, Json> expected;
    };
    const QString withKey = QStringLiteral("?api=") + key;
    std::vector<BoxCase> boxes = {
        {"programBox", baseUrl + "oldApi/api/getProgramData.php" + withKey, "id", {}},
        {"studentsBox", baseUrl + "oldApi/api/getStudentsData.php" + withKey, "id", {}},
        {"campusBox", baseUrl + "oldApi/api/getCampusData.php" + withKey, "campusId", {}},
        {"programListBox", baseUrl + "participation/get.php", "id", {}},
    };
    for (BoxCase& b : boxes) {
        b.expected = serverRecords(b.url, b.keyMember);
        ASSERT_FALSE(b.expected.empty()) << b.box;
    }

    QProcess& app = processes.app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ZELVARI_QUIT_AFTER_MS"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(ZELVARI_APP),
              {QStringLiteral("--data-dir"), dataDir, QStringLiteral("--settings"), settingsPath});
    ASSERT_TRUE(app.waitForStarted(10000));

    for (const BoxCase& b : boxes) {
        SCOPED_TRACE(b.box);
        Dump dump;
        const bool filled = waitFor(
            [&] {
                dump = dumpBox(dataDir, b.box);
                return dump.records.size() >= b.expected.size() ||
                       app.state() == QProcess::NotRunning;
            },
            60000);
        ASSERT_TRUE(filled);
        ASSERT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
        EXPECT_EQ(dump.records.size(), b.expected.size());
        // Each record exactly as the server sent it (ordered comparison: member order counts).
        for (const auto& [k, record] : b.expected) {
            const auto it = dump.records.find(k);
            ASSERT_NE(it, dump.records.end()) << k;
            EXPECT_EQ(it->second, record) << k;
        }
        // Text keys are listed by their UTF-16 code units ("10" before "2").
        std::vector<std::string> sorted = dump.keys;
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return QString::fromStdString(a) < QString::fromStdString(b);
        });
        EXPECT_EQ(dump.keys, sorted);
    }

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    const QByteArray said = app.readAllStandardOutput() + app.readAllStandardError();
    EXPECT_FALSE(said.contains("Get Shop Data Error")) << said.toStdString();
    EXPECT_FALSE(said.contains("Request failed with")) << said.toStdString();
    EXPECT_FALSE(said.contains(key.toLatin1()));
}

}  // namespace
