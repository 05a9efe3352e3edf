// Changes the server confirmed while a download was on its way: the reply left the server before
// them, so the refill lays them over it; the next download, which carries them, changes nothing,
// and after that the server's own value counts again.

#include <boxstore/box.h>
#include <boxstore/value.h>

#include <QTest>
#include <memory>

#include "api/api.h"
#include "api/confirmed_changes.h"
#include "api/outbox.h"
#include "api_fixture.h"
#include "models/db.h"

namespace {

using boxstore::Value;

CraftedReply json(const QByteArray& body, int delayMs = 0) {
    return {httpResponse(200, "application/json", body), delayMs};
}

QString field(boxstore::Box* box, const char* key, const char* member) {
    const auto record = box->get(boxstore::Key(key));
    if (!record) return QStringLiteral("(none)");
    const Value* v = record->find(member);
    return v && v->isText() ? QString::fromStdString(v->asText()) : QStringLiteral("(none)");
}

class ConfirmedTest : public OutboxApiTest {
protected:
    // Starts `operation` and returns a flag that turns true when it completes.
    std::shared_ptr<bool> start(void (*operation)(std::function<void()>)) {
        auto finished = std::make_shared<bool>(false);
        operation([finished] { *finished = true; });
        return finished;
    }
};

// What the result entry does once the server accepted a result.
void storeConfirmedResult(const char* id, const char* grade, const char* rank) {
    DB::programList->put(
        boxstore::Key(id),
        Value::map(
            {{"id", id}, {"programid", "7"}, {"grade", grade}, {"rank", rank}, {"x", "kept"}}));
    noteConfirmedResult(QString::fromLatin1(id), QString::fromLatin1(grade),
                        QString::fromLatin1(rank));
}

TEST_F(ConfirmedTest, AResultConfirmedDuringAParticipationDownloadSurvivesIt) {
    // The first reply is from before the result and arrives after it; the second carries it;
    // the third shows another desk's later change.
    const QByteArray before =
        R"({"status":"available","data":[{"id":"P1","programid":"7","grade":"nograde","rank":"0","x":"new"},{"id":"P2","programid":"7","grade":"nograde","rank":"0"}]})";
    const QByteArray carried =
        R"({"status":"available","data":[{"id":"P1","programid":"7","grade":"aplus","rank":"1","x":"new"},{"id":"P2","programid":"7","grade":"nograde","rank":"0"}]})";
    const QByteArray later =
        R"({"status":"available","data":[{"id":"P1","programid":"7","grade":"a","rank":"2","x":"new"},{"id":"P2","programid":"7","grade":"nograde","rank":"0"}]})";
    int gets = 0;
    server.setAnswer([&](const ReceivedRequest&, int) {
        ++gets;
        if (gets == 1) return json(before, 600);
        return json(gets == 2 ? carried : later);
    });
    storeConfirmedResult("P1", "nograde", "0");
    auto first = start(getParticipation);
    QTest::qWait(150);  // the request has left
    storeConfirmedResult("P1", "aplus", "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *first; }, 10000));
    EXPECT_EQ(field(DB::programList, "P1", "grade"), "aplus");
    EXPECT_EQ(field(DB::programList, "P1", "rank"), "1");
    EXPECT_EQ(field(DB::programList, "P1", "x"), "new") << "only the result is laid over";
    EXPECT_EQ(field(DB::programList, "P2", "grade"), "nograde");

    runDownload(getParticipation);
    EXPECT_EQ(field(DB::programList, "P1", "grade"), "aplus");
    EXPECT_EQ(confirmed::keptCount(DB::programList), 0)
        << "the reply carried it: nothing left to lay over";

    runDownload(getParticipation);
    EXPECT_EQ(field(DB::programList, "P1", "grade"), "a") << "the server's later value counts";
    EXPECT_EQ(field(DB::programList, "P1", "rank"), "2");
}

TEST_F(ConfirmedTest, FlagsConfirmedDuringAProgramDownloadSurviveIt) {
    const QByteArray before =
        R"({"statusMsg":"AVAILABLE","data":[{"id":"7","name":"Essay","resultDeclared":"0","resultAnnounced":"0"}]})";
    const QByteArray carried =
        R"({"statusMsg":"AVAILABLE","data":[{"id":"7","name":"Essay","resultDeclared":"1","resultAnnounced":"1"}]})";
    int gets = 0;
    server.setAnswer([&](const ReceivedRequest& r, int) {
        if (r.method == "POST") return json(R"({"status":"success"})");
        ++gets;
        return json(gets == 1 ? before : carried, gets == 1 ? 600 : 0);
    });
    DB::program->put(
        boxstore::Key("7"),
        Value::map(
            {{"id", "7"}, {"name", "Essay"}, {"resultDeclared", "0"}, {"resultAnnounced", "0"}}));
    auto first = start(getPrograms);
    QTest::qWait(150);
    ASSERT_TRUE(changeProgramFlag(ProgramFlag::ResultDeclared, "7", true));
    ASSERT_TRUE(changeProgramFlag(ProgramFlag::ResultAnnounced, "7", true));
    // Both answered "success": nothing is owed to the server, so only the confirmation keeps them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox->pendingCount() == 0; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return *first; }, 10000));
    waitPastRefill();
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(field(DB::program, "7", "resultDeclared"), "1");
    EXPECT_EQ(field(DB::program, "7", "resultAnnounced"), "1");

    int changes = 0;
    const auto id = DB::program->listen([&changes](auto events) { changes += int(events.size()); });
    runDownload(getPrograms);
    waitPastRefill();
    DB::program->unlisten(id);
    EXPECT_EQ(field(DB::program, "7", "resultDeclared"), "1");
    EXPECT_EQ(field(DB::program, "7", "resultAnnounced"), "1");
    EXPECT_EQ(changes, 0)
        << "the reply holds what the box holds: nothing written, nothing laid twice";
    EXPECT_EQ(confirmed::keptCount(DB::program), 0);
}

}  // namespace
