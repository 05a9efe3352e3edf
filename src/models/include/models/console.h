#pragma once
// The one door to the console. Every line the application, and its command-line tools, write on
// standard output or standard error goes through consoleLine(), because a line may carry text a
// server or a box file chose (an id, an error page, a file name):
// - the API key, once registered with setConsoleSecret(), is replaced by "***" wherever it
//   appears, in any letter case;
// - control characters (C0 including NUL, line breaks and tabs, DEL, C1) are shown as "\xHH"
//   and the bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) as
//   "\uHHHH", so that no line can move the cursor, retitle or clear the terminal, reorder what
//   follows it or break in two, and a NUL never cuts it short.
// One call writes one line (a line break added) and flushes the stream at once.

#include <QString>
#include <cstdio>

// The secret every later line (and consoleSafe()) hides; empty hides nothing. Start-up registers
// the API key as soon as the settings are in force.
void setConsoleSecret(const QString& secret);

// The text with the secret replaced by "***".
QString redactSecret(const QString& text);

// The text as consoleLine() writes it: redacted, then every control character escaped.
QString consoleSafe(const QString& text);

// Writes consoleSafe(text) and a line break to `stream` (standard output unless told) as UTF-8,
// and flushes it.
void consoleLine(const QString& text, std::FILE* stream = stdout);
