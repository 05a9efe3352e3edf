// Start-up of the real executable, run as a child process on the offscreen platform: a first
// start in an empty directory, a second start with the data folder of a running one, and
// start-ups that must stop with a message on standard error and a non-zero exit status, leaving
// the files as they were, and a start that sets an unreadable box aside and goes on.

#include <boxstore/store.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include "functions/single_instance.h"

namespace {

const QByteArray kKey = "0123456789abcdef0123456789abcdef";
const QStringList kBoxFiles = {"mainbox.cella",        "programbox.cella", "studentsbox.cella",
                               "programlistbox.cella", "campusbox.cella",  "rankpointbox.cella"};

// A loopback port with nobody listening on it.
int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again when `probe` goes
}

// What the child wrote, with its line ends as on Linux: Windows' console streams end each line
// with CR LF.
QString consoleText(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

struct ChildRun {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

class AppProcess : public testing::Test {
protected:
    QTemporaryDir dir;
    QString storeDir = dir.filePath("store");
    QString settings = dir.filePath("settings.ini");

    void SetUp() override {
        writeSettings("http://127.0.0.1:" + QByteArray::number(closedPort()) + "/", kKey);
    }

    void writeSettings(const QByteArray& baseUrl, const QByteArray& key) {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[server]\nbase_url=" + baseUrl + "\napi_key=" + key + "\nprobe_url=" + baseUrl +
                "\n");
    }

    void configure(QProcess& p, int quitAfterMs) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZELVARI_QUIT_AFTER_MS", QString::number(quitAfterMs));
        p.setProcessEnvironment(env);
        p.setProgram(ZELVARI_EXECUTABLE);
        p.setArguments({"--data-dir", storeDir, "--settings", settings});
    }

    ChildRun run(int quitAfterMs = 300) const {
        QProcess p;
        configure(p, quitAfterMs);
        p.start();
        ChildRun r;
        r.finished = p.waitForFinished(60000);
        if (!r.finished) p.kill();
        p.waitForFinished();
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = consoleText(p.readAllStandardOutput());
        r.err = consoleText(p.readAllStandardError());
        return r;
    }
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST_F(AppProcess, AFirstStartCreatesTheSixBoxes) {
    const ChildRun r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& file : kBoxFiles) {
        const QString path = QDir(storeDir).filePath(file);
        EXPECT_TRUE(QFile::exists(path)) << file.toStdString();
        EXPECT_EQ(QFileInfo(path).size(), 0) << file.toStdString();
    }
    EXPECT_FALSE(r.out.contains(kKey)) << "the key is never printed";
    EXPECT_FALSE(r.err.contains(kKey));
}

TEST_F(AppProcess, ABadSettingStopsStartUpNamingIt) {
    struct Case {
        QByteArray baseUrl, key;
        const char* named;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9/", "0123456789ABCDEF0123456789ABCDEF", "api_key"},
        {"http://127.0.0.1:9", kKey, "base_url"},
        {"http://fest.example.org/api/", kKey, "base_url"},
    };
    for (const Case& c : cases) {
        writeSettings(c.baseUrl, c.key);
        const ChildRun r = run();
        ASSERT_TRUE(r.finished);
        EXPECT_NE(r.exitCode, 0) << c.named;
        EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(settings))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(c.key) || r.out.contains(c.key)) << "the key is never printed";
        EXPECT_FALSE(QFile::exists(storeDir)) << "nothing is created before the settings pass";
    }
}

// --check-settings (the installer's settings page) answers by the rules of a start, on standard
// output, without starting: no window, no store directory.
TEST_F(AppProcess, CheckSettingsAnswersAsAStartWouldWithoutStarting) {
    struct Case {
        QByteArray baseUrl, key;
        const char* answer;
        int exitCode;
    };
    const Case cases[] = {
        {"https://fest.example.org/api/", kKey, "The settings are usable.", 0},
        {"https://fest.example.org/api/", "0123456789ABCDEF0123456789ABCDEF", "api_key", 1},
        {"fest.example.org/api/", kKey, "base_url", 1},
    };
    for (const Case& c : cases) {
        writeSettings(c.baseUrl, c.key);
        QProcess p;
        configure(p, 300);
        p.setArguments({"--data-dir", storeDir, "--check-settings", settings});
        p.start();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = consoleText(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), c.exitCode) << out.toStdString();
        EXPECT_TRUE(out.contains(c.answer)) << out.toStdString();
        EXPECT_FALSE(out.contains(c.key)) << "the key is never printed";
        EXPECT_FALSE(QFile::exists(storeDir));
    }
}

// A second start with the data folder of a running instance brings that window forward and ends
// at once, quietly, leaving the first running.
TEST_F(AppProcess, ASecondStartWithTheSameDataFolderBringsTheFirstForward) {
    QProcess first;
    configure(first, 60000);
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    // The first instance holds the boxes once the last lock file exists; the second waits for it
    // to answer from then on.
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(QDir(storeDir).filePath("rankpointbox.lock")) && !deadline.hasExpired())
        QThread::msleep(20);

    const ChildRun second = run();
    QByteArray firstBytes;
    QDeadlineTimer seen(30000);
    while (!firstBytes.contains("brought the window forward") && !seen.hasExpired() &&
           first.state() == QProcess::Running) {
        first.waitForReadyRead(100);
        firstBytes += first.readAllStandardOutput();
    }
    const QString firstOut = consoleText(firstBytes);
    const bool firstStillRunning = first.state() == QProcess::Running;
    first.kill();
    first.waitForFinished();
    // Killed, the first leaves its socket behind, as a crash would.
    QLocalServer::removeServer(instanceServerName(storeDir));

    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    // Quietly: nothing of its own (the platform may still say something on standard error).
    EXPECT_FALSE(second.err.contains("Zelvari")) << second.err.toStdString();
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(
        firstOut.contains("Another start with this data folder brought the window forward.\n"))
        << firstOut.toStdString();
    EXPECT_TRUE(firstStillRunning);
}

// The boxes are held but nobody answers for them (here this test holds a lock itself): the
// second start says so instead of naming a lock file.
TEST_F(AppProcess, HeldBoxesWithNobodyAnsweringSayTheApplicationIsRunning) {
    boxstore::Store holder(QDir(storeDir).absolutePath().toStdString());
    holder.open("mainBox");

    const ChildRun second = run();
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 1);
    const QStringList lines = second.err.split('\n');
    EXPECT_TRUE(lines.contains("Zelvari Software is already running with this data folder."))
        << second.err.toStdString();
    // Then what holds it, for whoever has to find out.
    EXPECT_TRUE(
        second.err.contains(QDir::toNativeSeparators(QDir(storeDir).filePath("mainbox.lock"))))
        << second.err.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(storeDir).filePath("programbox.cella")))
        << "nothing opened beyond the held box";
}

// programbox.cella holds one frame with a valid checksum and key type 7: the box is set aside,
// opened empty and the start goes on, telling which box and where its bytes are kept.
TEST_F(AppProcess, AnUnreadableBoxIsSetAsideAndStartUpGoesOn) {
    QByteArray frame;
    const quint32 length = 12;
    for (int i = 0; i < 4; ++i) frame.append(char((length >> (8 * i)) & 0xFF));
    frame.append(char(7));
    frame.append(
        "\x01"
        "a",
        2);
    frame.append(char(0));
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(frame.constData()), frame.size());
    for (int i = 0; i < 4; ++i) frame.append(char((crc >> (8 * i)) & 0xFF));
    ASSERT_TRUE(QDir().mkpath(storeDir));
    const QString dataFile = QDir(storeDir).filePath("programbox.cella");
    {
        QFile f(dataFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(frame);
    }

    const ChildRun r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Recovering corrupted box programbox: unreadable"))
        << r.out.toStdString();
    const QStringList kept = QDir(storeDir).entryList({"programbox.cella.damaged-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(r.out.contains(kept[0])) << r.out.toStdString();
    EXPECT_EQ(readAll(QDir(storeDir).filePath(kept[0])), frame);
    EXPECT_EQ(QFileInfo(dataFile).size(), 0);
}

#ifndef Q_OS_WIN
TEST_F(AppProcess, ALinkWhereABoxFileShouldBeStopsStartUpNamingIt) {
    ASSERT_TRUE(QDir().mkpath(storeDir));
    const QString target = dir.filePath("report.txt");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString link = QDir(storeDir).filePath("campusbox.lock");
    ASSERT_TRUE(QFile::link(target, link));
    const ChildRun r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(link)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("symbolic link")) << r.err.toStdString();
    EXPECT_EQ(readAll(target), "keep me");
}
#endif

TEST_F(AppProcess, AStoreDirectoryThatCannotBeCreatedStopsStartUp) {
    const QString plainFile = dir.filePath("occupied");
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    storeDir = plainFile + "/store";
    const ChildRun r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(storeDir))) << r.err.toStdString();
    EXPECT_EQ(readAll(plainFile), "keep");
}

TEST_F(AppProcess, HelpNamesTheProgramZelvari) {
    QProcess p;
    configure(p, 300);
    p.setArguments({"--help"});
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = consoleText(p.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("Usage: zelvari [options]\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("--data-dir <DIR>")) << out.toStdString();
}
