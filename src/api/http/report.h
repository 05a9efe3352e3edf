#pragma once
// Failure reports of the server exchange: one line on standard output per failure (through
// consoleLine, models/console.h), and the message bars of the downloads. Every text passes
// through redact() first, so the API key never reaches the console or the screen even when a
// server echoes it back (an error page that quotes the requested URL, for instance).

#include <QString>

namespace http {

// The text with every occurrence of the configured API key replaced by "***".
QString redact(const QString& text);

// consoleLine(text): redacted, control characters escaped, one line, flushed.
void printLine(const QString& text);

// Shows a red (#C62828) message bar with the redacted text.
void showFailure(const QString& text);
}  // namespace http
