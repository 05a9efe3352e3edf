// Opening the store at start-up: every box in an empty directory, and start-ups that must
// stop with a message naming the directory or the file, changing nothing on disk.

#include "functions/startup.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "functions/store_recovery.h"
#include "models/db.h"

namespace {

// The fallback text keeps a file that cannot be opened from passing as an empty one in a
// comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A frame with a correct checksum whose key type (7) no reader understands.
QByteArray frameWithUnknownKeyType() {
    // The parts add up to 4 + 1 + 2 + 1 + 4 = 12 bytes, and the length counts itself and the
    // checksum. A change to the key or value must change this sum as well, or the frame would be
    // wrong in its length and no longer only in its key type.
    QByteArray body;
    const quint32 length = 4 + 1 + 2 + 1 + 4;  // length, key type, key "a", null value, checksum
    // Lowest byte first: 12 is written as 0C 00 00 00.
    for (int i = 0; i < 4; ++i) body.append(char((length >> (8 * i)) & 0xFF));
    body.append(char(7));
    // The key is a length byte, 1, and the letter. The literal is split because "\x01a" would be
    // read as a single hexadecimal escape, 0x1A.
    body.append(
        "\x01"
        "a",
        2);
    body.append(char(0));
    // The checksum covers the eight bytes so far, length included, and is appended after them in
    // the same byte order.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size());
    for (int i = 0; i < 4; ++i) body.append(char((crc >> (8 * i)) & 0xFF));
    return body;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray u32(quint32 v) {
    QByteArray out;
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

QByteArray textValue(const QByteArray& text) {
    return QByteArray(1, char(4)) + u32(text.size()) + text;
}

// A frame under a text key, with its length and checksum.
QByteArray textFrame(const QByteArray& key, const QByteArray& value) {
    QByteArray body = QByteArray(1, char(1)) + char(key.size()) + key + value;
    QByteArray frame = u32(quint32(4 + body.size() + 4)) + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(frame.constData()), frame.size());
    return frame + u32(quint32(crc));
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

// Damaged and unreadable boxes do not stop start-up: a box the downloads refill is cut at the
// damage or set aside and opened empty; a box only this computer holds keeps every valid entry.
// Whatever is removed is kept beside the box, and each recovery leaves a notice for the dashboard.
TEST(OpenFestStore, DamagedAndUnreadableBoxesAreRecoveredAndTold) {
    const QByteArray a = textFrame("a", textValue("1"));
    const QByteArray b = textFrame("b", textValue("2"));
    const QByteArray c = textFrame("c", textValue("3"));
    QByteArray flipped = a + b + c;
    flipped[a.size() + 8] = char(flipped[a.size() + 8] ^ 0x10);  // inside "b"
    struct Case {
        const char* file;
        QByteArray bytes;
        boxstore::Box** handle;
        int entries;
        const char* keptAs;  // the start of the name of the file kept beside the box
        const char* notice;
    };
    const Case cases[] = {
        {"studentsbox.cella", a + frameWithUnknownKeyType() + b, &DB::students, 0,
         "studentsbox.cella.damaged-", "students box (studentsBox) could not be read"},
        {"outboxbox.cella", a + textFrame("k", QByteArray(1, char(13))) + b, &DB::outbox, 2,
         "outboxbox.cella.salvaged-", "2 of 3 unsent changes kept"},
        {"rankpointbox.cella", flipped, &DB::rankPoint, 2, "rankpointbox.cella.damaged-",
         "2 of 3 point settings kept"},
        {"programbox.cella", flipped, &DB::program, 1, "programbox.cella.damaged-",
         "1 program came back; the next download restores the rest"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        StoreRecoveries::instance().clear();
        QTemporaryDir dir;
        writeBytes(dir.filePath(k.file), k.bytes);
        StartupResult r = openFestStore(dir.path());
        ASSERT_TRUE(r.store) << r.error.toStdString();
        EXPECT_EQ(int((*k.handle)->count()), k.entries);
        const QStringList kept =
            QDir(dir.path()).entryList({QString::fromLatin1(k.keptAs) + "*"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
        const auto& recoveries = StoreRecoveries::instance().all();
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_TRUE(recoveries[0].notice.contains(QLatin1String(k.notice)))
            << recoveries[0].notice.toStdString();
        EXPECT_TRUE(recoveries[0].notice.contains(kept[0])) << recoveries[0].notice.toStdString();
    }
    StoreRecoveries::instance().clear();
}

#ifndef Q_OS_WIN
// A link where a box file should be stops start-up with a message naming it; what it points at
// is left as it was.
TEST(OpenFestStore, ALinkWhereABoxFileShouldBeStopsStartUp) {
    for (const char* link : {"mainbox.cella", "campusbox.lock", "outboxbox.cella"}) {
        SCOPED_TRACE(link);
        QTemporaryDir dir;
        const QString target = dir.filePath("notes.txt");
        writeBytes(target, "keep me");
        ASSERT_TRUE(QFile::link(target, dir.filePath(link)));
        StartupResult r = openFestStore(dir.path());
        EXPECT_FALSE(r.store);
        EXPECT_TRUE(r.error.contains(QLatin1String(link))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains("symbolic link")) << r.error.toStdString();
        EXPECT_FALSE(r.boxesHeldElsewhere);
        EXPECT_EQ(DB::program, nullptr);
        EXPECT_EQ(readAll(target), "keep me");
    }
}
#endif

// The boxes of a store opened by someone else (a second store here: each holds its own locks)
// tell start-up that another instance runs with the directory.
TEST(OpenFestStore, BoxesHeldElsewhereAreToldFromOtherFailures) {
    QTemporaryDir dir;
    // This result must stay alive through the second call, because its store holds the locks that
    // the second one runs into.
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
        EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(storeDir))) << r.error.toStdString();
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
    // The settings file is readable and well formed, and only the key's form is wrong, so the stop
    // comes from the check of the values.
    StartupResult r = startUp({"zelvari", "--data-dir", storeDir, "--settings", settings}, "");
    EXPECT_FALSE(r.store);
    EXPECT_TRUE(r.error.contains("api_key")) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains("secretsecret"));
    // Opening a store creates its directory, so the missing directory shows that the settings were
    // checked first.
    EXPECT_FALSE(QFile::exists(storeDir));
}
