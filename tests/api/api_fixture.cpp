/*
 * Gives each test a fresh store and lets asynchronous operations finish by running the event loop
 * while it waits. The DB pointers refer to boxes owned by the store, so they are set after it
 * opens and cleared before it is destroyed. StdoutCapture is independent of the fixture and works
 * on the file descriptor, below the stdio buffer.
 */
#include "api_fixture.h"

#include <unistd.h>

#include <QTest>
#include <cstdio>

#include "functions/message_bus.h"
#include "functions/settings.h"
#include "http/client.h"
#include "models/db.h"

StdoutCapture::StdoutCapture() {
    // Text buffered earlier must reach the real output now, or it would end up in the capture.
    std::fflush(stdout);
    saved_ = dup(1);
    file_ = std::tmpfile();
    dup2(fileno(file_), 1);
}

StdoutCapture::~StdoutCapture() { text(); }

// Only the first call restores descriptor 1 and reads the file. A null file_ marks that as done,
// so later calls and the destructor just reuse text_.
QString StdoutCapture::text() {
    if (file_) {
        // Flushes while descriptor 1 still leads to the file; after the dup2() the last output
        // would miss the capture.
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        std::rewind(file_);
        QByteArray bytes;
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0) bytes.append(chunk, n);
        std::fclose(file_);
        file_ = nullptr;
        text_ = QString::fromUtf8(bytes);
    }
    return text_;
}

void ApiTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    store = std::make_unique<boxstore::Store>(dir.path().toStdString());
    openBoxes();
    AppSettings settings;
    settings.baseUrl = server.url();
    settings.apiKey = kApiKey;
    settings.probeUrl = server.url().resolved(QUrl(QStringLiteral("probe")));
    setAppSettings(settings);
    setMessageHandler([this](const QString& text, const QColor& color) {
        shown.push_back({text, color});
    });
}

void ApiTest::TearDown() {
    // The handler captures this fixture, so it must not outlive the test.
    setMessageHandler({});
    http::setTimeoutsForTesting(0, 0);
    http::setEndLimitsForTesting({});
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = DB::outbox =
        nullptr;
    store.reset();
}

void OutboxApiTest::SetUp() {
    ApiTest::SetUp();
    outbox = std::make_unique<Outbox>(std::chrono::hours(1));
}

void OutboxApiTest::TearDown() {
    outbox.reset();
    ApiTest::TearDown();
}

void ApiTest::openBoxes() {
    DB::program = &store->open("programBox");
    DB::students = &store->open("studentsBox");
    DB::programList = &store->open("programListBox");
    DB::campus = &store->open("campusBox");
    DB::rankPoint = &store->open("rankPointBox");
    DB::outbox = &store->open("outboxBox");
}

void ApiTest::reopenStore() {
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = DB::outbox =
        nullptr;
    // Destroys the old store first; assigning directly would open the same folder twice at once.
    store.reset();
    store = std::make_unique<boxstore::Store>(dir.path().toStdString());
    openBoxes();
}

void ApiTest::runDownload(void (*operation)(std::function<void()>)) {
    bool finished = false;
    operation([&finished] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 10000));
}

// Uses EXPECT_TRUE because ASSERT_TRUE cannot return from a function with a result. A timeout is a
// test failure and leaves the answer false.
bool ApiTest::runAndAnswer(const std::function<void(std::function<void(bool)>)>& operation) {
    bool finished = false;
    bool answer = false;
    operation([&](bool ok) {
        finished = true;
        answer = ok;
    });
    EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 10000));
    return answer;
}

QStringList ApiTest::keysOf(boxstore::Box& box) {
    QStringList out;
    for (const boxstore::Key& key : box.keys()) {
        // The "#" keeps integer key 7 ("#7") apart from text key "7".
        out << (key.isInt() ? QStringLiteral("#%1").arg(key.asInt())
                            : QString::fromStdString(key.asText()));
    }
    return out;
}

void waitPastRefill() { QTest::qWait(800); }
