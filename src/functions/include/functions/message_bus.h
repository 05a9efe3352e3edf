#pragma once
// Message bars requested from below the widget layer (server operations report their failures
// this way). The navigation service registers the handler that shows them; until one is
// registered, requests are dropped. Tests register their own handler to see what was shown.

#include <QColor>
#include <QString>
#include <functional>

using MessageHandler = std::function<void(const QString& text, const QColor& color)>;

void setMessageHandler(MessageHandler handler);
void showMessage(const QString& text, const QColor& color = QColor(0x38, 0x8E, 0x3C));
