#include "api/http/json_values.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace http {

namespace {

using boxstore::Value;

// Deeper nesting than any reply of the fest server uses; refusing it keeps the values' own
// destruction (which recurses) bounded.
constexpr std::size_t kMaxDepth = 256;
// A map with more members than this gets a name index so that repeated names stay cheap to find.
constexpr std::size_t kLinearLookup = 16;
// Member names repeat in every record, and so do short texts such as a rank, a grade, a team's or
// a program's id. Equal texts share one value (values are immutable, so sharing is safe), which
// saves an allocation per member in the box's memory. Both caches are bounded.
constexpr std::size_t kMaxInternedNames = 4096;
constexpr std::size_t kMaxInternedNameLength = 64;
constexpr std::size_t kMaxInternedTexts = 65536;
constexpr std::size_t kMaxInternedTextLength = 16;

class ValueBuilder {
public:
    using json = nlohmann::json;

    bool null() { return add(Value()); }
    bool boolean(bool v) { return add(Value::boolean(v)); }
    bool number_integer(json::number_integer_t v) { return add(Value::integer(v)); }
    bool number_unsigned(json::number_unsigned_t v) {
        if (v <= static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return add(Value::integer(static_cast<std::int64_t>(v)));
        }
        return add(Value::bigInt(std::to_string(v)));
    }
    bool number_float(json::number_float_t v, const json::string_t&) { return add(Value::real(v)); }
    bool string(json::string_t& v) { return add(internedText(std::move(v))); }
    bool binary(json::binary_t&) { return true; }  // never produced by JSON text

    bool start_object(std::size_t) { return open(true); }
    bool key(json::string_t& name) {
        stack_.back().key = internedName(std::move(name));
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        std::string what = e.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        if (const auto pos = what.find("] ");
            what.starts_with("[json.exception") && pos != std::string::npos) {
            what.erase(0, pos + 2);
        }
        error_ = QStringLiteral("The response is not JSON: ") + QString::fromStdString(what);
        return false;
    }

    Value& root() { return root_; }
    const QString& error() const { return error_; }

private:
    struct Frame {
        bool isMap = false;
        Value::Map map;
        Value::List list;
        Value key;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    bool open(bool isMap) {
        if (stack_.size() >= kMaxDepth) {
            error_ = QStringLiteral("The response is nested too deeply");
            return false;
        }
        stack_.emplace_back();
        stack_.back().isMap = isMap;
        return true;
    }

    bool close() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        return add(frame.isMap ? Value::map(std::move(frame.map))
                               : Value::list(std::move(frame.list)));
    }

    bool add(Value v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Frame& f = stack_.back();
        if (!f.isMap) {
            f.list.push_back(std::move(v));
            return true;
        }
        const std::string& name = f.key.asText();
        if (f.map.size() < kLinearLookup && !f.index) {
            for (auto& [k, existing] : f.map) {
                if (k.asText() == name) {
                    existing = std::move(v);
                    return true;
                }
            }
        } else {
            if (!f.index) {
                f.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
                for (std::size_t i = 0; i < f.map.size(); ++i) {
                    f.index->emplace(f.map[i].first.asText(), i);
                }
            }
            if (auto it = f.index->find(name); it != f.index->end()) {
                f.map[it->second].second = std::move(v);
                return true;
            }
            f.index->emplace(name, f.map.size());
        }
        f.map.emplace_back(f.key, std::move(v));
        return true;
    }

    static Value interned(std::unordered_map<std::string, Value>& cache, std::size_t maxEntries,
                          std::size_t maxLength, std::string text) {
        if (text.size() > maxLength) return Value::text(std::move(text));
        if (auto it = cache.find(text); it != cache.end()) return it->second;
        Value v = Value::text(text);
        if (cache.size() < maxEntries) cache.emplace(std::move(text), v);
        return v;
    }
    Value internedName(std::string name) {
        return interned(names_, kMaxInternedNames, kMaxInternedNameLength, std::move(name));
    }
    Value internedText(std::string text) {
        return interned(texts_, kMaxInternedTexts, kMaxInternedTextLength, std::move(text));
    }

    std::vector<Frame> stack_;
    std::unordered_map<std::string, Value> names_;
    std::unordered_map<std::string, Value> texts_;
    Value root_;
    QString error_;
};

}  // namespace

ParsedJson parseJsonObject(const QByteArray& utf8) {
    ParsedJson out;
    ValueBuilder builder;
    const char* begin = utf8.constData();
    const bool ok = nlohmann::json::sax_parse(begin, begin + utf8.size(), &builder);
    if (!ok) {
        out.error = builder.error().isEmpty() ? QStringLiteral("The response is not JSON")
                                              : builder.error();
        return out;
    }
    if (!builder.root().isMap()) {
        out.error = QStringLiteral("The response is not a JSON object");
        return out;
    }
    out.object = std::move(builder.root());
    return out;
}

}  // namespace http
