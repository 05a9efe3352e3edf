#include "screen_fixture.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "components/result/announce.h"
#include "functions/settings.h"
#include "models/db.h"
#include "models/records.h"

void ScreenTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    store = openFestStore(dir.filePath(QStringLiteral("store")));
    ASSERT_TRUE(store.store) << store.error.toStdString();
    server.setAnswer([this](const ReceivedRequest& r, int) {
        if (r.target == "/probe")
            return CraftedReply{httpResponse(online ? 200 : 503, "text/plain", "ok")};
        if (r.target == "/participation/get.php")
            return participationAnswer ? participationAnswer(r) : participationsReply();
        return uploadAnswer ? uploadAnswer(r) : uploadReply("success");
    });
    setAppSettings({server.url(), QStringLiteral("0123456789abcdef0123456789abcdef"),
                    server.url().resolved(QUrl(QStringLiteral("probe")))});

    window = std::make_unique<QWidget>();
    window->resize(1280, 760);
    nav = new Navigator(window.get());
    QObject::connect(&nav->snacks(), &SnackQueue::shown,
                     [this](const QString& m, const QColor& c) { bars.emplace_back(m, c); });
    // What a screen reader would read of each alert: the source's accessible name and
    // description.
    QObject::connect(&Announcer::instance(), &Announcer::announced, window.get(),
                     [this](QWidget* source, const QString&) {
                         QAccessibleInterface* iface =
                             QAccessible::queryAccessibleInterface(source);
                         alerts.push_back({source, iface ? iface->text(QAccessible::Name) + " | " +
                                                               iface->text(QAccessible::Description)
                                                         : QString()});
                     });
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void ScreenTest::TearDown() {
    // Widgets go first, while the DB pointers are still set. `nav` dangles from here on.
    window.reset();
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = nullptr;
}

void ScreenTest::putProgram(const QString& id, const QString& name, const QString& section,
                            const QString& type, const QString& declared,
                            const QString& announced) {
    using boxstore::Value;
    DB::program->put(boxstore::Key(id.toStdString()),
                     Value::map({{"id", toValue(id)},
                                 {"name", toValue(name)},
                                 {"section", toValue(section)},
                                 {"addedOn", "2024-09-01"},
                                 {"type", toValue(type)},
                                 {"isCompleted", "0"},
                                 {"resultDeclared", toValue(declared)},
                                 {"resultAnnounced", toValue(announced)},
                                 {"rules", "r"},
                                 {"topics", "t"}}));
}

void ScreenTest::putStudent(const QString& id, const QString& name, const QString& morvaneId) {
    using boxstore::Value;
    DB::students->put(boxstore::Key(id.toStdString()),
                      Value::map({{"id", toValue(id)},
                                  {"name", toValue(name)},
                                  {"campus", "c"},
                                  {"team", "T1"},
                                  {"chest", "1"},
                                  {"morvaneId", toValue(morvaneId)},
                                  {"section", "junior"},
                                  {"point", "0"}}));
}

void ScreenTest::putParticipation(const QString& id, const QString& programId,
                                  const QString& studentId, const QString& rank,
                                  const QString& grade) {
    using boxstore::Value;
    DB::programList->put(boxstore::Key(id.toStdString()),
                         Value::map({{"id", toValue(id)},
                                     {"programid", toValue(programId)},
                                     {"studentid", toValue(studentId)},
                                     {"campusId", "T1"},
                                     {"rank", toValue(rank)},
                                     {"grade", toValue(grade)},
                                     {"codeLetter", "K"}}));
}

// A field that is not text also gives a null text. Null compares equal to "", so only isNull() can
// tell a missing field from an empty one.
QString ScreenTest::field(boxstore::Box* box, const QString& key, const char* name) {
    const auto record = box->get(boxstore::Key(key.toStdString()));
    if (!record || !record->isMap()) return {};
    const boxstore::Value* v = record->find(name);
    return v && v->isText() ? toQString(v->asText()) : QString();
}

std::vector<ReceivedRequest> ScreenTest::requestsTo(const QByteArray& path) const {
    std::vector<ReceivedRequest> out;
    for (const ReceivedRequest& r : server.requests())
        if (r.target == path) out.push_back(r);
    return out;
}

bool ScreenTest::waitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(10);
    // Asked once more, so a condition met during the last wait still counts. `done` therefore runs
    // twice even on immediate success and must have no side effects.
    return done();
}

CraftedReply ScreenTest::participationsReply(int delayMs) {
    QJsonArray data;
    if (DB::programList) {
        for (const boxstore::Value& record : DB::programList->values()) {
            if (!record.isMap()) continue;
            QJsonObject item;
            for (const auto& [k, v] : record.asMap())
                if (k.isText() && v.isText()) item[toQString(k.asText())] = toQString(v.asText());
            data.append(item);
        }
    }
    const QJsonObject body{{"status", "available"}, {"data", data}};
    return CraftedReply{
        httpResponse(200, "application/json; charset=utf-8", QJsonDocument(body).toJson()),
        delayMs};
}

CraftedReply uploadReply(const char* status, int delayMs) {
    return CraftedReply{
        httpResponse(200, "application/json", QByteArray("{\"status\":\"") + status + "\"}"),
        delayMs};
}

#ifdef _WIN32
// Windows has no file size limit; the tests that need one skip there (platform_skips.h).
FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;
#else
FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG instead
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    saved_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = saved_;
    setrlimit(RLIMIT_FSIZE, &limit);
}
#endif
