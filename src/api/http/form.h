#pragma once
// application/x-www-form-urlencoded bodies, encoded by hand: QUrlQuery would leave a literal "+"
// in a value, which the server then reads as a space.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace http {

using FormFields = std::vector<std::pair<QString, QString>>;

// name=value pairs joined by "&", in the given order. Each name and value is taken as UTF-8;
// A-Z a-z 0-9 "-" "." "_" "~" stay as they are, a space becomes "+", every other byte "%XX"
// with upper-case hexadecimal digits (so "+" is "%2B").
QByteArray encodeForm(const FormFields& fields);

}  // namespace http
