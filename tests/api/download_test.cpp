// The four downloads through their public operations, against crafted replies: requests, failure
// reports, success tests, character sets, and the refill of the boxes.

#include <boxstore/box.h>
#include <boxstore/value.h>
#include <zlib.h>

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <limits>
#include <optional>

#include "api/api.h"
#include "api/download_status.h"
#include "api_fixture.h"
#include "file_size_limit.h"
#include "functions/settings.h"
#include "http/client.h"
#include "models/db.h"
#include "platform_skips.h"

namespace {

using boxstore::Value;

// One row for each download, holding what the tests need to start it, to craft a reply it accepts
// and to find the result. Tests that loop over the table cover a new download as soon as it has a
// row.
struct Download {
    const char* name;
    void (*run)(std::function<void()>);
    // The address of the DB pointer, not the box itself. The table is built once and outlives each
    // test's store, and reopenStore() changes the pointers, so `**d.box` has to look up the
    // current box each time.
    boxstore::Box** box;
    const char* boxName;
    QByteArray path;
    bool sendsKey;
    // The reply counts as successful when this member holds exactly statusValue. The names differ
    // between downloads: "statusMsg" for the reference data, "status" for participations.
    QByteArray statusMember;
    QByteArray statusValue;
    // The member of a record that supplies its key in the box: "campusId" for teams, "id" for the
    // others.
    QByteArray keyMember;
    FestData data;
};

const std::vector<Download>& downloads() {
    static const std::vector<Download> all = {
        {"getPrograms", getPrograms, &DB::program, "programBox", "oldApi/api/getProgramData.php",
         true, "statusMsg", "AVAILABLE", "id", FestData::Programs},
        {"getStudents", getStudents, &DB::students, "studentsBox", "oldApi/api/getStudentsData.php",
         true, "statusMsg", "AVAILABLE", "id", FestData::Students},
        {"getCampuses", getCampuses, &DB::campus, "campusBox", "oldApi/api/getCampusData.php", true,
         "statusMsg", "AVAILABLE", "campusId", FestData::Teams},
        {"getParticipation", getParticipation, &DB::programList, "programListBox",
         "participation/get.php", false, "status", "available", "id", FestData::Participations},
    };
    return all;
}

// Aborts on an unknown name, so a misspelt one stops the run instead of testing the wrong
// download.
const Download& download(const char* name) {
    for (const Download& d : downloads()) {
        if (qstrcmp(d.name, name) == 0) return d;
    }
    std::abort();
}

// A successful reply body of this download carrying the given "data" JSON.
QByteArray okBody(const Download& d, const QByteArray& data) {
    // For participations and "[]" this gives {"status":"available","data":[]}. The data is pasted
    // in as it is, so a caller can also pass broken JSON, or close the array and add more members
    // after it.
    return "{\"" + d.statusMember + "\":\"" + d.statusValue + "\",\"data\":" + data + "}";
}

CraftedReply jsonReply(const QByteArray& body, int delayMs = 0) {
    return {httpResponse(200, "application/json; charset=utf-8", body), delayMs};
}

// A 200 reply whose body is sent with "Content-Encoding: gzip": `body` compressed when
// `compress`, or as it is (not gzip at all).
CraftedReply gzipped(const QByteArray& body, bool compress);

Value text(const char* s) { return Value::text(s); }

// Stores one record under "old". Tests look for that key afterwards to tell an untouched box from
// a refilled one. The key member is filled too, so the record has the form a download would store.
void putOld(boxstore::Box& box, const char* keyMember) {
    box.put("old", Value::map({{text(keyMember), text("old")}, {text("name"), text("Old")}}));
}

class DownloadTest : public ApiTest {};

CraftedReply gzipped(const QByteArray& body, bool compress) {
    QByteArray packed = body;
    if (compress) {
        z_stream z{};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        packed.resize(qsizetype(deflateBound(&z, uLong(body.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
        z.avail_in = uInt(body.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(qsizetype(z.total_out));
        deflateEnd(&z);
    }
    return {
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
        "Content-Length: " +
        QByteArray::number(packed.size()) + "\r\nConnection: close\r\n\r\n" + packed};
}

// Uses a base URL with a path of its own, to show that the download's path is appended to it and
// does not replace it. Participations are the download expected to send no key.
TEST_F(DownloadTest, RequestsGoToTheBaseUrlPlusPathWithTheKeyOnlyForReferenceData) {
    AppSettings settings = appSettings();
    settings.baseUrl = server.url().resolved(QUrl(QStringLiteral("fest/api/")));
    setAppSettings(settings);
    for (const Download& d : downloads()) {
        SCOPED_TRACE(d.name);
        server.setAnswer([&d](const ReceivedRequest&, int) { return jsonReply(okBody(d, "[]")); });
        const std::size_t before = server.requests().size();
        runDownload(d.run);
        // An ASSERT, because the next line reads the last request and the list must not be empty.
        ASSERT_EQ(server.requests().size(), before + 1);
        const ReceivedRequest& r = server.requests().back();
        EXPECT_EQ(r.method, "GET");
        // For programs this is the path followed by "?api=" and the key; for participations it
        // ends at "get.php".
        const QByteArray expected =
            "/fest/api/" + d.path + (d.sendsKey ? "?api=" + kApiKey.toLatin1() : QByteArray());
        EXPECT_EQ(r.target, expected);
        EXPECT_TRUE(r.header("Content-Type").isNull());
        EXPECT_TRUE(r.body.isEmpty());
    }
    // Lets refills still waiting run out while the boxes exist, before TearDown closes the store.
    waitPastRefill();
}

// One row of the failure table: the reply and the error text that both the console line and the
// message bar carry (a regular expression; "URL" stands for the request URL without its query).
struct FailureCase {
    const char* what;
    // Left empty in the rows for a refused connection and for no answer, where no reply is
    // crafted.
    std::function<CraftedReply(const Download&, const ReceivedRequest&)> reply;
    QString errorPattern = {};    // "Get Shop Data Error" case
    QString statusBodyLine = {};  // "Request failed with" case: the whole line; TARGET is
                                  // replaced by the request target with the key hidden
    bool refused = false;
    // Makes the server hold the request, so the client's own timeout has to end it.
    bool timesOut = false;
};

TEST_F(DownloadTest, FailuresAreReportedAndLeaveTheBoxAlone) {
    // 30 MB of spaces in 30 KB (the HTTP layer checks the ratio past 10 MB), packed once: packing
    // takes longer than the silence limit.
    const CraftedReply bomb = gzipped("{\"data\":[" + QByteArray(30 << 20, ' ') + "]}", true);
    const std::vector<FailureCase> cases = {
        {"404 page",
         [](const Download&, const ReceivedRequest&) {
             return CraftedReply{httpResponse(404, "text/html", "<h1>Not Found</h1>")};
         },
         {},
         "Request failed with: <h1>Not Found</h1>."},
        {"500 page quoting the request",
         [](const Download&, const ReceivedRequest& r) {
             return CraftedReply{httpResponse(500, "text/plain", "broken at " + r.target)};
         },
         {},
         "Request failed with: broken at TARGET."},
        {"error page that would drive the terminal and show the key",
         [](const Download&, const ReceivedRequest&) {
             return CraftedReply{httpResponse(404, "text/plain; charset=utf-8",
                                              "\x1b]0;owned\x07\x1b[2J\xe2\x80\xae" +
                                                  kApiKey.toLatin1() + QByteArray("\0end", 4))};
         },
         {},
         "Request failed with: \\x1B]0;owned\\x07\\x1B[2J\\u202E***\\x00end."},
        {"redirect to a page that would pass",
         [](const Download& d, const ReceivedRequest& r) {
             if (r.target.startsWith("/moved")) return jsonReply(okBody(d, R"([{"id":"new"}])"));
             return CraftedReply{
                 "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 5"
                 "\r\nConnection: close\r\n\r\nMoved"};
         },
         {},
         "Request failed with: Moved."},
        {"HTML instead of JSON",
         [](const Download&, const ReceivedRequest&) {
             return CraftedReply{httpResponse(200, "text/html", "<html>maintenance</html>")};
         },
         "The response is not JSON: .+ \\(URL\\)"},
        {"top level is an array",
         [](const Download& d, const ReceivedRequest&) {
             return jsonReply("[" + okBody(d, "[]") + "]");
         },
         "The response is not a JSON object \\(URL\\)"},
        {"data is an object",
         [](const Download& d, const ReceivedRequest&) {
             return jsonReply(okBody(d, "{\"id\":\"1\"}"));
         },
         "The member \"data\" is not an array \\(URL\\)"},
        {"data is missing",
         [](const Download& d, const ReceivedRequest&) {
             return jsonReply("{\"" + d.statusMember + "\":\"" + d.statusValue + "\"}");
         },
         "The member \"data\" is not an array \\(URL\\)"},
        {"data twice, the later not an array",
         [](const Download& d, const ReceivedRequest&) {
             return jsonReply(okBody(d, R"([{"id":"1"}],"data":"none")"));
         },
         "The member \"data\" is not an array \\(URL\\)"},
        {"not JSON after complete records",
         [](const Download& d, const ReceivedRequest&) {
             return jsonReply(okBody(d, R"([{"id":"1"},{"id":"2"}],)"));
         },
         "The response is not JSON: .+ \\(URL\\)"},
        {"nested too deeply",
         [](const Download& d, const ReceivedRequest&) {
             return jsonReply(okBody(d, QByteArray(300, '[') + QByteArray(300, ']')));
         },
         "The response is nested too deeply \\(URL\\)"},
        {"high byte under US-ASCII",
         [](const Download& d, const ReceivedRequest&) {
             return CraftedReply{httpResponse(200, "application/json; charset=us-ascii",
                                              okBody(d, "[{\"id\":\"1\",\"n\":\"Jos\xE9\"}]"))};
         },
         "The response is not valid US-ASCII \\(byte \\d+ is 0xE9\\) \\(URL\\)"},
        {"malformed UTF-8",
         [](const Download& d, const ReceivedRequest&) {
             return jsonReply(okBody(d, "[{\"id\":\"1\",\"n\":\"\xC3\x28\"}]"));
         },
         "The response is not valid UTF-8 \\(byte \\d+\\) \\(URL\\)"},
        {"connection refused", {}, "Connection refused \\(URL\\)", {}, true},
        {"no answer", {}, "No answer in time \\(URL\\)", {}, false, true},
        // Never silent for long, and never done: the lowest rate or the deadline ends it.
        {"a byte every 100 ms",
         [](const Download& d, const ReceivedRequest&) {
             CraftedReply reply = jsonReply(okBody(d, R"([{"id":"new"}])"));
             reply.trickleMs = 100;
             return reply;
         },
         "The answer came too slowly \\(under 64 bytes in 0.4 s\\) \\(URL\\)"},
        {"fast enough, but endless",
         [](const Download& d, const ReceivedRequest&) {
             CraftedReply reply =
                 jsonReply(okBody(d, "[" + QByteArray(4 << 20, ' ') + R"({"id":"new"}])"));
             reply.trickleMs = 50;
             reply.trickleBytes = 400;
             return reply;
         },
         "The answer took longer than 2.5 seconds \\(URL\\)"},
        {"damaged compressed body",
         [](const Download&, const ReceivedRequest&) {
             return CraftedReply{gzipped("garbage that is not gzip", false)};
         },
         "The server's compressed answer could not be unpacked .+ \\(URL\\)"},
        {"decompression bomb", [&bomb](const Download&, const ReceivedRequest&) { return bomb; },
         "The server's compressed answer could not be unpacked .+ \\(URL\\)"},
    };
    http::setTimeoutsForTesting(1000, 1000);
    http::setEndLimitsForTesting({2500, 0, 400, 64});
    const QUrl refusing = closedPortUrl();
    for (const Download& d : downloads()) {
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(std::string(d.name) + ": " + c.what);
            AppSettings settings = appSettings();
            settings.baseUrl = c.refused ? refusing : server.url();
            setAppSettings(settings);
            QByteArray target;
            const std::size_t requestsBefore = server.requests().size();
            QByteArray sentStatus;  // the status line's code
            server.setAnswer([&](const ReceivedRequest& r, int) {
                target = r.target;
                if (c.timesOut) return CraftedReply{{}, 0, true};
                CraftedReply reply = c.reply(d, r);
                sentStatus = reply.raw.mid(9, 3);
                return reply;
            });
            boxstore::Box& box = **d.box;
            box.clear();
            putOld(box, d.keyMember);
            shown.clear();

            StdoutCapture out;
            runDownload(d.run);
            const QString printed = out.text();

            const QString url = settings.baseUrl.toString() + QString::fromLatin1(d.path);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].color, QColor(0xC6, 0x28, 0x28));
            if (!c.statusBodyLine.isEmpty()) {
                QString line = c.statusBodyLine;
                line.replace(QStringLiteral("TARGET"),
                             QString::fromLatin1(target).replace(kApiKey, QStringLiteral("***")));
                EXPECT_EQ(printed, line + QLatin1Char('\n'));
                // The data and the status are named, not "program data" for everything.
                const QRegularExpression bar(QStringLiteral("^Failed to get the %1: the server "
                                                            "answered with HTTP status (\\d+)$")
                                                 .arg(festDataName(d.data)));
                const auto match = bar.match(shown[0].text);
                ASSERT_TRUE(match.hasMatch()) << shown[0].text.toStdString();
                EXPECT_EQ(match.captured(1), QString::fromLatin1(sentStatus));
            } else {
                QString pattern = c.errorPattern;
                pattern.replace(QStringLiteral("URL"), QRegularExpression::escape(url));
                const QRegularExpression line(QStringLiteral("^Get Shop Data Error: (") + pattern +
                                              QStringLiteral(")\\.\\n$"));
                const auto match = line.match(printed);
                ASSERT_TRUE(match.hasMatch()) << printed.toStdString();
                EXPECT_EQ(shown[0].text, QStringLiteral("Could not get the %1. Please check your "
                                                        "connection. ")
                                                 .arg(festDataName(d.data)) +
                                             match.captured(1));
            }
            // The dashboard keeps the failure until a later download is stored.
            const auto failure = DownloadStatus::instance().lastFailure(d.data);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->text, shown[0].text);
            EXPECT_FALSE(printed.contains(kApiKey, Qt::CaseInsensitive));
            EXPECT_FALSE(shown[0].text.contains(kApiKey, Qt::CaseInsensitive));
            EXPECT_EQ(keysOf(box), QStringList{QStringLiteral("old")});
            if (!c.refused) {
                EXPECT_EQ(server.requests().size(), requestsBefore + 1) << "only the URL asked";
            }
        }
    }
}

// The server said it has nothing to give: the box stays, and the office is told what it said.
TEST_F(DownloadTest, ASuccessWordOtherThanTheExactOneChangesNothingAndSaysSo) {
    // Each body is valid JSON with a good HTTP status, so the success word alone decides the
    // outcome.
    struct Case {
        const char* download;
        QByteArray body;
        QString message;
    };
    // Two forms of message: saidIt quotes the text the server sent, noWord names the member that
    // was missing or held something other than a text.
    const QString saidIt = QStringLiteral("The server has no %1 to give: it answered \"%2\"");
    const QString noWord =
        QStringLiteral("The server sent no %1: its \"%2\" is missing or not a text");
    // The word is compared with its case, so "available" fails for programs and "AVAILABLE" fails
    // for participations. The member name counts as well: "status" does not stand in for
    // "statusMsg", and the number 1 is not a text.
    const std::vector<Case> cases = {
        {"getPrograms", R"({"statusMsg":"available","data":[{"id":"1"}]})",
         saidIt.arg("programs", "available")},
        {"getPrograms", R"({"statusMsg":"NOT AVAILABLE","data":[{"id":"1"}]})",
         saidIt.arg("programs", "NOT AVAILABLE")},
        {"getPrograms", R"({"status":"AVAILABLE","data":[{"id":"1"}]})",
         noWord.arg("programs", "statusMsg")},
        {"getStudents", R"({"statusMsg":1,"data":[{"id":"1"}]})",
         noWord.arg("students", "statusMsg")},
        {"getCampuses", R"({"data":[{"id":"1","campusId":"c"}]})",
         noWord.arg("teams", "statusMsg")},
        {"getParticipation", R"({"status":"unavailable"})",
         saidIt.arg("participations", "unavailable")},
        {"getParticipation", R"({"status":"AVAILABLE","data":[{"id":"1"}]})",
         saidIt.arg("participations", "AVAILABLE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.download) + " " + c.body.toStdString());
        const Download& d = download(c.download);
        server.setAnswer([&](const ReceivedRequest&, int) { return jsonReply(c.body); });
        boxstore::Box& box = **d.box;
        putOld(box, d.keyMember);
        shown.clear();
        StdoutCapture out;
        runDownload(d.run);
        // Waits although nothing should be stored: a refill set off by mistake would show up only
        // after its delay.
        waitPastRefill();
        EXPECT_EQ(out.text(), QString());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(shown[0].color, QColor(0xC6, 0x28, 0x28));
        EXPECT_EQ(keysOf(box), QStringList{QStringLiteral("old")});
    }
}

TEST_F(DownloadTest, RecordsAreStoredAsReceivedUnderTheirKey) {
    const QByteArray longKey(256, 'x');
    const QByteArray longestKey(255, 'y');
    const QByteArray data =
        R"([{"id":"2","name":"Song","count":3,"ratio":1.5,"whole":2.0,"big":18446744073709551615,)"
        R"("largest":9223372036854775807,"over":9223372036854775808,"under":-9223372036854775809,)"
        R"("tags":["a",1,[]],"meta":{"z":1,"a":null},"ok":true},)"
        R"({"name":"no id"},{"id":null},{"id":1.5},{"id":true},{"id":["1"]},"a string",)"
        R"({"id":18446744073709551615},)"
        R"({"id":")" +
        longKey + R"("},{"id":")" + longestKey +
        R"("},)"
        R"({"id":"10","name":"first"},{"id":"10","name":"later","extra":"e"},)"
        R"({"id":"3","a":"1","b":"2","a":"again"}])";
    server.setAnswer([&](const ReceivedRequest&, int) {
        return jsonReply(okBody(download("getPrograms"), data));
    });
    putOld(*DB::program, "id");
    runDownload(getPrograms);
    // The old records stay in sight during the wait; the new ones replace them after it.
    EXPECT_EQ(keysOf(*DB::program), QStringList{QStringLiteral("old")});
    waitPastRefill();

    const Value song = Value::map({
        {text("id"), text("2")},
        {text("name"), text("Song")},
        {text("count"), Value::integer(3)},
        {text("ratio"), Value::real(1.5)},
        {text("whole"), Value::real(2.0)},
        // Integers beyond 64 bits are kept as floating-point numbers (the nearest double).
        {text("big"), Value::real(18446744073709551615.0)},
        {text("largest"), Value::integer(std::numeric_limits<std::int64_t>::max())},
        {text("over"), Value::real(9223372036854775808.0)},
        {text("under"), Value::real(-9223372036854775809.0)},
        {text("tags"), Value::list({text("a"), Value::integer(1), Value::list({})})},
        {text("meta"), Value::map({{text("z"), Value::integer(1)}, {text("a"), Value()}})},
        {text("ok"), Value::boolean(true)},
    });
    const Value later = Value::map(
        {{text("id"), text("10")}, {text("name"), text("later")}, {text("extra"), text("e")}});
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "after reopening");
        EXPECT_EQ(keysOf(*DB::program),
                  (QStringList{"10", "2", "3", QString::fromLatin1(longestKey)}));
        // A member named twice keeps its first place and its later value.
        EXPECT_EQ(DB::program->get("3"), Value::map({{text("id"), text("3")},
                                                     {text("a"), text("again")},
                                                     {text("b"), text("2")}}));
        EXPECT_EQ(DB::program->get("2"), song);
        EXPECT_EQ(DB::program->get("10"), later);
        reopenStore();
    }
}

// Records are taken from "data" as the parser meets them; what the reply means must not depend
// on where its members stand or how often they are named: the later of two same-named members
// wins, the success word may come after the records, and only the top level's "data" counts.
TEST_F(DownloadTest, RecordsDependOnTheWholeReplyNotOnMemberOrder) {
    // Each body is used with two downloads whose success members differ, which is why the text has
    // a placeholder for it.
    struct Case {
        const char* what;
        QByteArray body;             // STATUS stands for the success member and word
        QStringList keys;            // "old" alone: the box was not touched
        std::optional<Value> one{};  // when set: the record stored under "1"
    };
    // The inner "data" must survive as an ordinary list inside the record, with its own item not
    // stored as a record.
    const Value nested =
        Value::map({{text("id"), text("1")},
                    {text("data"), Value::list({Value::map({{text("id"), text("x")}})})}});
    // Where a wrong word is needed, both "status" and "statusMsg" are set to "no", so whichever
    // name the download reads is affected. In "data named twice" the record "1" must vanish, since
    // the second array replaces the first.
    const std::vector<Case> cases = {
        {"success word after the records",
         R"({"data":[{"id":"1"},{"id":"2"}],STATUS})",
         {"1", "2"}},
        {"data named twice",
         R"({STATUS,"data":[{"id":"1"}],"data":[{"id":"2"},{"id":"3"}]})",
         {"2", "3"}},
        {"data first not an array", R"({STATUS,"data":{"id":"9"},"data":[{"id":"4"}]})", {"4"}},
        {"success member named twice, the later right",
         R"({"status":"no","statusMsg":"no","data":[{"id":"1"}],STATUS})",
         {"1"}},
        {"success member named twice, the later wrong",
         R"({STATUS,"data":[{"id":"1"}],"status":"no","statusMsg":"no"})",
         {"old"}},
        {"data inside a record is a member like any other",
         R"({STATUS,"data":[{"id":"0"},{"id":"1","data":[{"id":"x"}]}]})",
         {"0", "1"},
         nested},
        {"data below the top level is not the records",
         R"({"meta":{"data":[]},STATUS,"data":[{"id":"1"}],"more":{"data":[{"id":"x"}]}})",
         {"1"}},
    };
    // One download for each name of the success member. They also differ in timing: programs are
    // refilled after a wait, participations before completion is reported.
    for (const char* name : {"getPrograms", "getParticipation"}) {
        const Download& d = download(name);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            QByteArray body = c.body;
            // The replacement minds upper and lower case, so the members "status" and "statusMsg"
            // in the bodies are left alone.
            body.replace("STATUS", "\"" + d.statusMember + "\":\"" + d.statusValue + "\"");
            server.setAnswer([&](const ReceivedRequest&, int) { return jsonReply(body); });
            boxstore::Box& box = **d.box;
            box.clear();
            putOld(box, d.keyMember);
            shown.clear();
            StdoutCapture out;
            runDownload(d.run);
            waitPastRefill();
            EXPECT_EQ(out.text(), QString());
            // A reply whose success word is wrong is said aloud; the others show nothing.
            EXPECT_EQ(shown.empty(), c.keys != QStringList{"old"});
            EXPECT_EQ(keysOf(box), c.keys);
            // Most rows check the keys alone; the nested row also compares the whole record.
            if (c.one) {
                EXPECT_EQ(box.get("1"), c.one);
            }
        }
    }
}

// The first record has both ids, and "C7" must become the key while "1" stays an ordinary member.
// The second has no campusId and is left out, although it has an id.
TEST_F(DownloadTest, TeamsAreKeyedByCampusId) {
    server.setAnswer([](const ReceivedRequest&, int) {
        return jsonReply(
            okBody(download("getCampuses"),
                   R"([{"id":"1","campusId":"C7","name":"Blue"},{"id":"2","name":"x"}])"));
    });
    runDownload(getCampuses);
    waitPastRefill();
    EXPECT_EQ(keysOf(*DB::campus), QStringList{QStringLiteral("C7")});
    const auto blue = DB::campus->get("C7");
    ASSERT_TRUE(blue.has_value());
    EXPECT_EQ(blue->find("id")->asText(), "1");
}

// A reply that would empty a box holding records is held: the records stay (also across a
// restart), the office is told how many, and the empty list replaces them only when asked.
TEST_F(DownloadTest, AReplyThatWouldEmptyAFilledBoxIsHeldUntilTheOfficeReplacesIt) {
    // Replies in which no record can be read are held like an empty one; "KEY" stands for the
    // download's key member, and the notice names the first unreadable item as its example.
    struct Case {
        QByteArray data;
        int dropped;
        QString example = {};
    };
    const QByteArray longId(300, 'x');
    const std::vector<Case> cases = {
        {"[]", 0},
        {R"([{"name":"x"},{"KEY":null},{}])", 3, R"(without an "KEY")"},
        {R"([{"KEY":1,"name":"a"},{"KEY":2}])", 2, R"(whose "KEY" is the number 1)"},
        {R"([{"KEY":null}])", 1, R"(whose "KEY" is null)"},
        {R"([{"KEY":{"v":"1"}},{"KEY":["1"]},{"KEY":true},{"KEY":1.5}])", 4,
         R"(whose "KEY" is an object)"},
        {R"([{"KEY":")" + longId + R"("}])", 1,
         R"(whose "KEY" is too long (300 bytes; at most 255))"},
        {R"(["a string"])", 1, "that is not an object"},
    };
    for (const Case& c : cases) {
        for (const Download& d : downloads()) {
            QByteArray data = c.data;
            data.replace("KEY", d.keyMember);
            QString example = c.example;
            example.replace("KEY", QString::fromLatin1(d.keyMember));
            SCOPED_TRACE(std::string(d.name) + " " + data.left(80).toStdString());
            server.setAnswer(
                [&](const ReceivedRequest&, int) { return jsonReply(okBody(d, data)); });
            putOld(**d.box, d.keyMember);
            shown.clear();
            StdoutCapture out;
            runDownload(d.run);
            waitPastRefill();
            const QString printed = out.text();
            EXPECT_EQ(keysOf(**d.box), QStringList{"old"});
            const auto held = DownloadStatus::instance().held(d.data);
            ASSERT_TRUE(held);
            EXPECT_EQ(held->stored, 1);
            EXPECT_EQ(held->dropped, c.dropped);
            const QString notice = heldReplyText(d.data, *held);
            EXPECT_EQ(notice,
                      QStringLiteral("The server sent no %1").arg(festDataName(d.data)) +
                          (c.dropped ? QStringLiteral(" that could be read (%1 could not, for "
                                                      "example one %2)")
                                           .arg(c.dropped)
                                           .arg(example)
                                     : QString()) +
                          QStringLiteral("; the 1 stored is kept"));
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, notice);
            EXPECT_EQ(printed, QStringLiteral("Get Shop Data Error: ") + notice + ".\n");
            reopenStore();
            EXPECT_EQ(keysOf(**d.box), QStringList{"old"});

            ASSERT_TRUE(DownloadStatus::instance().replaceWithHeld(d.data));
            EXPECT_EQ((*d.box)->count(), 0u);
            EXPECT_FALSE(DownloadStatus::instance().held(d.data));
            reopenStore();
            EXPECT_EQ((*d.box)->count(), 0u);
        }
    }
    // Over an empty box an empty list is no loss: nothing is held.
    const Download& d = download("getParticipation");
    server.setAnswer([&](const ReceivedRequest&, int) { return jsonReply(okBody(d, "[]")); });
    runDownload(d.run);
    EXPECT_FALSE(DownloadStatus::instance().held(d.data));
}

// Items the screens could not read are not stored, and are counted aloud with an example, not
// dropped in silence: a key that is not a text, and a record that does not read as its kind.
TEST_F(DownloadTest, UnreadableItemsAreLeftOutAndCountedInAMessage) {
    struct Case {
        const char* download;
        QByteArray data;
        QStringList stored;
        QString text;
    };
    const std::vector<Case> cases = {
        {"getParticipation",
         R"([{"id":"1"},{"grade":"aplus"},{"id":"2"},{"id":[]}])",
         {"1", "2"},
         R"(2 of the 4 participations the server sent could not be read and were not stored )"
         R"((for example one without an "id"))"},
        {"getParticipation",
         R"([{"id":"1","rank":1},{"id":"2","programid":"7"}])",
         {"2"},
         R"(1 of the 2 participations the server sent could not be read and were not stored )"
         R"((for example one "id" "1", whose "rank" must be a text when present))"},
        {"getPrograms",
         R"([{"id":"1","name":{"en":"x"}},{"id":"2"},{"id":3}])",
         {"2"},
         R"(2 of the 3 programs the server sent could not be read and were not stored )"
         R"((for example one "id" "1", whose "name" must be a text when present))"},
        {"getStudents",
         R"([{"id":"s1","point":5},{"id":"s2"}])",
         {"s2"},
         R"(1 of the 2 students the server sent could not be read and were not stored )"
         R"((for example one "id" "s1", whose "point" must be a text when present))"},
        // An id that holds the key and is cut for the message: the key is hidden first.
        {"getStudents",
         R"([{"id":"abcdefghij)" + kApiKey.toLatin1() + R"(","name":5}])",
         {},
         R"(1 of the 1 students the server sent could not be read and were not stored )"
         R"((for example one "id" "abcdefghij***", whose "name" must be a text when present))"},
        {"getCampuses",
         R"([{"id":1,"campusId":"C1"},{"id":"2","campusId":"C2"}])",
         {"C2"},
         R"(1 of the 2 teams the server sent could not be read and were not stored )"
         R"((for example one "campusId" "C1", whose "id" must be a text))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const Download& d = download(c.download);
        server.setAnswer([&](const ReceivedRequest&, int) { return jsonReply(okBody(d, c.data)); });
        (*d.box)->clear();
        shown.clear();
        StdoutCapture out;
        runDownload(d.run);
        waitPastRefill();
        EXPECT_EQ(out.text(), QStringLiteral("Get Shop Data Error: ") + c.text + ".\n");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(keysOf(**d.box), c.stored);
    }
}

// Character sets: the name "n" of the one record, as bytes on the wire, decoded by the charset
// parameter of the reply's Content-Type.
TEST_F(DownloadTest, BodiesAreDecodedByTheCharsetTheyName) {
    struct Case {
        QByteArray contentType;
        QByteArray name;
        QString expected;  // empty: a decoding error is reported instead
    };
    // One name in two readings. The bytes C3 A9 are a single letter in UTF-8, but two characters
    // when each byte is read as Latin-1.
    const QString jose = QStringLiteral("Jos\u00E9");
    const QString mojibake = QStringLiteral("Jos\u00C3\u00A9");
    // The rows cover registered names and aliases in different spellings, then missing or unknown
    // charsets, then bytes the named charset does not allow. In the windows-1252 row the byte 0x80
    // becomes U+0080, so the body is read as Latin-1 there as well.
    const std::vector<Case> cases = {
        {"application/json; charset=utf-8", "Jos\xC3\xA9", jose},
        {"application/json; charset=UTF-8", "Jos\xC3\xA9", jose},
        {"application/json;charset=\"utf-8\"", "Jos\xC3\xA9", jose},
        {"application/json; charset=csUTF8", "Jos\xC3\xA9", jose},
        {"application/json; charset=utf-8", "\xF0\x9F\x98\x80", QStringLiteral("\U0001F600")},
        // "utf8" is not a registered name: Latin-1, like a header without a charset.
        {"application/json; charset=utf8", "Jos\xC3\xA9", mojibake},
        {"application/json", "Jos\xC3\xA9", mojibake},
        {"", "Jos\xC3\xA9", mojibake},
        {"text/plain; charset=ISO-8859-1", "Jos\xE9", jose},
        {"text/plain; charset=latin1", "Jos\xE9", jose},
        {"text/plain; charset=L1", "Jos\xE9", jose},
        {"text/plain; charset=IBM819", "Jos\xE9", jose},
        {"text/plain; charset=csISOLatin1", "Jos\xE9", jose},
        {"text/plain; charset=ISO_8859-1:1987", "Jos\xE9", jose},
        {"text/plain; charset=iso-ir-100", "Jos\xE9", jose},
        {"text/plain; charset=windows-1252", "Jos\x80", QStringLiteral("Jos\u0080")},
        {"application/json; charset=us-ascii", "Jose", QStringLiteral("Jose")},
        {"application/json; charset=ANSI_X3.4-1968", "Jose", QStringLiteral("Jose")},
        {"application/json; charset=csASCII", "Jose", QStringLiteral("Jose")},
        {"application/json; charset=US-ASCII", "Jos\xE9", {}},
        {"application/json; charset=iso646-us", "Jos\xC3\xA9", {}},
        {"application/json; charset=utf-8", "Jos\xE9", {}},
        {"application/json; charset=utf-8", "\xC0\xAF", {}},          // overlong "/"
        {"application/json; charset=utf-8", "\xED\xA0\x80", {}},      // surrogate
        {"application/json; charset=utf-8", "\xF4\x90\x80\x80", {}},  // above U+10FFFF
        {"application/json; charset=utf-8", "\xE2\x82", {}},          // cut short
    };
    const Download& d = download("getParticipation");
    for (const Case& c : cases) {
        // The name goes into the trace as hex, since some rows are not valid text.
        SCOPED_TRACE(c.contentType.toStdString() + " / " + c.name.toHex().toStdString());
        server.setAnswer([&](const ReceivedRequest&, int) {
            return CraftedReply{httpResponse(
                200, c.contentType, okBody(d, "[{\"id\":\"1\",\"n\":\"" + c.name + "\"}]"))};
        });
        // Each row starts from "old" alone, so a record "1" from the row before cannot pass for a
        // new one.
        DB::programList->clear();
        putOld(*DB::programList, "id");
        shown.clear();
        StdoutCapture out;
        runDownload(getParticipation);
        const QString printed = out.text();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(printed.startsWith(
                QStringLiteral("Get Shop Data Error: The response is not valid ")))
                << printed.toStdString();
            // A body that cannot be decoded must leave the box as it was.
            EXPECT_EQ(keysOf(*DB::programList), QStringList{QStringLiteral("old")});
        } else {
            EXPECT_EQ(printed, QString());
            // An ASSERT, because the next line dereferences the record stored under "1".
            ASSERT_EQ(keysOf(*DB::programList), QStringList{QStringLiteral("1")});
            EXPECT_EQ(QString::fromStdString(DB::programList->get("1")->find("n")->asText()),
                      c.expected);
        }
    }
}

// The refill cannot be written (here a file size limit refuses the new data file, as a full disk
// would): neither the worker's file written ahead nor the refill's own write of it succeeds, the
// box goes back to the records its file still holds, and the user hears that the download could
// not be stored.
TEST_F(DownloadTest, ARefillThatCannotBeWrittenKeepsTheOldRecordsAndSaysSo) {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    for (const char* name : {"getPrograms", "getParticipation"}) {
        SCOPED_TRACE(name);
        const Download& d = download(name);
        boxstore::Box& box = **d.box;
        box.clear();
        putOld(box, d.keyMember);
        // A record larger than the limit, which the console's capture stays well below.
        const QByteArray pad(8000, 'p');
        server.setAnswer([&d, pad](const ReceivedRequest&, int) {
            return jsonReply(okBody(d, R"([{"id":"n1","campusId":"n1","pad":")" + pad + R"("}])"));
        });
        shown.clear();
        StdoutCapture out;
        {
            const FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.ok());
            runDownload(d.run);
            waitPastRefill();
        }
        const QString printed = out.text();
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.cellan")}).isEmpty());

        const QString boxName = QString::fromLatin1(d.boxName);
        EXPECT_EQ(keysOf(box), QStringList{QStringLiteral("old")});
        const QRegularExpression line(QStringLiteral("^Get Shop Data Error: (The download could "
                                                     "not be stored in %1: .*cellac.*)\\.\\n$")
                                          .arg(boxName));
        const auto match = line.match(printed);
        ASSERT_TRUE(match.hasMatch()) << printed.toStdString();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, match.captured(1));
        EXPECT_EQ(shown[0].color, QColor(0xC6, 0x28, 0x28));

        // Later writes go on from the old records, and a restart finds them.
        box.put("after", Value::map({{text("id"), text("after")}}));
        reopenStore();
        EXPECT_EQ(keysOf(**d.box), (QStringList{"after", "old"}));
    }
}

// A body over 64 MB, announced by its Content-Length or only counted as it arrives, ends the
// transfer and is a failed download like any other; the box keeps its records.
TEST_F(DownloadTest, ABodyOver64MBIsAFailedDownload) {
    // Has no length and no closing header; each case adds the one it needs.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // 64 << 20 is 67108864, so this is the smallest size above the limit.
    const qsizetype over = (qsizetype{64} << 20) + 1;
    // The announced case sets keepOpen, so the connection stays up and the client cannot mistake
    // its end for the end of the body. The counted case gives no length, and the client finds out
    // from the bytes themselves.
    const std::vector<std::pair<const char*, CraftedReply>> cases = {
        // The body never comes: the announcement alone ends the transfer.
        {"announced",
         {head + "Content-Length: " + QByteArray::number(over) + "\r\n\r\n{\"statusMsg\":", 0,
          false, true}},
        {"counted", {head + "Connection: close\r\n\r\n" + QByteArray(over, ' ')}},
    };
    const Download& d = download("getPrograms");
    for (const auto& [what, reply] : cases) {
        SCOPED_TRACE(what);
        server.setAnswer([&reply](const ReceivedRequest&, int) { return reply; });
        putOld(*DB::program, "id");
        shown.clear();
        StdoutCapture out;
        runDownload(d.run);
        // The same error text is expected on the console and in the message bar, each with its own
        // opening words.
        const QString error = QStringLiteral("The answer is larger than 64 MB (") +
                              server.url().toString() + QString::fromLatin1(d.path) +
                              QLatin1Char(')');
        EXPECT_EQ(out.text(),
                  QStringLiteral("Get Shop Data Error: ") + error + QStringLiteral(".\n"));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(
            shown[0].text,
            QStringLiteral("Could not get the programs. Please check your connection. ") + error);
        EXPECT_EQ(keysOf(*DB::program), QStringList{QStringLiteral("old")});
    }
}

// Two downloads of one box in flight at once: the box ends with exactly the records of the reply
// that arrived last, in memory and in its file, never a mix of both.
TEST_F(DownloadTest, OverlappingDownloadsLeaveTheReplyThatArrivedLast) {
    for (const char* name : {"getPrograms", "getParticipation"}) {
        // Both orders are tried, so neither "the first wins" nor "the last started wins" could
        // pass for the rule.
        for (const bool firstArrivesLast : {true, false}) {
            SCOPED_TRACE(std::string(name) + (firstArrivesLast ? ": first" : ": second") +
                         " reply arrives last");
            const Download& d = download(name);
            const QByteArray first = okBody(d, R"([{"id":"a1"},{"id":"a2"},{"id":"a3"}])");
            const QByteArray second = okBody(d, R"([{"id":"b1"},{"id":"b2"}])");
            // The server numbers requests over the whole test, so the first request of this pass
            // is recognised by the count before it.
            const int base = static_cast<int>(server.requests().size());
            server.setAnswer([&](const ReceivedRequest&, int index) {
                const bool isFirst = index == base;
                // With firstArrivesLast true, the first request is late (true == true, 300 ms) and
                // the second is not; with false it is the other way round.
                const bool late = isFirst == firstArrivesLast;
                return jsonReply(isFirst ? first : second, late ? 300 : 0);
            });
            int finished = 0;
            // Both are started before the event loop runs again, so neither can finish before the
            // other is under way.
            d.run([&finished] { ++finished; });
            d.run([&finished] { ++finished; });
            ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished == 2; }, 10000));
            // Gives a refill from the earlier reply the time to do damage, if it were still
            // pending.
            waitPastRefill();
            const QStringList expected =
                firstArrivesLast ? QStringList{"a1", "a2", "a3"} : QStringList{"b1", "b2"};
            EXPECT_EQ(keysOf(**d.box), expected);
            // The file must agree with the memory: a mix could also arise from two writes of the
            // same box.
            reopenStore();
            EXPECT_EQ(keysOf(**d.box), expected);
        }
    }
}

}  // namespace

namespace {

// Participation records {"id", "programid", "rank"} as a reply's "data" array.
QByteArray participations(const std::vector<std::pair<QByteArray, QByteArray>>& idRank) {
    QByteArray out = "[";
    for (const auto& [id, rank] : idRank) {
        if (out.size() > 1) out += ',';
        out += R"({"id":")" + id + R"(","programid":"7","rank":")" + rank + R"("})";
    }
    return out + "]";
}

}  // namespace

// A download writes only what its reply changes against the box's last refill: the same reply
// again writes nothing, a changed, new or dropped record writes that record, a record changed on
// this desk since is put back to the server's only where it differs, and a reply that changes
// many records is refilled whole (one whole-box event).
TEST_F(DownloadTest, ARefillWritesOnlyTheRecordsTheReplyChanges) {
    const Download& d = download("getParticipation");
    QByteArray reply;
    server.setAnswer([&](const ReceivedRequest&, int) { return jsonReply(okBody(d, reply)); });
    std::vector<boxstore::BoxEvent> events;
    const auto listener = DB::programList->listen(
        [&events](auto changed) { events.insert(events.end(), changed.begin(), changed.end()); });
    const auto rankOf = [](const char* id) {
        const auto v = DB::programList->get(boxstore::Key(id));
        return v ? QString::fromStdString(v->find("rank")->asText()) : QString();
    };
    const auto eventText = [&events] {
        QStringList out;
        for (const auto& e : events)
            out << (e.wholeBox ? QStringLiteral("whole")
                               : QString::fromStdString(e.key.asText()) + (e.deleted ? "-" : "+"));
        return out;
    };
    const std::vector<std::pair<QByteArray, QByteArray>> r1 = {
        {"P1", "0"}, {"P2", "0"}, {"P3", "1"}};
    const std::vector<std::pair<QByteArray, QByteArray>> r2 = {
        {"P1", "0"}, {"P2", "2"}, {"P4", "3"}};
    reply = participations(r1);
    runDownload(getParticipation);
    ASSERT_EQ(keysOf(*DB::programList), (QStringList{"P1", "P2", "P3"}));

    std::vector<std::pair<QByteArray, QByteArray>> many;
    for (int i = 0; i < 2100; ++i) many.emplace_back("M" + QByteArray::number(i), "0");
    const struct {
        const char* what;
        std::function<void()> before;  // a write of this desk before the download
        std::vector<std::pair<QByteArray, QByteArray>> reply;
        QStringList events;
    } cases[] = {
        {"the same reply again", {}, r1, {}},
        {"one changed, one new, one dropped", {}, r2, {"P2+", "P4+", "P3-"}},
        {"a record changed here is put back",
         [] {
             DB::programList->put("P1", Value::map({{text("id"), text("P1")},
                                                    {text("programid"), text("7")},
                                                    {text("rank"), text("3")}}));
         },
         r2,
         {"P1+", "P1+"}},
        {"a record written here as the server has it stays",
         [] {
             DB::programList->put("P2", Value::map({{text("id"), text("P2")},
                                                    {text("programid"), text("7")},
                                                    {text("rank"), text("2")}}));
         },
         r2,
         {"P2+"}},
        {"a reply changing many records", {}, many, {"whole"}},
        {"the same large reply again", {}, many, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        if (c.before) c.before();
        const std::uint64_t sizeBefore = DB::programList->fileSize();
        reply = participations(c.reply);
        runDownload(getParticipation);
        EXPECT_EQ(eventText(), c.events);
        if (c.events.isEmpty()) {
            EXPECT_EQ(DB::programList->fileSize(), sizeBefore);
        }
        QStringList expectedKeys;
        for (const auto& [id, rank] : c.reply) {
            expectedKeys << QString::fromLatin1(id);
            EXPECT_EQ(rankOf(id.constData()), QString::fromLatin1(rank)) << id.constData();
        }
        expectedKeys.sort();
        QStringList keys = keysOf(*DB::programList);
        keys.sort();
        EXPECT_EQ(keys, expectedKeys);
    }
    DB::programList->unlisten(listener);
    // What the diffs wrote is what the file holds.
    reopenStore();
    EXPECT_EQ(DB::programList->count(), 2100u);
}

// The office ends a download that does not finish: the request stops at once, it is reported
// like any failure (in its own words, not "check your connection"), the box keeps its records,
// and the dashboard no longer counts it as running. While it ran, its bytes were counted.
TEST_F(DownloadTest, ACancelledDownloadReportsItselfAndKeepsTheBox) {
    for (const Download& d : downloads()) {
        SCOPED_TRACE(d.name);
        server.setAnswer([&](const ReceivedRequest&, int) {
            const QByteArray whole = jsonReply(okBody(d, R"([{"id":"new"}])")).raw;
            // The head and 20 bytes of the body, then nothing more.
            return CraftedReply{whole.left(whole.indexOf("\r\n\r\n") + 4 + 20), 0, false, true};
        });
        putOld(**d.box, d.keyMember);
        shown.clear();
        StdoutCapture out;
        bool finished = false;
        d.run([&finished] { finished = true; });
        DownloadStatus& status = DownloadStatus::instance();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return status.running(d.data) && status.running(d.data)->received == 20; },
            5000));
        EXPECT_FALSE(finished);
        EXPECT_TRUE(status.cancel(d.data));
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
        const QString text =
            QStringLiteral("The download of the %1 was cancelled; the stored %1 are kept")
                .arg(festDataName(d.data));
        EXPECT_EQ(out.text(), QStringLiteral("Get Shop Data Error: ") + text + " (" +
                                  server.url().toString() + QString::fromLatin1(d.path) + ").\n");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, text);
        EXPECT_EQ(status.lastFailure(d.data)->text, text);
        EXPECT_FALSE(status.running(d.data));
        EXPECT_FALSE(status.cancel(d.data)) << "nothing left to cancel";
        waitPastRefill();
        EXPECT_EQ(keysOf(**d.box), QStringList{"old"});
    }
}
