// A process killed between the download and the refill of a box must reopen with the records it
// had before the download: the old records stay, in memory and on disk, until the one write that
// replaces them with the new ones.
//
// The test binary runs itself as the child (see main.cpp): the child opens the store, downloads
// the programs from the test's server and, once the download has completed and the box still
// shows its old records, either kills itself with SIGKILL during the 500 ms wait or lets the
// refill finish.

#include <boxstore/store.h>
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "api_fixture.h"
#include "platform_skips.h"
#include "refill_child.h"

namespace {

using boxstore::Value;

QStringList programKeys(const QString& dir) {
    boxstore::Store store(dir.toStdString());
    QStringList out;
    for (const boxstore::Key& k : store.open("programBox").keys()) {
        out << QString::fromStdString(k.asText());
    }
    return out;
}

TEST(RefillCrashTest, AKillDuringTheWaitKeepsTheOldRecords) {
    SKIP_WITHOUT_SIGKILL();
    CraftedServer server;
    server.setAnswer([](const ReceivedRequest&, int) {
        return CraftedReply{httpResponse(
            200, "application/json",
            R"({"statusMsg":"AVAILABLE","data":[{"id":"new1"},{"id":"new2"},{"id":"new3"}]})")};
    });
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "killed during the wait" : "left to finish");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        {
            boxstore::Store store(dir.path().toStdString());
            boxstore::Box& box = store.open("programBox");
            box.put("old1", Value::map({{Value::text("id"), Value::text("old1")}}));
            box.put("old2", Value::map({{Value::text("id"), Value::text("old2")}}));
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kRefillChildFlag), dir.path(), server.url().toString(),
                     kill ? QStringLiteral("kill") : QStringLiteral("finish")});
        ASSERT_TRUE(child.waitForStarted(5000));
        ASSERT_TRUE(
            QTest::qWaitFor([&child] { return child.state() == QProcess::NotRunning; }, 15000));
        const QByteArray said = child.readAllStandardOutput();
        EXPECT_TRUE(said.contains("waiting")) << said.toStdString();
        if (kill) {
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
#ifndef _WIN32
            EXPECT_EQ(child.exitCode(), SIGKILL);
#endif
            EXPECT_EQ(programKeys(dir.path()), (QStringList{"old1", "old2"}));
        } else {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0);
            EXPECT_EQ(programKeys(dir.path()), (QStringList{"new1", "new2", "new3"}));
        }
    }
}

}  // namespace
