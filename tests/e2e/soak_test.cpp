// Soak: the application, offscreen, refills its boxes from fest-server's large fest again and
// again while the server misbehaves at random (held replies, 500s, bodies cut short, bytes in
// another charset than announced, HTML instead of JSON). Between runs the fest changes (a result
// and an announcement uploaded), so every successful refill brings new content.
//
// After every run each box must pass `zelvari-box check` and hold either exactly the server's
// present records (its refill succeeded) or exactly what it held before (it failed or did not
// finish): never a mixture, never a damaged file. Bounded: kRuns runs of the application, each
// quitting by itself after a few seconds. Prints the application's peak resident memory in the
// first and the last run.

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "e2e_support.h"

namespace {

constexpr int kRuns = 20;
constexpr int kQuitAfterMs = 7000;

QByteArray fetch(const QString& url) {
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(url)));
    waitFor([reply] { return reply->isFinished(); }, 60000);
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// The peak resident memory of a running process in MB, or -1.
double peakMb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    return -1;
}

// One fault rule for `path`, or null for none.
Json randomFault(std::mt19937& rng, const QString& path, const QByteArray& realBody) {
    Json rule = {{"path", path.section(QLatin1Char('?'), 0, 0).toStdString()}};
    switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
        case 0:
            rule["delayMs"] = 1500;
            break;
        case 1:
            rule["status"] = 500;
            rule["body"] = "oops";
            break;
        case 2:
            rule["bodyBase64"] = realBody.left(realBody.size() / 2).toBase64().toStdString();
            break;
        case 3:
            // Latin-1 bytes announced as UTF-8.
            rule["encoding"] = "latin1";
            rule["charset"] = "utf-8";
            break;
        case 4:
            rule["notJson"] = true;
            break;
        default:
            return nullptr;
    }
    return rule;
}

TEST(Soak, RefillsUnderRandomFaultsLeaveEveryBoxWholeAndReadable) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString key = freshKey();
    Processes processes;
    const QString baseUrl =
        startFestServer(processes.server, tmp.path(), key, QStringLiteral("large"));
    ASSERT_FALSE(baseUrl.isEmpty());
    const QString settingsPath = writeSettings(tmp.path(), baseUrl, key);
    const QString dataDir = tmp.filePath(QStringLiteral("data"));
    const std::vector<Endpoint> endpoints = downloadEndpoints(key);
    const QString control = baseUrl + QStringLiteral("__control");
    const QByteArray jsonType("application/json");
    const QByteArray formType("application/x-www-form-urlencoded");

    std::vector<std::string> participationIds, programIds;
    for (const auto& [id, record] : serverRecords(baseUrl + endpoints[3].path, "id"))
        participationIds.push_back(id);
    for (const auto& [id, record] : serverRecords(baseUrl + endpoints[0].path, "id"))
        programIds.push_back(id);
    ASSERT_FALSE(participationIds.empty());
    ASSERT_FALSE(programIds.empty());

    std::mt19937 rng(20261216);
    std::map<std::string, Dump> before;  // what each box held after the previous run
    std::map<std::string, int> refilled;
    double firstPeak = -1, lastPeak = -1;
    static const char* const kGrades[] = {"aplus", "a", "bplus", "b", "cplus", "c", "nograde"};

    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The fest moves on: one result and one announcement.
        const auto pick = [&rng](const std::vector<std::string>& v) {
            return QString::fromStdString(
                v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]);
        };
        post(baseUrl + "participation/update.php",
             QStringLiteral("api=%1&id=%2&grade=%3&rank=%4")
                 .arg(key, pick(participationIds),
                      QLatin1String(kGrades[std::uniform_int_distribution<int>(0, 6)(rng)]))
                 .arg(std::uniform_int_distribution<int>(0, 3)(rng))
                 .toUtf8(),
             formType);
        post(
            baseUrl + "programs/syncAnnounced.php",
            QStringLiteral("api=%1&id=%2&sync=%3").arg(key, pick(programIds)).arg(run % 2).toUtf8(),
            formType);

        // The records each refill must bring (nothing changes on the server while the
        // application runs), and the faults of this run.
        std::map<std::string, std::map<std::string, Json>> expected;
        Json faults = Json::array();
        for (const Endpoint& e : endpoints) {
            const QByteArray body = fetch(baseUrl + e.path);
            expected[e.box] = recordsOf(body, e.keyMember);
            Json rule = randomFault(rng, e.path, body);
            if (!rule.is_null()) faults.push_back(std::move(rule));
        }
        post(control, QByteArray::fromStdString(Json{{"faults", faults}}.dump()), jsonType);

        QProcess& app = processes.app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZELVARI_QUIT_AFTER_MS"), QString::number(kQuitAfterMs));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(ZELVARI_APP), {QStringLiteral("--data-dir"), dataDir,
                                                QStringLiteral("--settings"), settingsPath});
        ASSERT_TRUE(app.waitForStarted(10000));
        const qint64 pid = app.processId();
        double peak = -1;
        ASSERT_TRUE(waitFor(
            [&] {
                if (const double p = peakMb(pid); p > 0) peak = p;
                return app.state() == QProcess::NotRunning;
            },
            kQuitAfterMs + 60000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
        EXPECT_FALSE(app.readAllStandardOutput().contains(key.toLatin1()));
        if (run == 1) firstPeak = peak;
        lastPeak = peak;

        post(control, R"({"faults":[]})", jsonType);
        for (const Endpoint& e : endpoints) {
            SCOPED_TRACE(e.box);
            EXPECT_EQ(checkBox(dataDir, e.box), 0);
            Dump now = dumpBox(dataDir, e.box);
            ASSERT_TRUE(now.ok);
            if (now.records == expected[e.box]) {
                ++refilled[e.box];
            } else {
                // Not refilled this time: exactly what the box held after the previous run.
                EXPECT_TRUE(now.records == before[e.box].records);
            }
            before[e.box] = std::move(now);
        }
        std::printf("soak: run %d done\n", run);
        std::fflush(stdout);
    }
    for (const Endpoint& e : endpoints) EXPECT_GT(refilled[e.box], 0) << e.box;
    std::printf(
        "soak: %d runs; refills per box: programs %d, students %d, teams %d, "
        "participations %d; application peak resident memory %.0f MB in the first run, "
        "%.0f MB in the last\n",
        kRuns, refilled["programBox"], refilled["studentsBox"], refilled["campusBox"],
        refilled["programListBox"], firstPeak, lastPeak);
    std::fflush(stdout);
}

}  // namespace
