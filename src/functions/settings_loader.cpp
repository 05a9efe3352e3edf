/*
 * Turns the command line and the settings files into checked settings, and picks the store
 * directory. loadSettings starts from the built-in values, lays zelvari.ini beside the executable
 * over them and then the file the user named, so the later source wins key by key. Values stay
 * text, paired with the place they came from, until checkSettings judges the merged result, which
 * lets a problem text name the source of the bad value. Failure is reported as a returned text or
 * in an error member; empty means success.
 */
#include "functions/settings_loader.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#ifndef ZELVARI_DEFAULT_API_BASE_URL
// A build can define this value itself and the guard then keeps it. It must be a quoted string
// literal, because builtInSettings hands it to QStringLiteral.
#define ZELVARI_DEFAULT_API_BASE_URL ""
#endif
#ifndef ZELVARI_DEFAULT_API_KEY
#define ZELVARI_DEFAULT_API_KEY ""
#endif
#ifndef ZELVARI_DEFAULT_PROBE_URL
#define ZELVARI_DEFAULT_PROBE_URL ""
#endif

namespace {

// Origin shown for a value that no settings file replaced, as in "Setting base_url (built-in
// default) must use https."
const QString kBuiltIn = QStringLiteral("built-in default");

// Shared by parseCommandLine and commandLineHelp, so the help lists exactly the options that are
// accepted.
void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Zelvari Software, the fest's results office."));
    // Makes "-settings FILE" mean the same as "--settings FILE". The parser's default would read
    // it as a cluster of one-letter options: s, e, t and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({QStringLiteral("data-dir"),
                      QStringLiteral("Keep the box files in DIR instead of the application's data "
                                     "directory."),
                      QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("settings"),
         QStringLiteral("Read the settings from FILE ([server] base_url, api_key, "
                        "probe_url; [sync] participation_refresh_minutes; [scoreboard] "
                        "rotate_seconds)."),
         QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("check-settings"),
                      QStringLiteral("Check the settings FILE gives over the built-in defaults, "
                                     "print the first problem or that they are usable, and exit "
                                     "(1 or 0) without starting."),
                      QStringLiteral("FILE")});
    parser.addHelpOption();
}

// Names the key and the origin but not the value, so a mistyped api_key does not end up in the
// problem text. All parts go in with one arg call, which leaves a "%1" inside a path as it is.
QString describe(const char* key, const SettingValue& s, const QString& problem) {
    return QStringLiteral("Setting %1 (%2) %3.").arg(QLatin1String(key), s.origin, problem);
}

// An empty text when `s` is a usable server URL, otherwise the problem.
QString checkUrl(const char* key, const SettingValue& s, bool isBase) {
    if (s.value.isEmpty()) return describe(key, s, QStringLiteral("is empty"));
    // Strict mode refuses what the default tolerant mode would repair, such as a space in the
    // path.
    const QUrl url(s.value, QUrl::StrictMode);
    // The host test catches texts that parse as absolute but name no server: "localhost:8080/api/"
    // is read as scheme "localhost" with a path, and has no host.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return describe(key, s, QStringLiteral("must be an absolute URL"));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        if (!isLoopbackHost(url.host()))
            return describe(key, s,
                            QStringLiteral("must use https (plain http is accepted only for "
                                           "127.0.0.1, ::1 or localhost)"));
    } else if (scheme != QLatin1String("https")) {
        return describe(key, s, QStringLiteral("must use https"));
    }
    // Resolving a relative path against a base drops what follows the base's last slash:
    // "programs" against "/api" gives "/programs", against "/api/" it gives "/api/programs". A
    // base with a bare host has an empty path and is refused too. The probe URL skips these
    // checks.
    if (isBase) {
        if (url.hasQuery() || url.hasFragment())
            return describe(key, s, QStringLiteral("must not have a query or a fragment"));
        if (!url.path().endsWith(QLatin1Char('/')))
            return describe(key, s, QStringLiteral("must end in \"/\""));
    }
    return {};
}

// Reads a setting written in decimal digits as a whole number from 0 to `max`.
bool readWholeNumber(const SettingValue& s, int max, int& out) {
    // toInt alone would also take a sign, so "+5" or "-0" would pass without this pattern.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool inRange = false;
    const int value = s.value.toInt(&inRange);
    // Digits too large for an int, such as "3000000000", make toInt return 0, which the comparison
    // with max would let through; inRange catches them. `out` is written only on success.
    if (!digits.match(s.value).hasMatch() || !inRange || value > max) return false;
    out = value;
    return true;
}

}  // namespace

// A parse failure or a stray word returns with only error set. An option with an empty value sets
// error but leaves the other members filled, so callers must test error before using them.
CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    describeOptions(parser);
    CommandLine out;
    // parse, unlike process, neither prints nor exits, and works before the application object
    // exists; the caller decides what to do with an error or a help request.
    if (!parser.parse(arguments)) {
        out.error = parser.errorText();
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        out.error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments()[0]);
        return out;
    }
    out.helpRequested =
        parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    out.dataDir = parser.value(QStringLiteral("data-dir"));
    out.settingsFile = parser.value(QStringLiteral("settings"));
    out.checkSettingsFile = parser.value(QStringLiteral("check-settings"));
    // An option given an empty value has the same text as one not given, so isSet tells them
    // apart. Otherwise an empty --data-dir would quietly become the platform's directory in
    // storeDirectory.
    if (parser.isSet(QStringLiteral("data-dir")) && out.dataDir.isEmpty())
        out.error = QStringLiteral("--data-dir needs a directory");
    else if (parser.isSet(QStringLiteral("settings")) && out.settingsFile.isEmpty())
        out.error = QStringLiteral("--settings needs a file");
    else if (parser.isSet(QStringLiteral("check-settings")) && out.checkSettingsFile.isEmpty())
        out.error = QStringLiteral("--check-settings needs a file");
    return out;
}

QString commandLineHelp() {
    QCommandLineParser parser;
    describeOptions(parser);
    QString help = parser.helpText();
    // The parser names the program after the running executable, or "<executable_name>" before
    // the application object exists (--help is answered before it is made); the program is
    // zelvari either way.
    const QString usage = QStringLiteral("Usage: ");
    // In "Usage: /opt/z/app [options]" the match is at 17, so the 10 characters from position 7
    // are replaced. If the marker is not found, end is -1 and the help stays as the parser wrote
    // it.
    const qsizetype end = help.indexOf(QLatin1String(" [options]"));
    if (help.startsWith(usage) && end > usage.size())
        help.replace(usage.size(), end - usage.size(), QStringLiteral("zelvari"));
    return help;
}

// Filled by position, so the order must match the members of RawSettings; they share one type, and
// a swap would still compile. The two numbers are text so that they go through the same checks as
// values from a file.
RawSettings builtInSettings() {
    return RawSettings{
        {QStringLiteral(ZELVARI_DEFAULT_API_BASE_URL), kBuiltIn},
        {QStringLiteral(ZELVARI_DEFAULT_API_KEY), kBuiltIn},
        {QStringLiteral(ZELVARI_DEFAULT_PROBE_URL), kBuiltIn},
        {QStringLiteral("0"), kBuiltIn},
        {QStringLiteral("15"), kBuiltIn},
    };
}

// Replaces only the keys the file names; a key given twice keeps its last value, and unknown keys
// or groups are passed over. Lines before a bad one have already been applied when the error
// returns, so the caller must then discard `settings`.
QString overlaySettingsFile(const QString& path, RawSettings& settings) {
    const QString shownPath = QDir::toNativeSeparators(path);  // as the user's platform writes it
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("Cannot read the settings file %1: %2.")
            .arg(shownPath, file.errorString());
    const QString text = QString::fromUtf8(file.readAll());
    QString group;
    int lineNumber = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        line = line.trimmed();
        // With a byte order mark still in front, "[server]" would not start with "[" and would be
        // reported as not a setting.
        if (lineNumber == 1 && line.startsWith(QChar(0xFEFF))) line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[ Server ]" and "[server]" both give "server". Keys above the first heading have an
            // empty group and match nothing.
            group = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // -1 means no "=" at all, 0 means an empty key. Only the first "=" splits, so a value may
        // contain more of them, as a URL query does.
        if (eq <= 0)
            return QStringLiteral("Settings file %1, line %2: not a setting (expected key=value).")
                .arg(shownPath)
                .arg(lineNumber);
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        // Strips one outer pair and keeps the spaces inside it. The size test stops a lone quote
        // from counting as both ends.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        SettingValue* target = nullptr;
        if (group == QLatin1String("server")) {
            if (key == QLatin1String("base_url")) target = &settings.baseUrl;
            if (key == QLatin1String("api_key")) target = &settings.apiKey;
            if (key == QLatin1String("probe_url")) target = &settings.probeUrl;
        } else if (group == QLatin1String("sync")) {
            if (key == QLatin1String("participation_refresh_minutes"))
                target = &settings.participationRefreshMinutes;
        } else if (group == QLatin1String("scoreboard")) {
            if (key == QLatin1String("rotate_seconds")) target = &settings.scoreboardRotateSeconds;
        }
        // An empty value is stored as well: "api_key=" in a later file wipes out the key from an
        // earlier source.
        if (target) *target = SettingValue{value, shownPath};
    }
    return {};
}

// Expects the host as QUrl::host gives it, with no brackets around an IPv6 address. Other names or
// addresses for this machine do not count.
bool isLoopbackHost(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// Returns the first problem found. `out` is written only after the last check has passed, so a
// failure leaves it untouched.
QString checkSettings(const RawSettings& settings, AppSettings& out) {
    if (QString e = checkUrl("base_url", settings.baseUrl, true); !e.isEmpty()) return e;
    if (QString e = checkUrl("probe_url", settings.probeUrl, false); !e.isEmpty()) return e;
    static const QRegularExpression keyForm(QStringLiteral("^[0-9a-f]{32}$"));
    if (settings.apiKey.value.isEmpty())
        return describe("api_key", settings.apiKey,
                        QStringLiteral("is empty; put it in zelvari.ini beside the executable or "
                                       "in the file given with --settings"));
    if (!keyForm.match(settings.apiKey.value).hasMatch())
        return describe("api_key", settings.apiKey,
                        QStringLiteral("must be 32 lowercase hexadecimal characters"));
    int minutes = 0;
    if (!readWholeNumber(settings.participationRefreshMinutes, kMaxParticipationRefreshMinutes,
                         minutes))
        return describe("participation_refresh_minutes", settings.participationRefreshMinutes,
                        QStringLiteral("must be a whole number of minutes from 0 (off) to %1")
                            .arg(kMaxParticipationRefreshMinutes));
    int rotateSeconds = 0;
    if (!readWholeNumber(settings.scoreboardRotateSeconds, kMaxScoreboardRotateSeconds,
                         rotateSeconds))
        return describe("rotate_seconds", settings.scoreboardRotateSeconds,
                        QStringLiteral("must be a whole number of seconds from 0 (stay on Total) "
                                       "to %1")
                            .arg(kMaxScoreboardRotateSeconds));
    out.participationRefreshMinutes = minutes;
    out.scoreboardRotateSeconds = rotateSeconds;
    // Parsed in the same mode as in checkUrl, so the URL stored is the one that was checked.
    out.baseUrl = QUrl(settings.baseUrl.value, QUrl::StrictMode);
    out.apiKey = settings.apiKey.value;
    out.probeUrl = QUrl(settings.probeUrl.value, QUrl::StrictMode);
    return {};
}

LoadedSettings loadSettings(const QString& executableDir, const QString& settingsFile) {
    LoadedSettings out;
    RawSettings raw = builtInSettings();
    const QString beside = QDir(executableDir).filePath(QStringLiteral("zelvari.ini"));
    // A missing zelvari.ini is normal, but one that exists and cannot be read is an error. The
    // empty test matters because QDir of an empty path means the current directory, where another
    // zelvari.ini could be picked up.
    if (!executableDir.isEmpty() && QFileInfo::exists(beside)) {
        out.error = overlaySettingsFile(beside, raw);
        if (!out.error.isEmpty()) return out;
    }
    // Unlike the file beside the executable, this one was asked for by name, so its absence is an
    // error.
    if (!settingsFile.isEmpty()) {
        out.error = overlaySettingsFile(settingsFile, raw);
        if (!out.error.isEmpty()) return out;
    }
    out.error = checkSettings(raw, out.settings);
    return out;
}

// May return an empty text when the platform has no such location; openFestStore turns that into
// an error.
QString storeDirectory(const CommandLine& commandLine) {
    if (!commandLine.dataDir.isEmpty()) return QDir::cleanPath(commandLine.dataDir);
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}
