#pragma once
// Shared set-up of the programs screen tests: the five boxes in a temporary folder, a window with
// its navigation service, settings aimed at a crafted server that answers the probe (online or
// not) and the uploads (as each test says), and capture of message bars and accessibility alerts.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "../../api/crafted_server.h"
#include "components/common/navigation.h"
#include "functions/startup.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct Alert {
    QObject* source;
    QString text;  // the source's accessible name and description, as a screen reader reads them
};

class ScreenTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Records; every field a text, in the server's member order.
    void putProgram(const QString& id, const QString& name, const QString& section = "junior",
                    const QString& type = "s", const QString& declared = "0",
                    const QString& announced = "0");
    void putStudent(const QString& id, const QString& name, const QString& morvaneId);
    void putParticipation(const QString& id, const QString& programId, const QString& studentId,
                          const QString& rank = "0", const QString& grade = "nograde");
    // A text field of the record under `key`, or a null text when the record or field is missing.
    static QString field(boxstore::Box* box, const QString& key, const char* name);

    // Requests the server received for `path` ("/participation/update.php").
    std::vector<ReceivedRequest> requestsTo(const QByteArray& path) const;
    // Waits (bounded) for `done`.
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000);

    QTemporaryDir dir;
    CraftedServer server;
    StartupResult store;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;

    bool online = true;
    // The answer to every request but the probe and the participation download; success by
    // default.
    std::function<CraftedReply(const ReceivedRequest&)> uploadAnswer;
    // The answer to the participation download; by default participationsReply(): the server
    // holds what the participation box holds.
    std::function<CraftedReply(const ReceivedRequest&)> participationAnswer;
    // A participation reply holding every record of the participation box as it is now.
    static CraftedReply participationsReply(int delayMs = 0);

    std::vector<std::pair<QString, QColor>> bars;
    std::vector<Alert> alerts;
};

// The JSON reply of an upload: {"status":"<status>"}.
CraftedReply uploadReply(const char* status, int delayMs = 0);

// Limits the size of files this process writes to the present size of `box`'s file, so that the
// next write to it fails, until the object is destroyed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();

private:
    std::uint64_t saved_ = 0;
};
