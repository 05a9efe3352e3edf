#include "http/report.h"

#include <QColor>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "functions/message_bus.h"
#include "functions/settings.h"

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

namespace http {

QString redact(const QString& text) {
    const QString& key = appSettings().apiKey;
    if (key.isEmpty()) return text;
    QString out = text;
    out.replace(key, QStringLiteral("***"), Qt::CaseInsensitive);
    return out;
}

void printLine(const QString& text) {
    const QByteArray line = redact(text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void showFailure(const QString& text) { showMessage(redact(text), QColor(0xC6, 0x28, 0x28)); }

QString stackTrace(const char* operation) {
#if defined(__GLIBC__)
    void* frames[64];
    const int n = backtrace(frames, 64);
    if (char** symbols = backtrace_symbols(frames, n)) {
        QStringList lines;
        // Frame 0 is this function; the trace starts at its caller.
        for (int i = 1; i < n; ++i) lines << QString::fromLocal8Bit(symbols[i]);
        std::free(symbols);
        if (!lines.isEmpty()) return lines.join(QLatin1Char('\n'));
    }
#endif
    return QString::fromLatin1(operation);
}

}  // namespace http
