#pragma once
// Shared set-up of the server exchange tests: a crafted server, a store in a temporary folder
// whose boxes the DB holder points at, settings aimed at the server, and capture of what the
// operations print (file descriptor 1 redirected to a file) and show (message bars).

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "api/outbox.h"
#include "crafted_server.h"

// Readable QString and QStringList values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A key that appears in no reply unless a test puts it there.
inline const QString kApiKey = QStringLiteral("5f3c9a0e7b21d48c6a9e0f1b2d3c4e5f");

// Everything written to standard output between construction and text().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    QString text();  // stops capturing

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
    QString text_;
};

struct ShownMessage {
    QString text;
    QColor color;
};

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a download and waits (bounded) for it to call its completion.
    void runDownload(void (*operation)(std::function<void()>));
    // Runs an upload-like operation and waits (bounded) for its answer.
    bool runAndAnswer(const std::function<void(std::function<void(bool)>)>& operation);

    // Closes and reopens the store, as a restart of the application would.
    void reopenStore();

    // Keys of a box in key order, as texts.
    static QStringList keysOf(boxstore::Box& box);

    CraftedServer server;
    QTemporaryDir dir;
    std::unique_ptr<boxstore::Store> store;
    std::vector<ShownMessage> shown;

private:
    void openBoxes();
};

// ApiTest with a current outbox whose retry interval is long enough that only the test decides
// when pending changes go out again.
class OutboxApiTest : public ApiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Outbox> outbox;
};

// Lets pending refills (the 500 ms wait) run out.
void waitPastRefill();
