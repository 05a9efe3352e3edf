/*
 * Turns JSON rule objects into FaultRule values and uses them to alter or replace HTTP replies.
 * parseFaultRule checks a rule completely before returning it; FaultRules keeps the accepted rules
 * in order, and take picks the first match for a request and uses up one of its counted turns. The
 * caller then passes the reply it would have sent, or a blank one when replacesReply is true, to
 * FaultRule::apply. There the body is re-encoded first and the header fields are settled
 * afterwards, with the most specific setting applied last.
 */
#include "fault_rules.h"

#include <QString>
#include <set>

namespace fest {
namespace {

// Supplies the text of the default body in FaultRule::apply, so 503 yields "503 Service
// Unavailable". A status without its own case still gets a body: 418 yields "418 Error".
std::string reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Error";
    }
}

// Stored as the body of a "notJson" rule, which makes the rule replace the reply. The status stays
// 200 unless the rule sets one, so a client can meet this page behind an apparently successful
// answer.
const char* kNotJsonPage =
    "<!DOCTYPE html>\n<html><head><title>Maintenance</title></head>"
    "<body><h1>Down for maintenance</h1><p>Please try again later.</p></body></html>\n";

// An absent member is not an error: `out` stays empty and the result is true. False means that the
// member is present with the wrong type and that `error` has been set.
bool readText(const Json& rule, const char* member, std::optional<std::string>& out,
              std::string& error) {
    if (!rule.contains(member)) return true;
    if (!rule[member].is_string()) {
        error = std::string("\"") + member + "\" must be a text";
        return false;
    }
    out = rule[member].get<std::string>();
    return true;
}

// Works like readText, with inclusive bounds. A number written as 5.0 is refused because JSON
// stores it as floating point.
bool readInt(const Json& rule, const char* member, int low, int high, std::optional<int>& out,
             std::string& error) {
    if (!rule.contains(member)) return true;
    // The range is compared as long long before the value is narrowed to int. With a limit of
    // 600000, 5000000000 is therefore refused instead of being cut down to some int that might
    // pass.
    if (!rule[member].is_number_integer() || rule[member].get<long long>() < low ||
        rule[member].get<long long>() > high) {
        error = std::string("\"") + member + "\" must be a whole number from " +
                std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    out = rule[member].get<int>();
    return true;
}

}  // namespace

// A verbatim contentType wins outright, even when it is an empty text. Otherwise the header is
// built from the parts: "text/plain" and "utf-8" give "text/plain; charset=utf-8", and an empty
// charset leaves just "text/plain".
QByteArray Reply::contentTypeHeader() const {
    if (contentType) return QByteArray::fromStdString(*contentType);
    std::string header = mime;
    if (!charset.empty()) header += "; charset=" + charset;
    return QByteArray::fromStdString(header);
}

Reply jsonReply(const QByteArray& body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

Reply textReply(int status, const std::string& text) {
    Reply reply;
    reply.status = status;
    reply.mime = "text/plain";
    reply.body = QByteArray::fromStdString(text + "\n");
    return reply;
}

QByteArray encodeBody(const QByteArray& utf8, const std::string& encoding) {
    if (encoding == "utf-8") return utf8;
    const char16_t limit = encoding == "latin1" ? 0xFF : 0x7F;
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    out.reserve(utf8.size());
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit <= limit) {
            out.append(static_cast<char>(unit));
        } else {
            // Surrogate pairs come out as two escapes, as JSON writes them.
            out.append(QByteArray("\\u") + QByteArray::number(unit, 16).rightJustified(4, '0'));
        }
    }
    return out;
}

// Later assignments override earlier ones: the reply's own values, then the encoding's charset
// name, then the rule's charset, mime and contentType. An "ascii" rule with "charset" set to
// "utf-8" thus sends ASCII bytes labelled utf-8, which is how a mismatch between label and content
// can be produced.
Reply FaultRule::apply(Reply normal) const {
    Reply reply = std::move(normal);
    if (replacesReply()) {
        reply.status = status.value_or(200);
        if (body) {
            reply.body = *body;
            reply.mime = "application/json";
        } else {
            reply.body = QByteArray::fromStdString(std::to_string(reply.status) + " " +
                                                   reasonPhrase(reply.status) + "\n");
            reply.mime = "text/plain";
        }
        reply.charset = "utf-8";
    }
    // Bytes from "bodyBase64" need not be UTF-8, and decoding them as such would alter them. The
    // encoding still changes the charset label below.
    if (!rawBody) reply.body = encodeBody(reply.body, encoding);
    if (encoding == "latin1") reply.charset = "ISO-8859-1";
    if (encoding == "ascii") reply.charset = "US-ASCII";
    if (charset) reply.charset = *charset;
    if (mime) reply.mime = *mime;
    if (contentType) reply.contentType = contentType;
    return reply;
}

std::optional<FaultRule> parseFaultRule(const Json& rule, std::string& error) {
    static const std::set<std::string> known = {"path",       "method",      "status",   "body",
                                                "bodyBase64", "notJson",     "encoding", "charset",
                                                "mime",       "contentType", "delayMs",  "times"};
    if (!rule.is_object()) {
        error = "a fault rule must be a JSON object";
        return std::nullopt;
    }
    // Refusing unknown members means that a misspelt name such as "delay" is reported instead of
    // yielding a rule without the intended effect.
    for (const auto& member : rule.items()) {
        if (!known.count(member.key())) {
            error = "unknown member \"" + member.key() + "\" in a fault rule";
            return std::nullopt;
        }
    }
    FaultRule parsed;
    parsed.given = rule;
    std::optional<std::string> path, method, body, bodyBase64, encoding;
    std::optional<int> delay, times;
    // The chain stops at the first failure, so `error` describes the first bad member in this
    // order, not in the order of the JSON text.
    if (!readText(rule, "path", path, error) || !readText(rule, "method", method, error) ||
        !readText(rule, "body", body, error) || !readText(rule, "bodyBase64", bodyBase64, error) ||
        !readText(rule, "encoding", encoding, error) ||
        !readText(rule, "charset", parsed.charset, error) ||
        !readText(rule, "mime", parsed.mime, error) ||
        !readText(rule, "contentType", parsed.contentType, error) ||
        !readInt(rule, "status", 100, 599, parsed.status, error) ||
        !readInt(rule, "delayMs", 0, 600000, delay, error) ||
        !readInt(rule, "times", 1, 1000000, times, error))
        return std::nullopt;
    if (!path || path->empty()) {
        error = "a fault rule needs a \"path\"";
        return std::nullopt;
    }
    // One leading slash is dropped because request paths are compared without it. "/probe" and
    // "probe" are the same rule, and "/" becomes an empty path, which matches a request for the
    // root.
    parsed.path = path->front() == '/' ? path->substr(1) : *path;
    if (method) {
        if (*method != "GET" && *method != "POST") {
            error = "\"method\" must be \"GET\" or \"POST\"";
            return std::nullopt;
        }
        parsed.method = *method;
    }
    if (encoding) {
        if (*encoding != "utf-8" && *encoding != "latin1" && *encoding != "ascii") {
            error = "\"encoding\" must be \"utf-8\", \"latin1\" or \"ascii\"";
            return std::nullopt;
        }
        parsed.encoding = *encoding;
    }
    // Comparing a non-boolean with true gives false rather than an exception, so the type check
    // can follow. "notJson": false counts as not given and may stand beside "body".
    const bool notJson = rule.contains("notJson") && rule["notJson"] == true;
    if (rule.contains("notJson") && !rule["notJson"].is_boolean()) {
        error = "\"notJson\" must be true or false";
        return std::nullopt;
    }
    if (int(body.has_value()) + int(bodyBase64.has_value()) + int(notJson) > 1) {
        error = "give only one of \"body\", \"bodyBase64\" and \"notJson\"";
        return std::nullopt;
    }
    if (body) parsed.body = QByteArray::fromStdString(*body);
    if (bodyBase64) {
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(*bodyBase64), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            error = "\"bodyBase64\" is not valid Base64";
            return std::nullopt;
        }
        parsed.body = *decoded;
        parsed.rawBody = true;
    }
    if (notJson) {
        parsed.body = QByteArray(kNotJsonPage);
        // An explicit "mime" is kept, so a rule can send the HTML page labelled as
        // application/json.
        if (!parsed.mime) parsed.mime = "text/html";
    }
    parsed.delayMs = delay.value_or(0);
    // -1 stands for no limit, since take counts down positive values only.
    parsed.times = times.value_or(-1);
    return parsed;
}

void FaultRules::add(std::vector<FaultRule> rules) {
    for (FaultRule& rule : rules) rules_.push_back(std::move(rule));
}

// Order matters: a "*" rule placed before a rule for one path hides the later one until its turns
// run out. An empty method in the rule matches any method.
std::optional<FaultRule> FaultRules::take(const std::string& method, const std::string& path) {
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        const bool pathMatches = it->path == path || (it->path == "*" && path != "__control");
        if (!pathMatches || (!it->method.empty() && it->method != method)) continue;
        // The copy must come before the erase, which destroys the stored rule and invalidates
        // `it`. A rule with "times": 2 drops to 1 on the first match and is removed on the second,
        // whose request still receives it.
        FaultRule rule = *it;
        if (it->times > 0 && --it->times == 0) rules_.erase(it);
        return rule;
    }
    return std::nullopt;
}

Json FaultRules::describe() const {
    Json list = Json::array();
    for (const FaultRule& rule : rules_) {
        Json entry = rule.given;
        // Overwrites the "times" given at the start with what is left. Unlimited rules are listed
        // without the member, as they were given.
        if (rule.times > 0) entry["times"] = rule.times;
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace fest
