/*
 * Turns arbitrary text into one terminal line: consoleLine() takes it through consoleSafe(), which
 * first calls redactSecret(). The secret is one process-wide string, so setConsoleSecret() has to
 * run before the first line that might carry it.
 */
#include "models/console.h"

namespace {

QString& secret() {
    static QString s;
    return s;
}

bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// "1B", "202E": upper-case hexadecimal digits, at least `width` of them.
QString hex(char32_t c, int width) {
    return QString::number(uint(c), 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

}  // namespace

void setConsoleSecret(const QString& s) { secret() = s; }

QString redactSecret(const QString& text) {
    const QString& key = secret();
    if (key.isEmpty()) return text;
    QString out = text;
    out.replace(key, QStringLiteral("***"), Qt::CaseInsensitive);
    return out;
}

QString consoleSafe(const QString& text) {
    // Redaction has to come first: escaping would rewrite a control character inside the secret,
    // and the secret would no longer match.
    const QString redacted = redactSecret(text);
    QString out;
    out.reserve(redacted.size());
    for (const QChar ch : redacted) {
        // One UTF-16 unit at a time: a tab (0x09) becomes \x09, while surrogate halves match
        // neither range and pass through.
        const char32_t c = ch.unicode();
        if (isControl(c))
            out += QLatin1String("\\x") + hex(c, 2);
        else if (isBidiControl(c))
            out += QLatin1String("\\u") + hex(c, 4);
        else
            out += ch;
    }
    return out;
}

void consoleLine(const QString& text, std::FILE* stream) {
    const QByteArray line = consoleSafe(text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stream);
    std::fflush(stream);
}
