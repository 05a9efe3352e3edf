/*
 * Forwards failure texts to the console and the message bars, keeping no state.
 */
#include "http/report.h"

#include <QColor>

#include "functions/message_bus.h"
#include "models/console.h"

namespace http {

QString redact(const QString& text) { return redactSecret(text); }

void printLine(const QString& text) { consoleLine(text); }

// Redacts first, so showMessage is never handed the raw text.
void showFailure(const QString& text) { showMessage(redact(text), QColor(0xC6, 0x28, 0x28)); }

}  // namespace http
