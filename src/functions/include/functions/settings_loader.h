#pragma once
// Where the server settings and the store directory come from, and the checks they must pass
// before anything starts. Plain functions: tests call them without a window.
//
// Settings are layered: the build-time defaults (CMake cache variables ZELVARI_API_BASE_URL,
// ZELVARI_API_KEY, ZELVARI_PROBE_URL), then zelvari.ini beside the executable when it exists, then
// the file given with --settings. Each file is INI with the group [server] and the keys base_url,
// api_key and probe_url, the group [sync] with the key participation_refresh_minutes and the group
// [scoreboard] with the key rotate_seconds; a key a file leaves out keeps the value of the layer
// below.
//
// Error texts name the setting and where its value came from, never the key's value (nor any URL,
// which could carry the key in its query).

#include <QString>
#include <QStringList>

#include "functions/settings.h"

// The command line: zelvari [--data-dir DIR] [--settings FILE] | --check-settings FILE
struct CommandLine {
    QString dataDir;       // empty: the platform's application-support directory
    QString settingsFile;  // empty: none given
    // --check-settings: the settings file an installer is about to write, checked by
    // loadSettings(QString(), checkSettingsFile) before anything starts; empty: none given.
    QString checkSettingsFile;
    bool helpRequested = false;
    QString error;  // a malformed command line; empty when it was understood
};

// arguments[0] is the program name, as QCoreApplication::arguments() gives it.
CommandLine parseCommandLine(const QStringList& arguments);
QString commandLineHelp();

// One setting as read, before it is checked.
struct SettingValue {
    QString value;
    QString origin;  // "built-in default" or the path of the file that set it
};

struct RawSettings {
    SettingValue baseUrl;                      // [server] base_url
    SettingValue apiKey;                       // [server] api_key
    SettingValue probeUrl;                     // [server] probe_url
    SettingValue participationRefreshMinutes;  // [sync] participation_refresh_minutes
    SettingValue scoreboardRotateSeconds;      // [scoreboard] rotate_seconds
};

// The largest participation_refresh_minutes accepted: one day.
inline constexpr int kMaxParticipationRefreshMinutes = 1440;
// The largest rotate_seconds accepted: one hour.
inline constexpr int kMaxScoreboardRotateSeconds = 3600;

RawSettings builtInSettings();

// Lays the [server] and [sync] keys present in an INI file over `settings`. Returns an error text
// when the file cannot be read or holds a line that is neither a group, a setting nor a comment.
QString overlaySettingsFile(const QString& path, RawSettings& settings);

// True for the hosts on which plain http is accepted: 127.0.0.1, ::1 and localhost.
bool isLoopbackHost(const QString& host);

// Checks every setting: base URL absolute, https (http only on a loopback host), no query or
// fragment, path ending in "/"; probe URL absolute, https (http only on a loopback host); key of
// 32 lowercase hexadecimal characters; participation_refresh_minutes a whole number from 0 to
// kMaxParticipationRefreshMinutes and rotate_seconds a whole number from 0 to
// kMaxScoreboardRotateSeconds, both written in decimal digits. On success fills `out` and returns
// an empty text; otherwise returns the first problem found.
QString checkSettings(const RawSettings& settings, AppSettings& out);

struct LoadedSettings {
    AppSettings settings;
    QString error;  // empty when the settings are usable
};

// The three layers, checked. `executableDir` is where zelvari.ini is looked for; `settingsFile`
// is the --settings argument (empty when none was given).
LoadedSettings loadSettings(const QString& executableDir, const QString& settingsFile);

// The store directory: --data-dir when given, else the platform's application-support
// directory. Empty when the platform has none.
QString storeDirectory(const CommandLine& commandLine);
