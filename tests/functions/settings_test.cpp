// Settings: the command line, the INI layers and the checks made before start-up goes on.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "functions/settings_loader.h"

namespace {

// The accepted form: 32 lower-case hex digits. The key_ cases below each break it in one way.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// These settings pass checkSettings as they stand. Each entry pairs a value with its source, and
// error messages must quote that source. Entries match RawSettings' members by position, so the
// order matters.
RawSettings good() {
    return RawSettings{{QStringLiteral("https://fest.example.org/api/"), QStringLiteral("f.ini")},
                       {kKey, QStringLiteral("f.ini")},
                       {QStringLiteral("https://www.example.org/"), QStringLiteral("f.ini")},
                       {QStringLiteral("0"), QStringLiteral("f.ini")},
                       {QStringLiteral("15"), QStringLiteral("f.ini")}};
}

// WriteOnly empties an existing file, so a test may rewrite the same path. The destructor closes
// the file, so the text is written out before the caller loads it. A failed ASSERT_TRUE leaves
// just this function; the calling test runs on.
void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

// A null baseUrl, apiKey or probeUrl keeps the value from good(), while an empty string replaces
// it with an empty setting. That difference is what lets base_empty and key_empty test a blank
// value.
struct SettingCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    const char* baseUrl;
    const char* apiKey;
    const char* probeUrl;
    const char* namedSetting;  // nullptr: accepted
};

// GoogleTest finds this overload through the parameter's type, so it must stay in the same
// namespace as SettingCase. Without it, a failing case would be shown as raw bytes.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.what; }

class CheckSettings : public testing::TestWithParam<SettingCase> {};

TEST_P(CheckSettings, AcceptsOrNamesTheBadSetting) {
    const SettingCase& c = GetParam();
    RawSettings raw = good();
    if (c.baseUrl) raw.baseUrl.value = QString::fromUtf8(c.baseUrl);
    if (c.apiKey) raw.apiKey.value = QString::fromUtf8(c.apiKey);
    if (c.probeUrl) raw.probeUrl.value = QString::fromUtf8(c.probeUrl);
    AppSettings out;
    const QString error = checkSettings(raw, out);
    if (!c.namedSetting) {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(out.baseUrl, QUrl(raw.baseUrl.value));
        EXPECT_EQ(out.apiKey, raw.apiKey.value);
        EXPECT_EQ(out.probeUrl, QUrl(raw.probeUrl.value));
        return;
    }
    EXPECT_TRUE(error.contains(QLatin1String(c.namedSetting))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("f.ini"))) << error.toStdString();
    // The key's value never appears in a message, whichever setting is wrong.
    if (!raw.apiKey.value.isEmpty()) {
        // An empty key is skipped because contains() is true for an empty string, which would fail
        // key_empty whatever the message said.
        EXPECT_FALSE(error.contains(raw.apiKey.value)) << error.toStdString();
    }
    // Holds even where the key itself was good, as in base_empty: a refusal must not hand out a
    // usable key.
    EXPECT_TRUE(out.apiKey.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CheckSettings,
    testing::Values(
        SettingCase{"all_good", nullptr, nullptr, nullptr, nullptr},
        SettingCase{"loopback_http_ipv4", "http://127.0.0.1:8080/", nullptr, "http://127.0.0.1:9/",
                    nullptr},
        SettingCase{"loopback_http_ipv6", "http://[::1]:8080/api/", nullptr, nullptr, nullptr},
        SettingCase{"loopback_http_name", "http://localhost/", nullptr, "http://LOCALHOST/",
                    nullptr},
        SettingCase{"base_without_slash", "https://fest.example.org/api", nullptr, nullptr,
                    "base_url"},
        SettingCase{"base_host_only", "https://fest.example.org", nullptr, nullptr, "base_url"},
        SettingCase{"base_relative", "api/", nullptr, nullptr, "base_url"},
        SettingCase{"base_http_remote", "http://fest.example.org/api/", nullptr, nullptr,
                    "base_url"},
        SettingCase{"base_http_other_loopback_address", "http://127.0.0.2/", nullptr, nullptr,
                    "base_url"},
        SettingCase{"base_ftp", "ftp://fest.example.org/api/", nullptr, nullptr, "base_url"},
        SettingCase{"base_with_query", "https://fest.example.org/api/?x=1", nullptr, nullptr,
                    "base_url"},
        SettingCase{"base_empty", "", nullptr, nullptr, "base_url"},
        SettingCase{"probe_relative", nullptr, nullptr, "www.example.org", "probe_url"},
        SettingCase{"probe_http_remote", nullptr, nullptr, "http://www.example.org/", "probe_url"},
        SettingCase{"key_upper_case", nullptr, "0123456789ABCDEF0123456789abcdef", nullptr,
                    "api_key"},
        SettingCase{"key_31_chars", nullptr, "0123456789abcdef0123456789abcde", nullptr, "api_key"},
        SettingCase{"key_33_chars", nullptr, "0123456789abcdef0123456789abcdef0", nullptr,
                    "api_key"},
        SettingCase{"key_not_hex", nullptr, "0123456789abcdef0123456789abcdeg", nullptr, "api_key"},
        SettingCase{"key_empty", nullptr, "", nullptr, "api_key"}),
    [](const testing::TestParamInfo<SettingCase>& info) { return info.param.what; });

TEST(SettingsFiles, LaterLayersOverrideEarlierOnesKeyByKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString beside = dir.filePath("zelvari.ini");
    const QString given = dir.filePath("given.ini");
    write(beside,
          "; beside the executable\n[server]\nbase_url = https://beside.example.org/api/\n"
          "api_key=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nprobe_url=https://probe.example.org/\n");
    // The base_url here sits under [other] and must be ignored; the quotes around the key are not
    // part of its value.
    write(given,
          "[other]\nbase_url=https://ignored.example.org/\n[server]\n"
          "api_key=\"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"\n");

    // The empty second argument means no settings file was given, so zelvari.ini in the directory
    // is the only file.
    const LoadedSettings onlyBeside = loadSettings(dir.path(), QString());
    ASSERT_TRUE(onlyBeside.error.isEmpty()) << onlyBeside.error.toStdString();
    EXPECT_EQ(onlyBeside.settings.baseUrl.toString(), "https://beside.example.org/api/");
    EXPECT_EQ(onlyBeside.settings.apiKey, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");

    // A later layer replaces single keys, not the whole [server] group: given.ini supplies the
    // key, and both URLs survive from zelvari.ini.
    const LoadedSettings both = loadSettings(dir.path(), given);
    ASSERT_TRUE(both.error.isEmpty()) << both.error.toStdString();
    EXPECT_EQ(both.settings.baseUrl.toString(), "https://beside.example.org/api/");
    EXPECT_EQ(both.settings.apiKey, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    EXPECT_EQ(both.settings.probeUrl.toString(), "https://probe.example.org/");
}

TEST(SettingsFiles, TheBuiltInLayerHasNoKeySoAFileMustGiveIt) {
    // The test build keeps the default empty key: without any file start-up must stop on it.
    QTemporaryDir dir;
    // The new directory holds no zelvari.ini, so only the built-in values are left, and the error
    // must name both the setting and that source.
    const LoadedSettings none = loadSettings(dir.path(), QString());
    EXPECT_TRUE(none.error.contains("api_key")) << none.error.toStdString();
    EXPECT_TRUE(none.error.contains("built-in default")) << none.error.toStdString();
}

// The whole-number settings: the participation refresh ([sync], minutes, off by default) and the
// scoreboard's rotation ([scoreboard], seconds, 15 by default).
TEST(SettingsFiles, WholeNumberSettingsAreReadFromTheirGroupsAndChecked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This part is valid, so a refusal can only come from the number under test. Its final line
    // break lets a case open its own group.
    const QString server = QStringLiteral(
                               "[server]\nbase_url=https://fest.example.org/api/\napi_key=%1\n"
                               "probe_url=https://www.example.org/\n")
                               .arg(kKey);
    const QString file = dir.filePath("s.ini");
    constexpr auto refresh = &AppSettings::participationRefreshMinutes;
    constexpr auto rotate = &AppSettings::scoreboardRotateSeconds;
    struct Case {
        const char* text;
        const char* setting;
        int AppSettings::*field;
        int value;  // -1: refused
    };
    const char* const kRefresh = "participation_refresh_minutes";
    const char* const kRotate = "rotate_seconds";
    // Both upper limits are tested on each side: 1440 and 3600 pass, 1441 and 3601 are refused. A
    // setting in the wrong group is no error but leaves the default, so rotate_seconds=8 under
    // [sync] still gives 15. Blank, fractional and negative values are refused, as is 99999999999,
    // which does not fit a 32-bit int.
    for (const Case c :
         {Case{"", kRefresh, refresh, 0},
          Case{"[sync]\nparticipation_refresh_minutes = 5\n", kRefresh, refresh, 5},
          Case{"[sync]\nparticipation_refresh_minutes=0\n", kRefresh, refresh, 0},
          Case{"[sync]\nparticipation_refresh_minutes=1440\n", kRefresh, refresh, 1440},
          Case{"[server]\nparticipation_refresh_minutes=5\n", kRefresh, refresh, 0},
          Case{"[sync]\nparticipation_refresh_minutes=1441\n", kRefresh, refresh, -1},
          Case{"[sync]\nparticipation_refresh_minutes=-1\n", kRefresh, refresh, -1},
          Case{"[sync]\nparticipation_refresh_minutes=2.5\n", kRefresh, refresh, -1},
          Case{"[sync]\nparticipation_refresh_minutes=\n", kRefresh, refresh, -1},
          Case{"[sync]\nparticipation_refresh_minutes=99999999999\n", kRefresh, refresh, -1},
          Case{"", kRotate, rotate, 15},
          Case{"[scoreboard]\nrotate_seconds = 8\n", kRotate, rotate, 8},
          Case{"[scoreboard]\nrotate_seconds=0\n", kRotate, rotate, 0},
          Case{"[scoreboard]\nrotate_seconds=3600\n", kRotate, rotate, 3600},
          Case{"[sync]\nrotate_seconds=8\n", kRotate, rotate, 15},
          Case{"[scoreboard]\nrotate_seconds=3601\n", kRotate, rotate, -1},
          Case{"[scoreboard]\nrotate_seconds=-5\n", kRotate, rotate, -1},
          Case{"[scoreboard]\nrotate_seconds=1.5\n", kRotate, rotate, -1},
          Case{"[scoreboard]\nrotate_seconds=\n", kRotate, rotate, -1},
          Case{"[scoreboard]\nrotate_seconds=ten\n", kRotate, rotate, -1}}) {
        SCOPED_TRACE(std::string(c.setting) + ": " + c.text);
        write(file, server.toUtf8() + c.text);
        const LoadedSettings loaded = loadSettings(QString(), file);
        if (c.value < 0) {
            EXPECT_TRUE(loaded.error.contains(c.setting) &&
                        loaded.error.contains(QDir::toNativeSeparators(file)))
                << loaded.error.toStdString();
        } else {
            EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
            EXPECT_EQ(loaded.settings.*c.field, c.value);
        }
    }
}

TEST(SettingsFiles, UnreadableOrMalformedFilesAreNamed) {
    QTemporaryDir dir;
    // overlaySettingsFile writes into an existing set of values, so it needs one to start from;
    // the built-in values serve.
    RawSettings raw = builtInSettings();
    const QString missing = dir.filePath("missing.ini");
    // Paths are named as the platform writes them ("\\" on Windows).
    EXPECT_TRUE(overlaySettingsFile(missing, raw).contains(QDir::toNativeSeparators(missing)));

    const QString broken = dir.filePath("broken.ini");
    write(broken, "[server]\napi_key=0123456789abcdef0123456789abcdef\njust words\n");
    const QString error = overlaySettingsFile(broken, raw);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(broken)) && error.contains("line 3"))
        << error.toStdString();
    // The key is this 16-digit run twice, so the check also catches a message that quotes only
    // half of it.
    EXPECT_FALSE(error.contains("0123456789abcdef"));
}

TEST(CommandLineParsing, ReadsTheTwoOptionsAndRejectsOthers) {
    // Covers both ways to give a value: as the next argument and after an equals sign.
    const CommandLine both =
        parseCommandLine({"zelvari", "--data-dir", "/tmp/store/", "--settings=/tmp/s.ini"});
    EXPECT_TRUE(both.error.isEmpty());
    EXPECT_EQ(both.dataDir, "/tmp/store/");
    EXPECT_EQ(both.settingsFile, "/tmp/s.ini");
    // dataDir keeps the path as typed; storeDirectory drops the final slash.
    EXPECT_EQ(storeDirectory(both), "/tmp/store");

    const CommandLine none = parseCommandLine({"zelvari"});
    EXPECT_TRUE(none.error.isEmpty());
    EXPECT_TRUE(none.dataDir.isEmpty());
    EXPECT_FALSE(storeDirectory(none).isEmpty()) << "the platform's data directory";

    EXPECT_TRUE(parseCommandLine({"zelvari", "--help"}).helpRequested);
    // An unknown option, an option without its value, a stray argument and an empty value must
    // each give an error rather than be ignored.
    EXPECT_FALSE(parseCommandLine({"zelvari", "--colour"}).error.isEmpty());
    EXPECT_FALSE(parseCommandLine({"zelvari", "--data-dir"}).error.isEmpty());
    EXPECT_FALSE(parseCommandLine({"zelvari", "stray"}).error.isEmpty());
    EXPECT_FALSE(parseCommandLine({"zelvari", "--settings", ""}).error.isEmpty());
    EXPECT_EQ(parseCommandLine({"zelvari", "--check-settings", "/tmp/z.ini"}).checkSettingsFile,
              "/tmp/z.ini");
    EXPECT_FALSE(parseCommandLine({"zelvari", "--check-settings"}).error.isEmpty());
}
