#include "models/console.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <string>

namespace {

// What a console line becomes: the secret hidden in any letter case, every control character and
// bidi control shown as an escape, everything else (other scripts, backslashes) as it was.
TEST(ConsoleTest, LinesHideTheSecretAndShowControlsAsEscapes) {
    setConsoleSecret(QStringLiteral("0123456789abcdef0123456789abcdef"));
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("key 0123456789ABCDEF0123456789abcdef!"), QStringLiteral("key ***!")},
        {QStringLiteral("\x1b]0;owned\x07\x1b[2J"), QStringLiteral("\\x1B]0;owned\\x07\\x1B[2J")},
        {QStringLiteral("two\nlines\r\tand tab"), QStringLiteral("two\\x0Alines\\x0D\\x09and tab")},
        {QString::fromUtf8("a\0b", 3), QStringLiteral("a\\x00b")},
        {QStringLiteral("del\x7F c1\u0085\u009B"), QStringLiteral("del\\x7F c1\\x85\\x9B")},
        {QStringLiteral("\u202Eevil\u202C \u2066x\u2069 \u200F\u061C"),
         QStringLiteral("\\u202Eevil\\u202C \\u2066x\\u2069 \\u200F\\u061C")},
        {QStringLiteral("\u0645\u062D\u0645\u062F \u0D2E back\\slash"),
         QStringLiteral("\u0645\u062D\u0645\u062F \u0D2E back\\slash")},
        // The secret split by a control character is not the secret; once escaped it is shown.
        {QStringLiteral("0123456789abcdef\x1b"
                        "0123456789abcdef"),
         QStringLiteral("0123456789abcdef\\x1B0123456789abcdef")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(consoleSafe(c.in), c.out);
    }
    setConsoleSecret({});
    EXPECT_EQ(consoleSafe(QStringLiteral("0123456789abcdef0123456789abcdef")),
              QStringLiteral("0123456789abcdef0123456789abcdef"));
}

TEST(ConsoleTest, ALineIsWrittenWholeWithOneLineBreak) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    consoleLine(QString::fromUtf8("na\0me\n", 6) + QChar(0x202E), file);
    std::rewind(file);
    char buffer[64] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, n), "na\\x00me\\x0A\\u202E\n");
}

}  // namespace
