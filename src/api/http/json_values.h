#pragma once
// Reading a JSON reply straight into box store values, without building a JSON tree first: a
// refill of 100,000 records would otherwise hold the text, a tree and the values at once.
//
// Objects become Value::map with their members in the server's order (a repeated member name
// keeps its first position and the later value), arrays become Value::list, strings
// Value::text, integers Value::integer, numbers written with a fraction or exponent and integers
// beyond 64 bits (below -2^63 or above 2^63 - 1) Value::real, true/false Value::boolean, null the
// null value.

#include <boxstore/value.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

namespace http {

struct ParsedJson {
    boxstore::Value object;  // the top level; a map when error is empty
    QString error;           // not JSON, nested too deeply, or a top level that is not an object
};

ParsedJson parseJsonObject(const QByteArray& utf8);

// The elements of one member of the top-level object, when it is an array, handed over one by
// one as the parser completes them instead of being kept: a reply's records need never be held
// as values all at once.
struct ArrayStream {
    std::string member;             // the top-level member whose array is streamed
    std::function<void()> restart;  // the member begins: again when it is named twice (the later
                                    // value wins), whatever its value turns out to be
    std::function<void(const boxstore::Value&)> element;  // one element, in array order
};

// parseJsonObject, except that the elements of the streamed member's array go to `stream` and
// the member reads as an empty array (any other value of it as usual). A top level that is not an
// object streams nothing. An exception from a callback ends the parse and reaches the caller.
ParsedJson parseJsonObject(const QByteArray& utf8, const ArrayStream& stream);

}  // namespace http
