#pragma once
// A value as the box store keeps it: one of the kinds a box file can hold. Values are immutable
// after construction; copies share their payload, so handing values out of a box is cheap.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boxstore {

class Key;
namespace detail {
struct ValueAccess;
}

// The kind of a value. The numbers are the type tags of the box file.
enum class Kind : std::uint8_t {
    Null = 0,
    Int = 1,
    Double = 2,
    Bool = 3,
    Text = 4,
    Bytes = 5,
    IntList = 6,
    DoubleList = 7,
    BoolList = 8,
    TextList = 9,
    List = 10,
    Map = 11,
    RefList = 12,
    DateTime = 16,
    BigInt = 17,
    DateTimeZoned = 18,
};

class Value {
public:
    using List = std::vector<Value>;
    // Maps keep their entries in insertion order; keys are values of any kind.
    using Map = std::vector<std::pair<Value, Value>>;

    Value();  // null
    Value(std::nullptr_t) : Value() {}
    Value(std::string text);
    Value(std::string_view text) : Value(std::string(text)) {}
    Value(const char* text) : Value(std::string(text)) {}

    static Value integer(std::int64_t v);
    static Value real(double v);
    static Value boolean(bool v);
    static Value text(std::string v);
    static Value bytes(std::vector<std::uint8_t> v);
    static Value intList(std::vector<std::int64_t> v);
    static Value doubleList(std::vector<double> v);
    static Value boolList(std::vector<bool> v);
    static Value textList(std::vector<std::string> v);
    static Value list(List v);
    static Value map(Map v);
    // References to entries of another box: the box's name and the referenced keys.
    static Value refList(std::string box, std::vector<Key> keys);
    // Milliseconds since 1970-01-01; zoned values remember whether they are in UTC.
    static Value dateTime(double msSinceEpoch);
    static Value dateTimeZoned(double msSinceEpoch, bool isUtc);
    // A big integer as its decimal text (sign allowed).
    static Value bigInt(std::string decimal);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isText() const { return kind() == Kind::Text; }
    bool isMap() const { return kind() == Kind::Map; }

    // Accessors; each throws BoxError when the value is of another kind.
    std::int64_t asInt() const;
    double asDouble() const;  // Double, DateTime and DateTimeZoned
    bool asBool() const;
    const std::string& asText() const;  // Text and BigInt
    const std::vector<std::uint8_t>& asBytes() const;
    const std::vector<std::int64_t>& asIntList() const;
    const std::vector<double>& asDoubleList() const;
    const std::vector<bool>& asBoolList() const;
    const std::vector<std::string>& asTextList() const;
    const List& asList() const;
    const Map& asMap() const;
    const std::string& refBox() const;
    const std::vector<Key>& refKeys() const;
    bool isUtc() const;  // DateTimeZoned

    // For a map: the value under the text key, or nullptr when the map has no such key.
    const Value* find(std::string_view textKey) const;

    // Deep comparison: same kind and same content. Numbers compare by value, except that NaN
    // equals NaN so that a value read back from a file equals the one that was written.
    friend bool operator==(const Value& a, const Value& b);

private:
    struct Payload;
    template <typename T>
    struct Holder;
    struct RefPayload;
    template <typename T>
    const T& payload() const;
    friend struct detail::ValueAccess;
    explicit Value(Kind kind) : kind_(kind), i_(0) {}

    Kind kind_;
    bool utc_ = false;  // DateTimeZoned only
    union {
        std::int64_t i_;
        double d_;
        bool b_;
    };
    std::shared_ptr<const Payload> p_;
};

}  // namespace boxstore
