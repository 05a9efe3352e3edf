#pragma once
// Misbehaviour switches, so tests can see how the application copes with a server that answers
// late, with an error, with a body that is not JSON, or in another character set. A rule names a
// path and says what to change in the reply to it; rules come from --fault options at start-up
// and from the loopback control endpoint (/__control) while running.
//
// A rule is a JSON object:
//   "path"        relative path ("participation/get.php", "probe") or "*" for every path
//                 except the control endpoint; required
//   "method"      "GET" or "POST": match only this method (default: any)
//   "status"      reply with this HTTP status instead of handling the request
//   "body"        reply with this text (sent as UTF-8) instead of handling the request
//   "bodyBase64"  reply with exactly these bytes instead (sent unchanged, never re-encoded)
//   "notJson"     true: reply with a small HTML page instead of handling the request
//   "encoding"    "utf-8" (default), "latin1" or "ascii": the reply body's bytes; characters the
//                 encoding lacks are written as JSON \u escapes, so the JSON stays the same
//   "charset"     the Content-Type's charset parameter; "" for none. Default: the encoding's
//                 name ("utf-8", "ISO-8859-1", "US-ASCII")
//   "mime"        the Content-Type's media type (default: the reply's own)
//   "contentType" the whole Content-Type header, verbatim (overrides "mime" and "charset")
//   "delayMs"     hold the reply back this many milliseconds (the request is handled at once)
//   "times"       apply to this many matching requests, then drop the rule (default: forever)
// A rule with "status", "body", "bodyBase64" or "notJson" replaces the reply and the request is
// not handled (nothing is stored); the others change how the normal reply is sent. The first
// matching rule applies.

#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

#include "sample_fest.h"

namespace fest {

// A reply before it is written.
struct Reply {
    int status = 200;
    std::string mime = "application/json";
    std::string charset = "utf-8";           // "" for no charset parameter
    std::optional<std::string> contentType;  // verbatim header, when set
    QByteArray body;

    QByteArray contentTypeHeader() const;
};

Reply jsonReply(const QByteArray& body, int status = 200);
Reply textReply(int status, const std::string& text);

struct FaultRule {
    std::string path;
    std::string method;
    std::optional<int> status;
    std::optional<QByteArray> body;
    bool rawBody = false;
    std::string encoding = "utf-8";
    std::optional<std::string> charset;
    std::optional<std::string> mime;
    std::optional<std::string> contentType;
    int delayMs = 0;
    int times = -1;  // -1: until the rules are replaced
    Json given;      // the rule as it was given, for listing

    bool replacesReply() const { return status.has_value() || body.has_value(); }
    // The reply sent for a request that matched: `normal` is what the server would have sent
    // (unused when the rule replaces the reply).
    Reply apply(Reply normal) const;
};

// Parses one rule; nullopt and `error` set when a member is unknown or of the wrong type.
std::optional<FaultRule> parseFaultRule(const Json& rule, std::string& error);

// Re-encodes a UTF-8 JSON body as Latin-1 ("latin1") or ASCII ("ascii"), escaping characters the
// encoding lacks as \uXXXX; "utf-8" returns it unchanged.
QByteArray encodeBody(const QByteArray& utf8, const std::string& encoding);

class FaultRules {
public:
    void replaceAll(std::vector<FaultRule> rules) { rules_ = std::move(rules); }
    void add(std::vector<FaultRule> rules);
    // The rule for this request, counting it against the rule's "times".
    std::optional<FaultRule> take(const std::string& method, const std::string& path);
    // The rules in force, each as given with "times" showing how many uses are left.
    Json describe() const;

private:
    std::vector<FaultRule> rules_;
};

}  // namespace fest
