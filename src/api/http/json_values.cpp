#include "http/json_values.h"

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
// Member names repeat in every record: equal names share one value (values are immutable, so
// sharing is safe), which saves an allocation per member. The cache is bounded. Other texts are
// not shared: records are handed on and dropped one by one (ArrayStream), and a cache of their
// texts would outweigh the record being built.
constexpr std::size_t kMaxInternedNames = 4096;
constexpr std::size_t kMaxInternedNameLength = 64;

class ValueBuilder {
public:
    using json = nlohmann::json;

    explicit ValueBuilder(const ArrayStream* stream) : stream_(stream) {}

    bool null() { return add(Value()); }
    bool boolean(bool v) { return add(Value::boolean(v)); }
    bool number_integer(json::number_integer_t v) { return add(Value::integer(v)); }
    bool number_unsigned(json::number_unsigned_t v) {
        if (v <= static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return add(Value::integer(static_cast<std::int64_t>(v)));
        }
        // Beyond 64-bit integers: a floating-point number, nearest to the integer written.
        return add(Value::real(static_cast<double>(v)));
    }
    bool number_float(json::number_float_t v, const json::string_t&) { return add(Value::real(v)); }
    bool string(json::string_t& v) { return add(Value::text(std::move(v))); }
    bool binary(json::binary_t&) { return true; }  // never produced by JSON text

    bool start_object(std::size_t) { return open(true); }
    bool key(json::string_t& name) {
        if (stream_ && stack_.size() == 1 && name == stream_->member) stream_->restart();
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
        bool streamed = false;  // the streamed member's array: elements go to the stream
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
        // The streamed member's array is the value of that member of the top-level object.
        const bool streamed = !isMap && stream_ && stack_.size() == 1 && stack_[0].isMap &&
                              stack_[0].key.asText() == stream_->member;
        stack_.emplace_back();
        stack_.back().isMap = isMap;
        stack_.back().streamed = streamed;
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
        if (f.streamed) {
            stream_->element(v);
            return true;
        }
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

    Value internedName(std::string name) {
        if (name.size() > kMaxInternedNameLength) return Value::text(std::move(name));
        if (auto it = names_.find(name); it != names_.end()) return it->second;
        Value v = Value::text(name);
        if (names_.size() < kMaxInternedNames) names_.emplace(std::move(name), v);
        return v;
    }

    const ArrayStream* stream_;
    std::vector<Frame> stack_;
    std::unordered_map<std::string, Value> names_;
    Value root_;
    QString error_;
};

ParsedJson parse(const QByteArray& utf8, const ArrayStream* stream) {
    ParsedJson out;
    ValueBuilder builder(stream);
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

}  // namespace

ParsedJson parseJsonObject(const QByteArray& utf8) { return parse(utf8, nullptr); }

ParsedJson parseJsonObject(const QByteArray& utf8, const ArrayStream& stream) {
    return parse(utf8, &stream);
}

}  // namespace http
