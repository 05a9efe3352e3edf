#pragma once
// Decoding of application/x-www-form-urlencoded bodies as browsers and the application send them:
// "name=value" pairs joined by "&", "+" for a space, %XX for any byte, text in UTF-8.

#include <QByteArray>
#include <map>
#include <string>

namespace fest {

// Decodes one name or value ("+" becomes a space, then %XX sequences their bytes).
std::string decodeFormComponent(const QByteArray& encoded);

// All fields of a form body; a name given twice keeps its last value.
std::map<std::string, std::string> parseForm(const QByteArray& body);

// The body or query as received with the value of every "api" field replaced by "*", so that
// request logs can show what was sent without the key.
QByteArray maskApiKey(const QByteArray& encoded);

}  // namespace fest
