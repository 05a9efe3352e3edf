// The outbox of flag uploads through the public operations and the crafted server: what is kept
// when the server does not answer "success", what is sent again and when, what survives a
// restart, and the pending flags laid over a program download.

#include "api/outbox.h"

#include <boxstore/box.h>
#include <boxstore/store.h>
#include <boxstore/value.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "api/api.h"
#include "api_fixture.h"
#include "file_size_limit.h"
#include "functions/result_history.h"
#include "functions/settings.h"
#include "models/db.h"
#include "outbox_child.h"
#include "platform_skips.h"

namespace {

using boxstore::Value;
using namespace std::chrono_literals;

const QByteArray kSuccess = R"({"status":"success"})";

CraftedReply json(const QByteArray& body, int status = 200) {
    return {httpResponse(status, "application/json", body)};
}

// What the server received, as "path body" lines without the key field.
QStringList posts(const CraftedServer& server) {
    QStringList out;
    for (const ReceivedRequest& r : server.requests()) {
        if (r.method != "POST") continue;
        QByteArray body = r.body;
        body.replace("api=" + kApiKey.toLatin1() + "&", "");
        out << QString::fromLatin1(r.target + ' ' + body);
    }
    return out;
}

class OutboxTest : public OutboxApiTest {
protected:
    void pointAt(const QUrl& base) {
        AppSettings s = appSettings();
        s.baseUrl = base;
        setAppSettings(s);
    }
    bool press(ProgramFlag flag, const char* id, bool value) {
        return runAndAnswer([&](auto done) {
            if (flag == ProgramFlag::ResultAnnounced)
                syncAnnounced(QString::fromLatin1(id), value, done);
            else
                enableOrDisableResultSync(QString::fromLatin1(id), value, done);
        });
    }
    // (program, flag, value) of the pending changes in the order they go out.
    QStringList pendingList() const {
        QStringList out;
        for (const PendingChange& c : outbox->pending())
            out << QStringLiteral("%1 %2 %3")
                       .arg(c.programId, flagKey(c.flag), c.value ? QStringLiteral("1") : "0");
        return out;
    }
    void sendRound() {
        outbox->sendNow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !outbox->sending(); }, 10000));
    }
};

TEST_F(OutboxTest, ARefusedChangeIsKeptUntilTheServerAnswersSuccess) {
    // Refused as sent, refused again on the first resend (status 500), accepted on the second.
    server.setAnswer([](const ReceivedRequest&, int index) {
        if (index == 0) return json(R"({"status":"error"})");
        if (index == 1) return json("oops", 500);
        return json(kSuccess);
    });
    EXPECT_FALSE(press(ProgramFlag::ResultAnnounced, "9", true));
    EXPECT_EQ(pendingList(), QStringList{"9 resultAnnounced 1"});

    sendRound();
    EXPECT_EQ(pendingList(), QStringList{"9 resultAnnounced 1"}) << "a 500 is no success";

    sendRound();
    EXPECT_TRUE(pendingList().isEmpty());
    EXPECT_EQ(posts(server), QStringList({"/programs/syncAnnounced.php id=9&sync=1",
                                          "/programs/syncAnnounced.php id=9&sync=1",
                                          "/programs/syncAnnounced.php id=9&sync=1"}));
}

TEST_F(OutboxTest, OfflinePressesOfOneFlagSendOnlyTheLastValueInTheOrderOfMaking) {
    server.setAnswer([](const ReceivedRequest&, int) { return json(kSuccess); });
    pointAt(closedPortUrl());
    EXPECT_FALSE(press(ProgramFlag::ResultAnnounced, "5", true));
    EXPECT_FALSE(press(ProgramFlag::ResultDeclared, "6", true));
    EXPECT_FALSE(press(ProgramFlag::ResultAnnounced, "5", true));
    EXPECT_FALSE(press(ProgramFlag::ResultAnnounced, "5", false));
    EXPECT_EQ(DB::outbox->count(), 2u);
    // Program 5's last change was made after program 6's, so it goes out second.
    EXPECT_EQ(pendingList(), QStringList({"6 resultDeclared 1", "5 resultAnnounced 0"}));

    pointAt(server.url());
    sendRound();
    EXPECT_EQ(posts(server), QStringList({"/programs/syncResult.php id=6&sync=1",
                                          "/programs/syncAnnounced.php id=5&sync=0"}));
    EXPECT_TRUE(pendingList().isEmpty());
}

TEST_F(OutboxTest, ASuccessfulLaterUploadOfTheSameFlagEmptiesItsEntry) {
    server.setAnswer([](const ReceivedRequest&, int index) {
        return json(index == 0 ? R"({"status":"no"})" : kSuccess);
    });
    EXPECT_FALSE(press(ProgramFlag::ResultDeclared, "3", true));
    EXPECT_EQ(outbox->pendingCount(), 1);
    EXPECT_TRUE(press(ProgramFlag::ResultDeclared, "3", false));
    EXPECT_EQ(outbox->pendingCount(), 0);
}

TEST_F(OutboxTest, PendingChangesSurviveARestartAndGoOutAfterTheFirstProbe) {
    server.setAnswer([](const ReceivedRequest& r, int) {
        return json(r.method == "GET" ? QByteArray("probe page") : kSuccess);
    });
    pointAt(closedPortUrl());
    EXPECT_FALSE(press(ProgramFlag::ResultAnnounced, "12", true));
    outbox.reset();
    reopenStore();
    EXPECT_EQ(DB::outbox->count(), 1u);

    pointAt(server.url());
    outbox = std::make_unique<Outbox>(1h);  // as at start-up: it probes by itself at once
    ASSERT_TRUE(QTest::qWaitFor([this] { return outbox->pendingCount() == 0; }, 10000));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].target, "/probe");
    EXPECT_EQ(posts(server), QStringList{"/programs/syncAnnounced.php id=12&sync=1"});
}

TEST_F(OutboxTest, TheRetryTimerSendsAgainWhileChangesArePending) {
    outbox = std::make_unique<Outbox>(50ms);
    server.setAnswer([](const ReceivedRequest& r, int) {
        return json(r.method == "GET" ? QByteArray("probe page") : kSuccess);
    });
    pointAt(closedPortUrl());
    EXPECT_FALSE(press(ProgramFlag::ResultDeclared, "4", false));
    pointAt(server.url());
    ASSERT_TRUE(QTest::qWaitFor([this] { return outbox->pendingCount() == 0; }, 10000));
    EXPECT_EQ(posts(server), QStringList{"/programs/syncResult.php id=4&sync=0"});
}

TEST_F(OutboxTest, AProgramDownloadKeepsThePendingFlagOnTop) {
    server.setAnswer([](const ReceivedRequest& r, int) {
        if (r.method == "POST") return json(R"({"status":"error"})");
        return json(
            R"({"statusMsg":"AVAILABLE","data":[)"
            R"({"id":"7","name":"Essay","resultDeclared":"0","resultAnnounced":"0","x":"kept"},)"
            R"({"id":"8","name":"Song","resultAnnounced":"0"}]})");
    });
    EXPECT_FALSE(press(ProgramFlag::ResultAnnounced, "7", true));
    EXPECT_FALSE(press(ProgramFlag::ResultDeclared, "7", true));
    EXPECT_FALSE(press(ProgramFlag::ResultAnnounced, "99", true));  // not in the download
    EXPECT_FALSE(outbox->lastReapplied());

    runDownload(getPrograms);
    ASSERT_TRUE(QTest::qWaitFor([] { return DB::program->count() == 2; }, 5000));
    const auto seven = DB::program->get("7");
    ASSERT_TRUE(seven);
    EXPECT_EQ(*seven, Value::map({{"id", "7"},
                                  {"name", "Essay"},
                                  {"resultDeclared", "1"},
                                  {"resultAnnounced", "1"},
                                  {"x", "kept"}}));
    EXPECT_EQ(DB::program->get("8")->find("resultAnnounced")->asText(), "0");
    ASSERT_TRUE(outbox->lastReapplied());
    EXPECT_EQ(outbox->lastReapplied()->count, 1);
    EXPECT_EQ(outbox->pendingCount(), 3) << "applied locally, still owed to the server";
}

// A press that cannot be written ahead is not sent: the server must never hold a value this desk
// could lose.
TEST_F(OutboxTest, APressThatCannotBeWrittenIsNotSent) {
    server.setAnswer([](const ReceivedRequest&, int) { return json(kSuccess); });
    DB::outbox->close();
    EXPECT_FALSE(press(ProgramFlag::ResultAnnounced, "9", true));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(
        shown[0].text.startsWith("Could not write the change of program 9 to the outbox, "
                                 "so it was not sent"))
        << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].color, QColor(0xC6, 0x28, 0x28));
    QTest::qWait(100);
    EXPECT_TRUE(posts(server).isEmpty());
}

// The desk's press: the outbox entry is written before the request leaves, the program record is
// saved, and only then is the server told. When the record cannot be saved (a full disk), nothing
// is sent and the outbox is as it was.
TEST_F(OutboxTest, APressIsWrittenAheadAndSavedBeforeItIsSent) {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    DB::program->put(boxstore::Key("7"),
                     Value::map({{"id", "7"}, {"name", "Essay"}, {"resultDeclared", "0"}}));
    // A program file well larger than the outbox's, so that a size limit can stop the one only.
    DB::program->put(boxstore::Key("filler"), Value(std::string(4000, 'x')));
    server.setAnswer([](const ReceivedRequest&, int) {
        CraftedReply reply = json(kSuccess);
        reply.delayMs = 400;
        return reply;
    });
    ASSERT_TRUE(changeProgramFlag(ProgramFlag::ResultDeclared, "7", true));
    EXPECT_EQ(DB::program->get("7")->find("resultDeclared")->asText(), "1");
    EXPECT_EQ(pendingList(), QStringList{"7 resultDeclared 1"}) << "kept while the request is out";
    ASSERT_TRUE(QTest::qWaitFor([this] { return outbox->pendingCount() == 0; }, 5000));
    EXPECT_EQ(posts(server), QStringList{"/programs/syncResult.php id=7&sync=1"});

    // The disk is full for the program box: the press is refused before anything leaves.
    {
        FileSizeLimit limit(DB::program->fileSize());
        ASSERT_GT(DB::program->fileSize(), DB::outbox->fileSize() + 1000);
        shown.clear();
        EXPECT_FALSE(changeProgramFlag(ProgramFlag::ResultDeclared, "7", false));
    }
    EXPECT_EQ(DB::program->get("7")->find("resultDeclared")->asText(), "1");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("Could not save the result sync of Essay: "))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.endsWith("Nothing was sent.")) << shown[0].text.toStdString();
    EXPECT_EQ(outbox->pendingCount(), 0);
    QTest::qWait(200);
    EXPECT_EQ(posts(server).size(), 1);
}

// Presses of one program go out one at a time, in the order pressed, each after the answer to
// the one before; a press made while an earlier one of its flag still waits only changes that
// waiting value. Another program's uploads are not held up.
TEST_F(OutboxTest, UploadsOfOneProgramGoOneAtATimeAndEndWithTheDesksValue) {
    server.setAnswer([](const ReceivedRequest&, int) {
        CraftedReply reply = json(kSuccess);
        reply.delayMs = 300;
        return reply;
    });
    int answered = 0;
    const auto count = [&answered](bool) { ++answered; };
    syncAnnounced("21", true, count);
    syncAnnounced("21", false, count);
    enableOrDisableResultSync("21", true, count);
    syncAnnounced("21", true, count);  // the waiting "0" becomes "1"
    syncAnnounced("909", false, count);
    QTest::qWait(100);
    EXPECT_EQ(posts(server).size(), 2) << "one upload of program 21 and one of 909 on their way";

    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered == 5; }, 10000));
    EXPECT_EQ(posts(server).filter("id=21"),
              QStringList({"/programs/syncAnnounced.php id=21&sync=1",
                           "/programs/syncAnnounced.php id=21&sync=1",
                           "/programs/syncResult.php id=21&sync=1"}));
    EXPECT_EQ(posts(server).filter("id=909"),
              QStringList({"/programs/syncAnnounced.php id=909&sync=0"}));
    EXPECT_EQ(outbox->pendingCount(), 0);
}

// A press made while a program download is on its way is not undone by the refill that follows:
// the record the download brings is from before the press.
TEST_F(OutboxTest, AProgramDownloadKeepsAPressStillWaitingForItsAnswer) {
    server.setAnswer([](const ReceivedRequest& r, int) {
        if (r.method == "POST") {
            CraftedReply reply = json(kSuccess);
            reply.delayMs = 1500;
            return reply;
        }
        return json(R"({"statusMsg":"AVAILABLE","data":[{"id":"7","resultAnnounced":"0"}]})");
    });
    bool answered = false;
    syncAnnounced("7", true, [&answered](bool) { answered = true; });
    runDownload(getPrograms);
    ASSERT_TRUE(QTest::qWaitFor([] { return DB::program->count() == 1; }, 5000));
    EXPECT_FALSE(answered);
    EXPECT_EQ(DB::program->get("7")->find("resultAnnounced")->asText(), "1");
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 5000));
    EXPECT_EQ(outbox->pendingCount(), 0);
}

// A process killed while a press's request is out (the server stalls it) loses nothing: the change
// was written before it left, and the next start sends it until the server holds the desk's value.
// The result history kept the press before it left too, waiting for its answer, and the resend's
// answer settles it.
TEST(OutboxKillTest, APressOutWhenTheProcessDiesIsSentAfterTheRestart) {
    CraftedServer server;
    int posts = 0;
    server.setAnswer([&posts](const ReceivedRequest& r, int) {
        if (r.method != "POST") return json("{}");           // the connectivity probe
        if (++posts == 1) return CraftedReply{{}, 0, true};  // never answered
        return json(kSuccess);
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        boxstore::Store store(dir.path().toStdString());
        store.open("programBox")
            .put("7", Value::map({{"id", "7"}, {"name", "Essay"}, {"resultDeclared", "0"}}));
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kOutboxChildFlag), dir.path(), server.url().toString()});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&posts] { return posts == 1; }, 10000));
    child.kill();  // SIGKILL while the request is out
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_TRUE(child.readAllStandardOutput().contains("pressed"));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    boxstore::Store store(dir.path().toStdString());
    DB::program = &store.open("programBox");
    DB::outbox = &store.open("outboxBox");
    DB::history = &store.open("resultHistoryBox");
    const auto kept = [] { return allHistory(*DB::history); };
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept()[0].kind, HistoryKind::ResultDeclared);
    EXPECT_EQ(kept()[0].programId, "7");
    EXPECT_EQ(kept()[0].before, "0");
    EXPECT_EQ(kept()[0].sent, "1");
    EXPECT_EQ(kept()[0].answer, HistoryAnswer::Waiting);
    AppSettings settings;
    settings.baseUrl = server.url();
    settings.probeUrl = server.url().resolved(QUrl(QStringLiteral("probe")));
    settings.apiKey = kApiKey;
    setAppSettings(settings);
    EXPECT_EQ(DB::program->get("7")->find("resultDeclared")->asText(), "1");
    EXPECT_EQ(DB::outbox->count(), 1u);
    {
        Outbox outbox(1h);  // the restart: it probes and sends what is pending
        ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 10000));
    }
    EXPECT_EQ(posts, 2);
    const ReceivedRequest& last = server.requests().back();
    EXPECT_EQ(last.target, "/programs/syncResult.php");
    EXPECT_TRUE(last.body.endsWith("&id=7&sync=1")) << last.body.toStdString();
    ASSERT_EQ(kept().size(), 1u) << "a resend is the same change";
    EXPECT_EQ(kept()[0].answer, HistoryAnswer::Stored);
    EXPECT_EQ(kept()[0].reason, "sent again by the outbox");
    DB::program = DB::outbox = DB::history = nullptr;
}

}  // namespace
