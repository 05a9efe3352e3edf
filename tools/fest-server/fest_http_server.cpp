/*
 * Answers HTTP requests from a FestState, bending the replies by fault rules and keeping a log of
 * recent requests. handleRequest strips the leading slash, sends "__control" to handleControl, and
 * otherwise takes a matching fault rule before deciding whether handleFestRequest runs at all.
 * Downloads are read straight from the state, while uploads go on to handleUpload, which changes
 * the state and saves it before reporting success. handleControl edits the same rules and log that
 * ordinary requests use, so its changes take effect from the next request on.
 */
#include "fest_http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>
#include <memory>

#include "form_data.h"

namespace fest {
namespace {

// Bounds the log that the control endpoint returns; when request 201 is logged, the oldest entry
// is dropped.
constexpr std::size_t kRememberedRequests = 200;

// These strings are compared with the "method" of fault rules and with the literals in the
// handlers. Methods without a case become "OTHER", which still matches rules that name no method.
const char* methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        default:
            return "OTHER";
    }
}

// Describes a refusal inside the JSON body. The HTTP status is chosen separately by the caller, so
// a refused upload can arrive with status 200.
Json failed(const std::string& message) {
    Json reply = Json::object();
    reply["status"] = "failed";
    reply["message"] = message;
    return reply;
}

Reply jsonObjectReply(const Json& json, int status = 200) {
    return jsonReply(QByteArray::fromStdString(json.dump()), status);
}

// Form fields and query items as text for the request log; the key is left out.
Json fieldsWithoutKey(const std::map<std::string, std::string>& fields) {
    Json out = Json::object();
    for (const auto& [name, value] : fields)
        if (name != "api") out[name] = value;
    return out;
}

}  // namespace

FestHttpServer::FestHttpServer(FestState& state, QString statePath, QString apiKey,
                               FaultRules faults, bool logRequests)
    : state_(state),
      statePath_(std::move(statePath)),
      apiKey_(apiKey.toStdString()),
      faults_(std::move(faults)),
      logRequests_(logRequests) {}

// Control requests bypass both the fault rules and the log. A "*" rule therefore cannot cut off
// the endpoint that removes it, and reading the log does not add to it.
bool FestHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const std::string method = methodName(request.method());
    std::string path = request.url().path().toStdString();
    if (!path.empty() && path.front() == '/') path.erase(0, 1);

    Reply reply;
    int delayMs = 0;
    if (path == "__control") {
        reply = handleControl(method, request);
    } else {
        Json logEntry = Json::object();
        logEntry["method"] = method;
        logEntry["path"] = path;
        // Taking the rule uses up one of its turns, so this must happen once per request. It comes
        // first because the rule decides whether the request is handled at all.
        const std::optional<FaultRule> fault = faults_.take(method, path);
        if (fault && fault->replacesReply()) {
            // A blank reply is enough here, since apply fills in status, body, media type and
            // charset itself when the rule replaces the reply. The state stays untouched, even for
            // an upload.
            reply = fault->apply(Reply{});
            logEntry["fault"] = true;
        } else {
            reply = handleFestRequest(method, path, request, logEntry);
            if (fault) {
                reply = fault->apply(std::move(reply));
                logEntry["fault"] = true;
            }
        }
        if (fault) delayMs = fault->delayMs;
        logEntry["status"] = reply.status;
        // Logged once the final status is known, so a rule with "status": 503 shows up as 503. A
        // delayed request is in the log before its reply goes out.
        remember(std::move(logEntry));
    }
    if (logRequests_) {
        std::fprintf(stderr, "%s /%s %d\n", method.c_str(), path.c_str(), reply.status);
        std::fflush(stderr);
    }

    // The responder is needed on both paths below: used at once without a delay, or kept until the
    // timer fires.
    QHttpServerResponder responder = makeResponder(request, socket);
    if (delayMs <= 0) {
        send(responder, reply);
        return true;
    }
    // Held back on the event loop; if the client gives up meanwhile its socket is gone and the
    // reply is dropped.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> alive(socket);
    // The wait does not block the event loop, so other requests are answered meanwhile. Passing
    // `this` as context cancels the timer if the server object is destroyed first. The QPointer
    // turns null once the socket is deleted.
    QTimer::singleShot(delayMs, this, [held, alive, reply] {
        if (alive) send(*held, reply);
    });
    return true;
}

// The Qt base class calls this for a request that handleRequest declines by returning false.
void FestHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, textReply(404, "404 Not Found"));
}

// The cast lets through numbers that have no name in Qt's StatusCode, which fault rules may ask
// for anywhere from 100 to 599.
void FestHttpServer::send(QHttpServerResponder& responder, const Reply& reply) {
    responder.write(reply.body, {{"Content-Type", reply.contentTypeHeader()}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
}

// Checks the path first, then the method, then the key. An unknown path therefore gives 404
// whatever the method, and a known path with the wrong method gives 405 even without a key.
// Details are added to logEntry along the way, so how much an entry holds depends on how far the
// request got.
Reply FestHttpServer::handleFestRequest(const std::string& method, const std::string& path,
                                        const QHttpServerRequest& request, Json& logEntry) {
    // Each row ties a path to the FestState member function that produces its body, so a further
    // download needs just a row here.
    struct Download {
        const char* path;
        bool needsKey;
        const QByteArray& (FestState::*reply)();
    };
    static const Download downloads[] = {
        {"oldApi/api/getProgramData.php", true, &FestState::programsReply},
        {"oldApi/api/getStudentsData.php", true, &FestState::studentsReply},
        {"oldApi/api/getCampusData.php", true, &FestState::teamsReply},
        {"participation/get.php", false, &FestState::participationsReply},
    };
    static const char* uploads[] = {"participation/update.php", "programs/syncResult.php",
                                    "programs/syncAnnounced.php"};

    if (path == "probe" || path.empty()) {
        if (method != "GET" && method != "HEAD") return textReply(405, "405 Method Not Allowed");
        return textReply(200, path.empty() ? "fest-server" : "ok");
    }

    for (const Download& download : downloads) {
        if (path != download.path) continue;
        if (method != "GET") return textReply(405, "405 Method Not Allowed");
        const QUrlQuery query = request.query();
        const bool keySent = query.hasQueryItem("api");
        // The key is compared in decoded form, so a key whose special characters were
        // percent-encoded by the client still matches.
        const bool keyMatches =
            keySent && query.queryItemValue("api", QUrl::FullyDecoded).toStdString() == apiKey_;
        // Logged before the key checks, so that refused requests can be examined too. The query is
        // kept in its encoded form, with the key masked, to show how the client wrote it.
        logEntry["query"] =
            maskApiKey(request.url().query(QUrl::FullyEncoded).toUtf8()).toStdString();
        logEntry["keySent"] = keySent;
        logEntry["keyMatches"] = keyMatches;
        // For participation/get.php the key is logged but not demanded, so a missing or wrong key
        // still gets the data.
        if (download.needsKey && !keySent) return textReply(403, "403 Forbidden: API key missing");
        if (download.needsKey && !keyMatches) return textReply(403, "403 Forbidden: wrong API key");
        return jsonReply((state_.*download.reply)());
    }

    for (const char* upload : uploads) {
        if (path != upload) continue;
        if (method != "POST") return textReply(405, "405 Method Not Allowed");
        logEntry["contentType"] = request.value("Content-Type").toStdString();
        logEntry["body"] = maskApiKey(request.body()).toStdString();
        return handleUpload(path, request.body(), logEntry);
    }
    return textReply(404, "404 Not Found");
}

// Expects one of the three upload paths, already checked by the caller. Refusals over the key are
// plain text with status 403; a missing field or a change the state rejects gives JSON with status
// 200, so clients must read "status" in the body. A failed save gives 500.
Reply FestHttpServer::handleUpload(const std::string& path, const QByteArray& body,
                                   Json& logEntry) {
    const std::map<std::string, std::string> form = parseForm(body);
    logEntry["form"] = fieldsWithoutKey(form);
    const auto api = form.find("api");
    logEntry["keySent"] = api != form.end();
    logEntry["keyMatches"] = api != form.end() && api->second == apiKey_;
    if (api == form.end()) return textReply(403, "403 Forbidden: API key missing");
    if (api->second != apiKey_) return textReply(403, "403 Forbidden: wrong API key");

    const bool isResult = path == "participation/update.php";
    const std::vector<std::string> required = isResult
                                                  ? std::vector<std::string>{"id", "grade", "rank"}
                                                  : std::vector<std::string>{"id", "sync"};
    // Must come before the form.at calls below, which throw on a missing name. A present but empty
    // value passes here and is left to the state to judge. Without "rank", the message is: missing
    // field "rank".
    for (const std::string& name : required)
        if (!form.count(name)) return jsonObjectReply(failed("missing field \"" + name + "\""));

    ChangeResult result;
    if (isResult) {
        result = state_.setResult(form.at("id"), form.at("grade"), form.at("rank"));
    } else {
        // The path test has two outcomes only, so anything but syncResult.php sets
        // "resultAnnounced". A new upload path needs its own branch here.
        const char* flag = path == "programs/syncResult.php" ? "resultDeclared" : "resultAnnounced";
        result = state_.setProgramFlag(form.at("id"), flag, form.at("sync"));
    }
    if (!result.ok()) return jsonObjectReply(failed(result.error));

    std::string error;
    // Success is reported after the save, so a client that reads "success" can count on the save
    // having reported no error.
    if (!state_.save(statePath_, error)) {
        std::fprintf(stderr, "fest-server: %s\n", error.c_str());
        std::fflush(stderr);
        return jsonObjectReply(failed("the server could not save the change"), 500);
    }
    Json success = Json::object();
    success["status"] = "success";
    return jsonObjectReply(success);
}

// GET reports the rules and the request log; POST changes them. In a POST, "faults" swaps the
// whole list, "add" appends to it, and "clearRequests" empties the log.
Reply FestHttpServer::handleControl(const std::string& method, const QHttpServerRequest& request) {
    if (method == "GET") {
        Json reply = Json::object();
        reply["faults"] = faults_.describe();
        reply["requests"] = Json::array();
        for (const Json& entry : recentRequests_) reply["requests"].push_back(entry);
        // Logged bodies can hold bytes that are not valid UTF-8, for which dump would throw by
        // default. The replace handler writes U+FFFD in their place.
        return jsonReply(
            QByteArray::fromStdString(reply.dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
    if (method != "POST") return textReply(405, "405 Method Not Allowed");

    const QByteArray body = request.body();
    // The last argument turns exceptions off, so malformed text gives a discarded value that the
    // next check can answer with 400.
    const Json command = Json::parse(body.begin(), body.end(), nullptr, false);
    if (command.is_discarded() || !command.is_object())
        return jsonObjectReply(failed("the control body must be a JSON object"), 400);
    for (const auto& member : command.items()) {
        if (member.key() != "faults" && member.key() != "add" && member.key() != "clearRequests")
            return jsonObjectReply(failed("unknown control member \"" + member.key() + "\""), 400);
    }

    // Parse everything before changing anything, so a bad command changes nothing.
    std::vector<FaultRule> replacement, additions;
    for (const char* member : {"faults", "add"}) {
        if (!command.contains(member)) continue;
        if (!command[member].is_array())
            return jsonObjectReply(failed(std::string("\"") + member + "\" must be an array"), 400);
        for (const Json& rule : command[member]) {
            std::string error;
            std::optional<FaultRule> parsed = parseFaultRule(rule, error);
            if (!parsed) return jsonObjectReply(failed(error), 400);
            (std::string(member) == "faults" ? replacement : additions).push_back(*parsed);
        }
    }
    // An empty "faults" array removes the existing rules, whereas leaving the member out keeps
    // them. Replacing comes before adding, so a command with both ends up with the "faults" rules
    // first, and those win when two rules match the same request.
    if (command.contains("faults")) faults_.replaceAll(std::move(replacement));
    faults_.add(std::move(additions));
    if (command.value("clearRequests", false)) recentRequests_.clear();

    Json success = Json::object();
    success["status"] = "success";
    return jsonObjectReply(success);
}

// New entries go to the back and old ones leave from the front, so the control reply lists
// requests from oldest to newest.
void FestHttpServer::remember(Json entry) {
    recentRequests_.push_back(std::move(entry));
    while (recentRequests_.size() > kRememberedRequests) recentRequests_.pop_front();
}

}  // namespace fest
