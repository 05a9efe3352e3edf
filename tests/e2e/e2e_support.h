#pragma once
// What the end-to-end tests share: fest-server and the application as child processes, the
// server's records fetched over HTTP, and the boxes read back with `zelvari-box dump`.

#include <QProcess>
#include <QString>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

// Runs the event loop until `condition` holds or `timeoutMs` has passed; false on time-out.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);

// A random key for this run only; handed to the server and the settings file, never printed.
QString freshKey();

// Child processes killed at the end of the test, whatever happened.
class Processes {
public:
    ~Processes();
    QProcess server;
    QProcess app;
};

// Starts fest-server on a free loopback port with a new state file in `dir`; returns its base URL
// (empty when it did not come up).
QString startFestServer(QProcess& server, const QString& dir, const QString& key,
                        const QString& sample);

// Writes a settings file for the application aimed at `baseUrl`; returns its path.
QString writeSettings(const QString& dir, const QString& baseUrl, const QString& key);

// The records of one endpoint as the server sends them, by their key member; a later record
// with the same key replaces an earlier one, as in the box. Empty when the reply is not JSON.
std::map<std::string, Json> serverRecords(const QString& url, const char* keyMember);
// The same from a reply body already fetched.
std::map<std::string, Json> recordsOf(const QByteArray& body, const char* keyMember);

// The application's boxes and where their records come from.
struct Endpoint {
    const char* box;
    QString path;  // relative to the base URL, with the key's query when it needs one
    const char* keyMember;
};
std::vector<Endpoint> downloadEndpoints(const QString& key);

struct Dump {
    bool ok = false;
    std::vector<std::string> keys;  // in the order the box lists them
    std::map<std::string, Json> records;
};
Dump dumpBox(const QString& dataDir, const char* box);

// `zelvari-box check` of one box: its exit code (0 intact).
int checkBox(const QString& dataDir, const char* box);

// A POST to fest-server, form fields given as "a=b&c=d" or a JSON body for __control; the reply.
QByteArray post(const QString& url, const QByteArray& body, const QByteArray& contentType);
