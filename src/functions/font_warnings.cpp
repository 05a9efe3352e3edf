/*
 * Filters one kind of Qt warning out of the message stream and passes the rest on.
 */
#include "functions/font_warnings.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "models/console.h"

namespace {
QtMessageHandler previousHandler = nullptr;

void fontFallbackFilter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.contains(QLatin1String("OpenType support missing for")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
    else
        consoleLine(qFormatLogMessage(type, context, text), stderr);
}
}  // namespace

void silenceFontFallbackWarnings() {
    QtMessageHandler previous = qInstallMessageHandler(fontFallbackFilter);
    // On a repeated call the previous handler is the filter itself; keeping it would make the
    // filter call itself endlessly.
    if (previous != fontFallbackFilter) previousHandler = previous;
}
