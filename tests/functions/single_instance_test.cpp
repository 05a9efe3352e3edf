// One instance per data folder: the socket name each folder gets, and the exchange between a
// later start (a blocking caller on another thread, as main() makes it before its event loop) and
// the instance that listens, including a name left behind and a listener that never answers.

#include "functions/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <chrono>
#include <future>

namespace {

// Runs askRunningInstanceToShow on another thread while this one serves its event loop, as two
// processes would; bounded by the ask's own timeout.
bool askFromAnotherThread(const QString& dataDir, int timeoutMs = 5000) {
    std::future<bool> asked = std::async(std::launch::async, [dataDir, timeoutMs] {
        return askRunningInstanceToShow(dataDir, timeoutMs);
    });
    QDeadlineTimer deadline(timeoutMs + 5000);
    while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return asked.get();
}

class SingleInstance : public testing::Test {
protected:
    QTemporaryDir dir;
    QString folder(const char* name) const {
        const QString path = dir.filePath(QLatin1String(name));
        QDir().mkpath(path);
        return path;
    }
};

}  // namespace

TEST_F(SingleInstance, OneFolderSpeltAnyWayGivesOneNameAndOtherFoldersOthers) {
    const QString store = folder("store");
    const QString name = instanceServerName(store);
    EXPECT_TRUE(name.startsWith("zelvari-")) << name.toStdString();
    const QString missing = dir.filePath("not-yet");
    folder("other");
    QStringList same = {store + "/", dir.filePath("other/../store"), store + "/."};
#ifdef Q_OS_UNIX
    ASSERT_TRUE(QFile::link(store, dir.filePath("link")));
    same << dir.filePath("link");
#endif
    for (const QString& spelling : same)
        EXPECT_EQ(instanceServerName(spelling), name) << spelling.toStdString();
    // A relative spelling counts from the working directory.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(instanceServerName("store"), name);
    QDir::setCurrent(previous);
    EXPECT_EQ(instanceServerName(missing + "/"), instanceServerName(missing))
        << "a folder not made yet";

    for (const QString& other : {folder("store2"), folder("store/inner"), missing})
        EXPECT_NE(instanceServerName(other), name) << other.toStdString();
}

TEST_F(SingleInstance, ALaterStartReachesTheInstanceOfItsOwnFolderOnly) {
    const QString mine = folder("mine");
    const QString theirs = folder("theirs");
    EXPECT_FALSE(askFromAnotherThread(mine)) << "nobody listens yet";

    InstanceServer first(mine);
    InstanceServer other(theirs);
    ASSERT_TRUE(first.listening()) << first.errorString().toStdString();
    ASSERT_TRUE(other.listening()) << other.errorString().toStdString();
    int firstAsked = 0;
    int otherAsked = 0;
    QObject::connect(&first, &InstanceServer::showRequested, [&] { ++firstAsked; });
    QObject::connect(&other, &InstanceServer::showRequested, [&] { ++otherAsked; });

    EXPECT_TRUE(askFromAnotherThread(mine));
    EXPECT_TRUE(askFromAnotherThread(mine + "/"));
    EXPECT_EQ(firstAsked, 2);
    EXPECT_EQ(otherAsked, 0);
}

// A listener that takes the connection but says nothing (a hung instance, or something else
// under the name) is no answer.
TEST_F(SingleInstance, AListenerThatNeverAnswersIsNoAnswer) {
    const QString store = folder("store");
    QLocalServer silent;
    QLocalServer::removeServer(instanceServerName(store));
    ASSERT_TRUE(silent.listen(instanceServerName(store)));
    EXPECT_FALSE(askFromAnotherThread(store, 300));
    EXPECT_TRUE(silent.hasPendingConnections()) << "the ask reached it";
}

#ifdef Q_OS_UNIX
// An instance that ended without closing its server leaves the socket file behind; the next
// instance of the folder takes the name over.
TEST_F(SingleInstance, ANameLeftBehindIsTakenOver) {
    const QString store = folder("store");
    const QString name = instanceServerName(store);
    QLocalServer::removeServer(name);
    {
        QFile left(QDir(QDir::tempPath()).filePath(name));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    QLocalServer plain;
    EXPECT_FALSE(plain.listen(name)) << "the name is taken while the file stays";

    InstanceServer server(store);
    ASSERT_TRUE(server.listening()) << server.errorString().toStdString();
    int asked = 0;
    QObject::connect(&server, &InstanceServer::showRequested, [&] { ++asked; });
    EXPECT_TRUE(askFromAnotherThread(store));
    EXPECT_EQ(asked, 1);
}
#endif
