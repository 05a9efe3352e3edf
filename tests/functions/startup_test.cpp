// Opening the store at start-up: every box in an empty directory, and start-ups that must
// stop with a message naming the directory or the file, changing nothing on disk.

#include "functions/startup.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "models/db.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A frame with a correct checksum whose key type (7) no reader understands.
QByteArray frameWithUnknownKeyType() {
    QByteArray body;
    const quint32 length = 4 + 1 + 2 + 1 + 4;  // length, key type, key "a", null value, checksum
    for (int i = 0; i < 4; ++i) body.append(char((length >> (8 * i)) & 0xFF));
    body.append(char(7));
    body.append(
        "\x01"
        "a",
        2);
    body.append(char(0));
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size());
    for (int i = 0; i < 4; ++i) body.append(char((crc >> (8 * i)) & 0xFF));
    return body;
}

}  // namespace

TEST(OpenFestStore, CreatesEveryBoxAndSetsTheHandles) {
    QTemporaryDir dir;
    const QString storeDir = dir.filePath("nested/store");
    StartupResult r = openFestStore(storeDir);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_TRUE(r.store);
    for (const char* name : {"mainbox", "programbox", "studentsbox", "programlistbox", "campusbox",
                             "rankpointbox", "outboxbox", "announcementlogbox",
                             "certificatelayoutbox", "certificatenumberbox", "resulthistorybox"})
        EXPECT_TRUE(QFile::exists(QDir(storeDir).filePath(QString(name) + ".cella"))) << name;
    ASSERT_NE(DB::program, nullptr);
    EXPECT_EQ(DB::program->name(), "programbox");
    EXPECT_EQ(DB::students->name(), "studentsbox");
    EXPECT_EQ(DB::programList->name(), "programlistbox");
    EXPECT_EQ(DB::campus->name(), "campusbox");
    EXPECT_EQ(DB::rankPoint->name(), "rankpointbox");
    EXPECT_EQ(DB::outbox->name(), "outboxbox");
    EXPECT_EQ(DB::announcementLog->name(), "announcementlogbox");
    EXPECT_EQ(DB::certificateLayout->name(), "certificatelayoutbox");
    EXPECT_EQ(DB::certificateNumbers->name(), "certificatenumberbox");
    EXPECT_EQ(DB::history->name(), "resulthistorybox");
    EXPECT_EQ(DB::program->count(), 0u);
}

TEST(OpenFestStore, AnUnreadableBoxStopsStartUpAndIsLeftAsItWas) {
    QTemporaryDir dir;
    const QString dataFile = dir.filePath("studentsbox.cella");
    const QByteArray bad = frameWithUnknownKeyType();
    {
        QFile f(dataFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
    }
    StartupResult r = openFestStore(dir.path());
    EXPECT_FALSE(r.store);
    EXPECT_TRUE(r.error.contains("studentsBox")) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(dataFile))) << r.error.toStdString();
    EXPECT_EQ(DB::program, nullptr) << "no handle survives a start-up that stopped";
    EXPECT_EQ(DB::students, nullptr);
    EXPECT_EQ(readAll(dataFile), bad);
    EXPECT_FALSE(r.boxesHeldElsewhere) << "a damaged box is not a running instance";
}

// The boxes of a store opened by someone else (a second store here: each holds its own locks)
// tell start-up that another instance runs with the directory.
TEST(OpenFestStore, BoxesHeldElsewhereAreToldFromOtherFailures) {
    QTemporaryDir dir;
    StartupResult first = openFestStore(dir.path());
    ASSERT_TRUE(first.store) << first.error.toStdString();
    StartupResult second = openFestStore(dir.path());
    EXPECT_FALSE(second.store);
    EXPECT_TRUE(second.boxesHeldElsewhere);
    EXPECT_TRUE(second.error.contains("mainBox")) << second.error.toStdString();
}

TEST(OpenFestStore, AStoreDirectoryThatCannotBeMadeIsNamed) {
    QTemporaryDir dir;
    const QString plainFile = dir.filePath("file");
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    for (const QString& storeDir : {plainFile, plainFile + "/below"}) {
        StartupResult r = openFestStore(storeDir);
        EXPECT_FALSE(r.store);
        EXPECT_TRUE(r.error.contains(storeDir)) << r.error.toStdString();
    }
    EXPECT_EQ(readAll(plainFile), "x");
}

TEST(StartUp, StopsOnABadSettingBeforeTouchingTheStore) {
    QTemporaryDir dir;
    const QString settings = dir.filePath("s.ini");
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[server]\nbase_url=https://fest.example.org/api/\napi_key=secretsecret\n"
            "probe_url=https://www.example.org/\n");
    }
    const QString storeDir = dir.filePath("store");
    StartupResult r = startUp({"zelvari", "--data-dir", storeDir, "--settings", settings}, "");
    EXPECT_FALSE(r.store);
    EXPECT_TRUE(r.error.contains("api_key")) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains("secretsecret"));
    EXPECT_FALSE(QFile::exists(storeDir));
}
