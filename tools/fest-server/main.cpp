// fest-server: a local stand-in for the fest's web server, for the demo (scripts/run) and for
// tests. Serves a sample fest on 127.0.0.1 only, keeps uploads in a state file, and can be told to
// misbehave. Run with --help for everything it does.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <cstdio>

#include "fault_rules.h"
#include "fest_http_server.h"
#include "fest_state.h"

namespace {

// Serves both as the default of --seed and as the number shown in its help text, so the two cannot
// drift apart.
constexpr std::uint64_t kDefaultSeed = 20240901;

const char* kDescription =
    R"(Local stand-in for the fest's web server: serves a sample fest over HTTP on
127.0.0.1 only, keeps uploaded results and program flags in a state file, and can
be told to misbehave so tests can see how the application copes.

Once ready it prints one line on standard output and flushes it:
  listening on http://127.0.0.1:<port>/
Use that URL as the application's API base URL and <URL>probe as its probe URL.

ENDPOINTS (relative to the base URL)
  GET  oldApi/api/getProgramData.php?api=KEY   {"statusMsg":"AVAILABLE","data":[programs]}
  GET  oldApi/api/getStudentsData.php?api=KEY  {"statusMsg":"AVAILABLE","data":[students]}
  GET  oldApi/api/getCampusData.php?api=KEY    {"statusMsg":"AVAILABLE","data":[teams]}
  GET  participation/get.php  (no key)         {"status":"available","data":[participations]}
  POST participation/update.php   form api,id,grade,rank  sets the participation's grade, rank
  POST programs/syncResult.php    form api,id,sync        sets the program's "resultDeclared"
  POST programs/syncAnnounced.php form api,id,sync        sets the program's "resultAnnounced"
  GET  probe                                   200 "ok" (connectivity probe)
  GET/POST __control                           misbehaviour switches and request log (below)
Records carry every value as a text, members in this order:
  programs:       id,name,section,addedOn,type,isCompleted,resultDeclared,resultAnnounced,
                  rules,topics
  students:       id,name,campus,team,chest,morvaneId,section,point
  teams:          id,campusId,name,email,status,campusCode
  participations: id,programid,studentid,campusId,rank,grade,codeLetter
                  ("codeLetter" is an extra member the application does not know; it shows
                  that unknown members are carried through)
Replies are "Content-Type: application/json; charset=utf-8" unless a fault rule says otherwise.

FAILURES
  Wrong or missing key (every endpoint but participation/get.php and probe): 403, short
  text/plain body that never contains a key. Wrong method: 405. Unknown path: 404 text.
  Uploads are form bodies (application/x-www-form-urlencoded, "+" is a space, %XX a byte).
  An unknown id, a missing field or a bad value (grade not one of aplus,a,bplus,b,cplus,c,
  nograde; rank not one of 0,1,2,3; sync not 0 or 1) answers 200 with
  {"status":"failed","message":"..."} and changes nothing; success is {"status":"success"}.
  If the state file cannot be written the reply is 500 {"status":"failed",...}.

STATE
  --state FILE holds programs, students, teams and participations with every result and
  flag; it is rewritten after every change (temporary file in the same folder, flushed,
  renamed), so uploads survive a restart. When FILE does not exist a sample fest is made
  from --sample and --seed and written there; when it exists they are ignored.
  small: 12 teams, 600 students, 150 programs (144 over minor, premier, subjunior, junior,
         senior; 6 of section "zz"; about 30 % group), 2,500 participations
  large: 60 teams, 20,000 students, 1,000 programs (20 of "zz"), 100,000 participations
  About 40 % of programs with entries are completed: graded, with at most one each of rank
  1, 2 and 3, many of them result-synced and announced. Names mix Latin (with Latin-1 and
  other accents), Malayalam and Arabic. A participation's campusId is its student's team.
  The same sample and seed always give the same file, byte for byte.

MISBEHAVIOUR (fault rules)
  A rule is a JSON object; the first rule matching a request applies:
    "path"        relative path, e.g. "participation/get.php", or "*" for every path
                  except __control (required)
    "method"      "GET" or "POST" (default: either)
    "status"      reply with this status instead of handling the request
    "body"        reply with this text (UTF-8) instead of handling the request
    "bodyBase64"  reply with exactly these bytes instead (never re-encoded)
    "notJson"     true: reply with an HTML page instead of handling the request
    "encoding"    "utf-8" (default), "latin1" or "ascii": bytes of the body; characters
                  the encoding lacks become JSON \u escapes, so the JSON means the same
    "charset"     charset parameter of Content-Type, "" for none (default: the encoding's
                  name: utf-8, ISO-8859-1, US-ASCII)
    "mime"        media type of Content-Type (default: the reply's own)
    "contentType" the whole Content-Type header, verbatim
    "delayMs"     hold the reply back this long; the request itself is handled at once
    "times"       apply to this many matching requests, then drop the rule (default: always)
  With "status", "body", "bodyBase64" or "notJson" the request is not handled (nothing
  changes); a status without a body sends "<status> <reason>" as text/plain.
  Examples:
    --fault '{"path":"participation/update.php","status":500,"body":"oops"}'
    --fault '{"path":"participation/get.php","delayMs":2000}'
    --fault '{"path":"oldApi/api/getProgramData.php","charset":""}'
    --fault '{"path":"*","encoding":"latin1"}'             (charset=ISO-8859-1)
    --fault '{"path":"*","encoding":"latin1","charset":""}' (Latin-1, no charset)
    --fault '{"path":"programs/syncResult.php","notJson":true,"times":1}'

CONTROL ENDPOINT (loopback only, like the server)
  POST __control with a JSON object:
    {"faults":[rule,...]}     replace every rule ({"faults":[]} clears them)
    {"add":[rule,...]}        add rules after the present ones
    {"clearRequests":true}    forget the request log
  Members can be combined; a bad rule changes nothing and answers 400. Success answers
  {"status":"success"}.
  GET __control answers {"faults":[rules in force],"requests":[last 200 requests]}; each
  request entry has method, path, status, and as applicable query or body (with the "api"
  value replaced by "*"), form (fields without "api"), contentType, keySent, keyMatches and
  fault (true when a rule applied). The key itself never appears.)";

// The key from --api-key-file: an INI settings file's "api_key=" line, or else the file's first
// non-empty line.
QString readKeyFile(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = "cannot read the API key file";
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Matches a whole line and captures a value without spaces: "  api_key = abc" gives "abc".
    // Being static, the pattern is compiled once.
    static const QRegularExpression keyLine(R"(^\s*api_key\s*=\s*(\S*)\s*$)");
    // All lines are searched for api_key before any other line is considered. Otherwise a section
    // header at the top of an INI file would be taken for the key. The first matching line wins.
    for (const QString& line : lines) {
        const auto match = keyLine.match(line);
        if (match.hasMatch()) return match.captured(1);
    }
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty()) return line.trimmed();
    // Reached when the file is empty or holds nothing but blank lines.
    error = "the API key file holds no key";
    return {};
}

// Returns the exit status for bad arguments so that main can report and leave in one statement.
// Failures with the state file or the port give 1 instead, which lets a script tell the two apart.
int usageError(const QString& message) {
    std::fprintf(stderr, "fest-server: %s (see --help)\n", qPrintable(message));
    return 2;
}

}  // namespace

// Checks all arguments first, then loads or creates the state, and only then opens the port. A
// mistake on the command line therefore leaves no state file behind, and no client can connect
// before there is a fest to serve.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("fest-server");

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    parser.addOptions({
        {"port", "TCP port on 127.0.0.1; 0 (default) picks a free one.", "N", "0"},
        {"state", "State file; created with a sample fest when missing (required).", "FILE"},
        {"api-key", "The API key the endpoints accept.", "KEY"},
        {"api-key-file",
         "Read the key from FILE instead (keeps it out of the process list): the api_key= line "
         "of an INI settings file, or else the first non-empty line.",
         "FILE"},
        {"sample", "Sample fest for a new state file: small (default) or large.", "small|large",
         "small"},
        {"seed", QString("Seed of the sample fest (default %1).").arg(kDefaultSeed), "N",
         QString::number(kDefaultSeed)},
        {"fault", "A fault rule as JSON (see above); repeatable.", "JSON"},
        {"log", "Write one line per request on standard error (method, path, status)."},
    });
    // Handles --help and unknown options itself by printing a message and ending the process, so
    // the code below sees known options only.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return usageError("unexpected argument " + parser.positionalArguments().first());

    bool portOk = false;
    // toUInt clears portOk for text that is not a number. The range test is needed as well because
    // the port is later cast to 16 bits, where 70000 would silently become 4464.
    const uint port = parser.value("port").toUInt(&portOk);
    if (!portOk || port > 65535) return usageError("--port must be a number from 0 to 65535");
    const QString statePath = parser.value("state");
    if (statePath.isEmpty()) return usageError("--state FILE is required");
    QString apiKey;
    // The two flags are equal when both options are given or both are missing, and either case is
    // refused.
    if (parser.isSet("api-key") == parser.isSet("api-key-file"))
        return usageError("give exactly one of --api-key and --api-key-file");
    if (parser.isSet("api-key")) {
        apiKey = parser.value("api-key");
    } else {
        QString error;
        apiKey = readKeyFile(parser.value("api-key-file"), error);
        if (apiKey.isEmpty()) return usageError(error);
    }
    // Catches an --api-key option given with an empty value; the file branch has already returned
    // in that case.
    if (apiKey.isEmpty()) return usageError("the API key must not be empty");
    const QString sample = parser.value("sample");
    // Checked even when an existing state file makes the option irrelevant. Further down only
    // "large" is compared, so everything else must already be known to mean "small".
    if (sample != "small" && sample != "large")
        return usageError("--sample must be small or large");
    bool seedOk = false;
    // Parsed as 64 bits, the full width the sample generator takes; larger numbers and other text
    // clear seedOk.
    const std::uint64_t seed = parser.value("seed").toULongLong(&seedOk);
    if (!seedOk) return usageError("--seed must be a whole number");

    fest::FaultRules faults;
    std::vector<fest::FaultRule> rules;
    // Rules are collected in command-line order, which counts because the first rule that matches
    // a request applies. One bad rule ends the start.
    for (const QString& text : parser.values("fault")) {
        // Kept in a variable because begin() and end() must point into the same array.
        const QByteArray bytes = text.toUtf8();
        const fest::Json rule = fest::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        // Preset for text that does not parse at all. When it does parse, parseFaultRule receives
        // the same string for its own message.
        std::string error = "--fault is not valid JSON";
        std::optional<fest::FaultRule> parsed;
        if (!rule.is_discarded()) parsed = fest::parseFaultRule(rule, error);
        if (!parsed) return usageError(QString::fromStdString(error));
        rules.push_back(*parsed);
    }
    faults.replaceAll(std::move(rules));

    // An optional because FestState has a private default constructor: a state can only come from
    // load or fromSample, and which of them is decided below.
    std::optional<fest::FestState> state;
    std::string error;
    // An existing file that cannot be loaded ends the program. Falling back to a new sample would
    // overwrite the uploads kept in that file.
    if (QFileInfo::exists(statePath)) {
        state = fest::FestState::load(statePath, error);
        if (!state) {
            std::fprintf(stderr, "fest-server: %s: %s\n", qPrintable(statePath), error.c_str());
            return 1;
        }
    } else {
        const auto kind = sample == "large" ? fest::SampleKind::Large : fest::SampleKind::Small;
        state = fest::FestState::fromSample(kind, seed);
        // Saved at once, so the file exists before the first upload and a path that cannot be
        // written shows up at the start.
        if (!state->save(statePath, error)) {
            std::fprintf(stderr, "fest-server: %s: %s\n", qPrintable(statePath), error.c_str());
            return 1;
        }
    }
    // Serialise the replies now so the first download is as quick as the later ones.
    state->programsReply();
    state->studentsReply();
    state->teamsReply();
    state->participationsReply();

    // The server keeps a reference to the state, not a copy. The state is declared earlier in main
    // and so is destroyed after the server. The fault rules are moved in and must not be used here
    // afterwards.
    fest::FestHttpServer server(*state, statePath, apiKey, std::move(faults), parser.isSet("log"));
    // Returns the port really bound, or 0 on failure. With --port 0 the system picks the port, so
    // the line printed below has to use this value and not the option.
    const quint16 bound = server.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (bound == 0) {
        std::fprintf(stderr, "fest-server: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%u/\n", static_cast<unsigned>(bound));
    // Standard output is usually buffered when it goes to a pipe, so without the flush a script
    // waiting for this line could wait forever. The port is already open by now; requests are
    // handled once the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
