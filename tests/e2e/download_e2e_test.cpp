// The first start of the application against fest-server: every box ends up holding exactly the
// server's records, each under its key, with every member in the server's order.
//
// fest-server (small sample) and the application (offscreen, its own data directory and settings
// file) run as separate processes. The boxes are read with `zelvari-box dump`, which reads the data
// files without taking their locks while the application keeps them open.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "e2e_support.h"

namespace {

TEST(DownloadEndToEnd, TheBoxesHoldTheServersRecordsAfterStartUp) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString key = freshKey();
    Processes processes;

    const QString baseUrl =
        startFestServer(processes.server, tmp.path(), key, QStringLiteral("small"));
    ASSERT_FALSE(baseUrl.isEmpty());
    const QString settingsPath = writeSettings(tmp.path(), baseUrl, key);
    ASSERT_FALSE(settingsPath.isEmpty());
    const QString dataDir = tmp.filePath(QStringLiteral("data"));

    struct BoxCase {
        const char* box;
        std::map<std::string, Json> expected;
    };
    std::vector<BoxCase> boxes;
    for (const Endpoint& e : downloadEndpoints(key)) {
        boxes.push_back({e.box, serverRecords(baseUrl + e.path, e.keyMember)});
        ASSERT_FALSE(boxes.back().expected.empty()) << e.box;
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
