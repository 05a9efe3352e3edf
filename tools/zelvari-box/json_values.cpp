/*
 * Converts box values to ordered JSON for printing, and plain JSON to box values for storing. The
 * outgoing direction switches on a value's kind and recurses through lists and maps, with helpers
 * deciding when a number or a map needs a tagged object. The incoming direction recurses the same
 * way but reads no tags, so the two are not inverses: a printed date comes back as a map with the
 * text key "$date".
 */
#include "json_values.h"

#include <cmath>
#include <limits>
#include <set>

namespace zelvaribox {

using boxstore::Kind;
using boxstore::Value;

namespace {

// JSON has no notation for NaN or the infinities, and the library would print them as null, so
// they become a tagged text: minus infinity gives {"$double":"-Infinity"}.
Json number(double d) {
    if (std::isfinite(d)) return Json(d);
    return Json{{"$double", std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity")}};
}

// A key such as "$date" would read as a tag, and a repeated key would overwrite the earlier entry
// in an object, so either one makes toJson fall back to "$map". An empty map and an empty text key
// both pass.
bool plainObjectKeys(const Value::Map& map) {
    std::set<std::string> seen;
    for (const auto& [k, v] : map) {
        if (k.kind() != Kind::Text) return false;
        const std::string& t = k.asText();
        if (!t.empty() && t[0] == '$') return false;
        if (!seen.insert(t).second) return false;
    }
    return true;
}

}  // namespace

Json toJson(const boxstore::Key& key) {
    if (key.isInt()) return Json(key.asInt());
    return Json(key.asText());
}

Json toJson(const Value& v) {
    switch (v.kind()) {
        case Kind::Null:
            return Json(nullptr);
        case Kind::Int:
            return Json(v.asInt());
        case Kind::Double:
            return number(v.asDouble());
        case Kind::Bool:
            return Json(v.asBool());
        case Kind::Text:
            return Json(v.asText());
        case Kind::Bytes: {
            Json a = Json::array();
            for (auto b : v.asBytes()) a.push_back(b);
            return a;
        }
        case Kind::IntList: {
            Json a = Json::array();
            for (auto i : v.asIntList()) a.push_back(i);
            return a;
        }
        case Kind::DoubleList: {
            Json a = Json::array();
            for (auto d : v.asDoubleList()) a.push_back(number(d));
            return a;
        }
        case Kind::BoolList: {
            Json a = Json::array();
            for (bool b : v.asBoolList()) a.push_back(b);
            return a;
        }
        case Kind::TextList: {
            Json a = Json::array();
            for (const auto& s : v.asTextList()) a.push_back(s);
            return a;
        }
        case Kind::List: {
            Json a = Json::array();
            for (const auto& e : v.asList()) a.push_back(toJson(e));
            return a;
        }
        case Kind::Map: {
            const auto& map = v.asMap();
            if (plainObjectKeys(map)) {
                Json o = Json::object();
                for (const auto& [k, e] : map) o[k.asText()] = toJson(e);
                return o;
            }
            Json pairs = Json::array();
            // Json::array forces a pair to stay an array, where a bare brace list may be taken for
            // an object member. A map from 1 to "a" gives {"$map":[[1,"a"]]}.
            for (const auto& [k, e] : map) pairs.push_back(Json::array({toJson(k), toJson(e)}));
            return Json{{"$map", pairs}};
        }
        case Kind::RefList: {
            Json keys = Json::array();
            for (const auto& k : v.refKeys()) keys.push_back(toJson(k));
            return Json{{"$refs", Json{{"box", v.refBox()}, {"keys", keys}}}};
        }
        case Kind::DateTime:
            return Json{{"$date", number(v.asDouble())}};
        case Kind::DateTimeZoned:
            return Json{{"$date", number(v.asDouble())}, {"$utc", v.isUtc()}};
        case Kind::BigInt:
            return Json{{"$bigint", v.asText()}};
    }
    return Json(nullptr);
}

Value fromJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return Value();
        case Json::value_t::boolean:
            return Value::boolean(j.get<bool>());
        case Json::value_t::number_integer:
            return Value::integer(j.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            const auto u = j.get<std::uint64_t>();
            // The parser reports non-negative integers as unsigned, so ordinary numbers like 5
            // come through here. 9223372036854775807 still fits an integer; 9223372036854775808
            // becomes floating-point.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return Value::integer(static_cast<std::int64_t>(u));
            }
            return Value::real(static_cast<double>(u));  // beyond 64-bit integers
        }
        case Json::value_t::number_float:
            return Value::real(j.get<double>());
        case Json::value_t::string:
            return Value(j.get<std::string>());
        case Json::value_t::array: {
            Value::List list;
            list.reserve(j.size());
            for (const auto& e : j) list.push_back(fromJson(e));
            return Value::list(std::move(list));
        }
        case Json::value_t::object: {
            Value::Map map;
            map.reserve(j.size());
            // JSON member names are texts, so integer keys cannot be produced here, and names
            // beginning with "$" get no special treatment.
            for (const auto& [k, e] : j.items()) map.emplace_back(Value(k), fromJson(e));
            return Value::map(std::move(map));
        }
        default:
            return Value();
    }
}

}  // namespace zelvaribox
