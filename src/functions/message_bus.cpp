/*
 * Keeps one process-wide handler in a function-local static, created on first use and replaced by
 * each registration.
 */
#include "functions/message_bus.h"

namespace {
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
}  // namespace

void setMessageHandler(MessageHandler h) { handler() = std::move(h); }

void showMessage(const QString& text, const QColor& color) {
    if (handler()) handler()(text, color);
}
