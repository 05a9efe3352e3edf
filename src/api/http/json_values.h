#pragma once
// Reading a JSON reply straight into box store values, without building a JSON tree first: a
// refill of 100,000 records would otherwise hold the text, a tree and the values at once.
//
// Objects become Value::map with their members in the server's order (a repeated member name
// keeps its first position and the later value), arrays become Value::list, strings
// Value::text, integers Value::integer (an unsigned integer above 2^63 - 1 becomes
// Value::bigInt), numbers written with a fraction or exponent Value::real, true/false
// Value::boolean, null the null value.

#include <boxstore/value.h>

#include <QByteArray>
#include <QString>

namespace http {

struct ParsedJson {
    boxstore::Value object;  // the top level; a map when error is empty
    QString error;           // not JSON, nested too deeply, or a top level that is not an object
};

ParsedJson parseJsonObject(const QByteArray& utf8);

}  // namespace http
