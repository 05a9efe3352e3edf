// The three uploads and the connectivity probe through their public operations: the form as the
// server receives it, the yes/no answer and the console lines of every failure.

#include <QRegularExpression>
#include <QTest>
#include <optional>

#include "api/api.h"
#include "api_fixture.h"
#include "functions/settings.h"
#include "http/client.h"

namespace {

class UploadTest : public ApiTest {};

using Operation = std::function<void(std::function<void(bool)>)>;

// One call of a public upload together with the request it must produce. The call takes only its
// completion callback, so runAndAnswer() can start any of them the same way and wait for the
// yes/no answer.
struct Upload {
    const char* name;
    Operation run;
    QByteArray target;
    QByteArray body;  // with KEY standing for the API key
};

// Values with a space, a "+", reserved characters and non-ASCII text, so every rule of the form
// encoding shows in the body.
std::vector<Upload> uploads() {
    // In this encoding a space becomes "+", so a real "+" must become %2B: "a+ b" arrives as
    // a%2B+b. Other characters go as their UTF-8 bytes, which makes U+00E9 %C3%A9 and U+0D2E
    // %E0%B4%AE. The characters "-", ".", "_" and "~" stay as they are, while "*'()" is escaped.
    return {
        {"updateResult",
         [](auto done) {
             // The arguments are grade, id and rank, but the form sends id before grade. Left
             // unescaped, the "&x=1" in this id would reach the server as a field of its own.
             updateResult(QStringLiteral("a+ b"), QStringLiteral("7&x=1/\u00E9"),
                          QStringLiteral("0"), done);
         },
         "/participation/update.php", "api=KEY&id=7%26x%3D1%2F%C3%A9&grade=a%2B+b&rank=0"},
        {"updateResult plain",
         [](auto done) {
             updateResult(QStringLiteral("nograde"), QStringLiteral("12"), QStringLiteral("3"),
                          done);
         },
         "/participation/update.php", "api=KEY&id=12&grade=nograde&rank=3"},
        {"enableOrDisableResultSync on",
         [](auto done) { enableOrDisableResultSync(QStringLiteral("p-1.x_y~z"), true, done); },
         "/programs/syncResult.php", "api=KEY&id=p-1.x_y~z&sync=1"},
        {"enableOrDisableResultSync off",
         [](auto done) { enableOrDisableResultSync(QStringLiteral("\u0D2E 5"), false, done); },
         "/programs/syncResult.php", "api=KEY&id=%E0%B4%AE+5&sync=0"},
        {"syncAnnounced on", [](auto done) { syncAnnounced(QStringLiteral("9"), true, done); },
         "/programs/syncAnnounced.php", "api=KEY&id=9&sync=1"},
        {"syncAnnounced off", [](auto done) { syncAnnounced(QStringLiteral("*'()"), false, done); },
         "/programs/syncAnnounced.php", "api=KEY&id=%2A%27%28%29&sync=0"},
    };
}

TEST_F(UploadTest, FormsArriveEncodedInOrderWithTheirContentType) {
    server.setAnswer([](const ReceivedRequest&, int) {
        return CraftedReply{httpResponse(200, "application/json", R"({"status":"success"})")};
    });
    for (const Upload& u : uploads()) {
        SCOPED_TRACE(u.name);
        // The server's request list grows through the whole loop, so each case compares with the
        // count just before it.
        const std::size_t before = server.requests().size();
        StdoutCapture out;
        EXPECT_TRUE(runAndAnswer(u.run));
        // A successful upload prints nothing.
        EXPECT_EQ(out.text(), QString());
        // Exactly one request per call. This has to be an ASSERT because the lines below read the
        // last entry of the list.
        ASSERT_EQ(server.requests().size(), before + 1);
        const ReceivedRequest& r = server.requests().back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, u.target);
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
        // The whole body is compared as one string, so the order of the fields counts as well as
        // their values. The replacement touches every "KEY" in it, so no value in the table may
        // contain that word.
        QByteArray body = u.body;
        body.replace("KEY", kApiKey.toLatin1());
        EXPECT_EQ(r.body, body);
    }
}

// Sends the same upload once per case, changing only what the server does, and checks both the
// answer given to the caller and the exact console output.
TEST_F(UploadTest, AnswersAndConsoleLines) {
    struct Case {
        const char* what;
        CraftedReply reply;
        bool expected;
        QString line;  // exact line, or for "Err: " lines the error text as a pattern
        // Sends the upload to a closed port, where the crafted reply is never used.
        bool refused = false;
    };
    // The HTTP status is judged before the body: the 404 carries a success body and still fails.
    // In a 200 answer only the exact text "success" counts, so capitals, a number and a missing
    // field all end in the same line. An empty expected line means that nothing may be printed.
    const std::vector<Case> cases = {
        {"success",
         {httpResponse(200, "application/json", R"({"status":"success","x":1})")},
         true,
         {}},
        {"success without a content type",
         {httpResponse(200, "", R"({"status":"success"})")},
         true,
         {}},
        {"other status word",
         {httpResponse(200, "application/json", R"({"status":"failed"})")},
         false,
         "Failed to Update data"},
        {"status in capitals",
         {httpResponse(200, "application/json", R"({"status":"SUCCESS"})")},
         false,
         "Failed to Update data"},
        {"status missing",
         {httpResponse(200, "application/json", R"({"ok":true})")},
         false,
         "Failed to Update data"},
        {"status not a text",
         {httpResponse(200, "application/json", R"({"status":1})")},
         false,
         "Failed to Update data"},
        {"server error",
         {httpResponse(500, "text/html", "<h1>oops KEY</h1>")},
         false,
         "Request failed with status: 500."},
        {"redirect",
         {httpResponse(302, "text/html", "")},
         false,
         "Request failed with status: 302."},
        {"not found",
         {httpResponse(404, "application/json", R"({"status":"success"})")},
         false,
         "Request failed with status: 404."},
        {"HTML page",
         {httpResponse(200, "text/html", "<html>login</html>")},
         false,
         "Err: The response is not JSON: .+ \\(URL\\)"},
        {"JSON list",
         {httpResponse(200, "application/json", R"(["success"])")},
         false,
         "Err: The response is not a JSON object \\(URL\\)"},
        {"bad US-ASCII",
         {httpResponse(200, "application/json; charset=us-ascii", "{\"status\":\"success\xFF\"}")},
         false,
         "Err: The response is not valid US-ASCII \\(byte \\d+ is 0xFF\\) \\(URL\\)"},
        {"no answer", {{}, 0, true}, false, "Err: No answer in time \\(URL\\)"},
        // Never silent for long, and never done: the upload's deadline ends it.
        {"an answer a byte at a time",
         {httpResponse(200, "application/json", R"({"status":"success"}    )"), 0, false, false,
          100},
         false,
         "Err: The answer took longer than 1.5 seconds \\(URL\\)"},
        {"connection refused", {}, false, "Err: Connection refused \\(URL\\)", true},
    };
    // Short limits let the case without an answer end quickly.
    http::setTimeoutsForTesting(300, 300);
    // The 1500 ms is the "1.5 seconds" of the expected line for the slow answer. It lies well
    // above the 300 ms set before, so a server that stays silent still ends in "No answer in time"
    // and not in this limit.
    http::setEndLimitsForTesting({0, 1500, 0, 0});
    const QUrl refusing = closedPortUrl();
    // The first entry is an updateResult call. The address built for the error pattern below names
    // that operation's path, so the two must change together if the table is reordered.
    const Upload u = uploads().front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings settings = appSettings();
        settings.baseUrl = c.refused ? refusing : server.url();
        setAppSettings(settings);
        server.setAnswer([&](const ReceivedRequest&, int) {
            CraftedReply r = c.reply;
            // Puts the real key into the page of the 500 case, so the check on the printed text
            // would notice a console line that quoted the server's body.
            r.raw.replace("KEY", kApiKey.toLatin1());
            return r;
        });
        shown.clear();
        StdoutCapture out;
        EXPECT_EQ(runAndAnswer(u.run), c.expected);
        const QString printed = out.text();
        // Failed uploads are reported on the console and through the answer only; nothing is shown
        // to the user from here.
        EXPECT_TRUE(shown.empty());
        EXPECT_FALSE(printed.contains(kApiKey, Qt::CaseInsensitive));
        if (c.line.isEmpty()) {
            EXPECT_EQ(printed, QString());
        } else if (c.line.startsWith(QStringLiteral("Err: "))) {
            // "Err: " text, ", Stack: " and the operation, on one line: no backtrace.
            QString pattern = c.line;
            // The expected text is itself a pattern, but the address is literal and has to be
            // escaped, or its dots would match any character. Taking the base from the settings
            // makes it fit both the server and the closed port.
            pattern.replace(QStringLiteral("URL"),
                            QRegularExpression::escape(settings.baseUrl.toString() +
                                                       QStringLiteral("participation/update.php")));
            // The anchors span the whole output, so a second line would fail the match. The single
            // word after "Stack: " stands for the operation.
            const QRegularExpression line(QStringLiteral("^") + pattern +
                                          QStringLiteral(", Stack: \\w+\\n$"));
            EXPECT_TRUE(line.match(printed).hasMatch()) << printed.toStdString();
        } else {
            EXPECT_EQ(printed, c.line + QLatin1Char('\n'));
        }
    }
}

// Whether a refused result may be on the server all the same: only when the request may have
// reached it and no answer came back.
TEST_F(UploadTest, AnUploadWithoutAnAnswerMayHaveBeenStored) {
    struct Case {
        const char* what;
        CraftedReply reply;
        bool refused;
        bool uncertain;
    };
    // An answer of any kind settles the matter: status 500 and the status "no" are refusals, not
    // doubts. A refused connection is certain too, because the request never left. Doubt remains
    // when the server took the request and then stayed silent or closed without sending a byte.
    const std::vector<Case> cases = {
        {"no answer in time", {{}, 0, true}, false, true},
        {"connection closed after the request", {QByteArray()}, false, true},
        {"connection refused", {}, true, false},
        {"status 500", {httpResponse(500, "text/plain", "oops")}, false, false},
        {"refused by the server",
         {httpResponse(200, "application/json", R"({"status":"no"})")},
         false,
         false},
    };
    http::setTimeoutsForTesting(300, 300);
    const QUrl refusing = closedPortUrl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings settings = appSettings();
        settings.baseUrl = c.refused ? refusing : server.url();
        setAppSettings(settings);
        server.setAnswer([&](const ReceivedRequest&, int) { return c.reply; });
        StdoutCapture out;
        // Empty until the callback runs, which keeps "not answered yet" apart from an answer that
        // says no.
        std::optional<UploadAnswer> answer;
        updateResult(QStringLiteral("aplus"), QStringLiteral("5"), QStringLiteral("1"),
                     [&answer](const UploadAnswer& a) { answer = a; });
        ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 10000));
        EXPECT_FALSE(answer->accepted);
        EXPECT_EQ(answer->uncertain, c.uncertain);
    }
}

// The probe looks at the status alone: a body that is not valid UTF-8 passes, and so does no body
// at all.
TEST_F(UploadTest, ConnectivityProbeIsTrueOnlyForStatus200) {
    struct Case {
        const char* what;
        CraftedReply reply;
        bool expected;
        bool refused = false;
    };
    const std::vector<Case> cases = {
        {"200 with any body", {httpResponse(200, "text/html", "<html>\xFF</html>")}, true},
        {"200 without a body", {httpResponse(200, "", "")}, true},
        {"503", {httpResponse(503, "text/plain", "busy")}, false},
        {"404", {httpResponse(404, "text/plain", "")}, false},
        // A captive portal: redirected to a page that answers 200.
        {"redirect",
         {"HTTP/1.1 302 Found\r\nLocation: /login\r\nContent-Length: 0\r\nConnection: "
          "close\r\n\r\n"},
         false},
        {"no answer", {{}, 0, true}, false},
        {"connection refused", {}, false, true},
    };
    http::setTimeoutsForTesting(300, 300);
    const QUrl refusing = closedPortUrl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings settings = appSettings();
        // Resolving "probe" against either base gives the same path, so the refused case differs
        // from the others only in where it connects.
        settings.probeUrl = (c.refused ? refusing : server.url()).resolved(QUrl("probe"));
        setAppSettings(settings);
        const std::size_t before = server.requests().size();
        server.setAnswer([&](const ReceivedRequest& r, int) {
            // Any other path gets a 200. If the probe followed the redirect to /login, it would
            // land on this page and wrongly answer true.
            if (r.target == "/probe") return c.reply;
            return CraftedReply{httpResponse(200, "text/html", "<html>login</html>")};
        });
        shown.clear();
        StdoutCapture out;
        EXPECT_EQ(runAndAnswer([](auto done) { isConnected(done); }), c.expected);
        // Unlike an upload, a failed probe leaves no console line; the answer is its only result.
        EXPECT_EQ(out.text(), QString());
        EXPECT_TRUE(shown.empty());
        // A refused connection never reaches the server. In the other cases the count of one also
        // shows that the redirect led to no second request.
        if (!c.refused) {
            ASSERT_EQ(server.requests().size(), before + 1);
            EXPECT_EQ(server.requests().back().target, "/probe");
        }
    }
}

}  // namespace
