/*
 * Sends failure texts to the console and the message bar, masking the API key in both.
 */
#include "http/report.h"

#include <QColor>
#include <cstdio>

#include "functions/message_bus.h"
#include "functions/settings.h"

namespace http {

QString redact(const QString& text) {
    const QString& key = appSettings().apiKey;
    // Replacing an empty string would match at each position and scatter "***" through the text.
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

}  // namespace http
