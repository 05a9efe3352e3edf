/*
 * Builds, reads and compares the tagged values of a box. The factories set a kind and keep numbers
 * and booleans in the value itself, while texts, lists, maps and references go into a constant
 * payload behind a shared pointer. Each typed accessor checks the kind first, throws BoxError on a
 * mismatch, and only then reads the field or casts the payload. Kind and payload type must
 * therefore agree from construction on. Equality follows the same split: kind first, then inline
 * fields, then payload content.
 */
#include "boxstore/value.h"

#include <cmath>
#include <cstring>

#include "boxstore/error.h"
#include "boxstore/key.h"
#include "codec.h"

namespace boxstore {

// The payloads of the kinds that do not fit in the value itself. Each kind has its own payload
// type so that a decoded text costs one small allocation; the shared pointer remembers the real
// type, so the empty base needs no virtual destructor.
struct Value::Payload {};

// Text and BigInt both use Holder<std::string>, so the payload type alone does not tell the kind;
// kind_ has to.
template <typename T>
struct Value::Holder : Value::Payload {
    explicit Holder(T v) : v(std::move(v)) {}
    T v;
};

// References need two parts, the box name and the keys, so they have their own payload type and
// are cast to it directly instead of through payload().
struct Value::RefPayload : Value::Payload {
    std::string box;
    std::vector<Key> keys;
};

// The cast is unchecked: T must be exactly the type the factory stored for this kind, and p_ must
// be set. Callers test kind_ before they come here.
template <typename T>
const T& Value::payload() const {
    return static_cast<const Holder<T>*>(p_.get())->v;
}

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new Kind without a name here. The return after it covers numbers outside the enumeration.
const char* kindName(Kind k) {
    switch (k) {
        case Kind::Null:
            return "null";
        case Kind::Int:
            return "integer";
        case Kind::Double:
            return "floating-point number";
        case Kind::Bool:
            return "boolean";
        case Kind::Text:
            return "text";
        case Kind::Bytes:
            return "byte list";
        case Kind::IntList:
            return "list of integers";
        case Kind::DoubleList:
            return "list of floating-point numbers";
        case Kind::BoolList:
            return "list of booleans";
        case Kind::TextList:
            return "list of texts";
        case Kind::List:
            return "list";
        case Kind::Map:
            return "map";
        case Kind::RefList:
            return "list of references";
        case Kind::DateTime:
            return "date and time";
        case Kind::BigInt:
            return "big integer";
        case Kind::DateTimeZoned:
            return "date and time with zone";
    }
    return "unknown";
}

// Calling asInt() on a text gives "Value is a text, not an integer." Being noreturn, it lets the
// accessors go straight on to the read after their check.
[[noreturn]] void wrongKind(Kind have, const char* want) {
    throw BoxError(std::string("Value is a ") + kindName(have) + ", not " + want + ".");
}

// NaN counts as equal to NaN, unlike with plain ==, so a value holding NaN equals its own copy.
// 0.0 and -0.0 are equal as well.
bool sameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

Value::Value() : kind_(Kind::Null), i_(0) {}

Value::Value(std::string text) : kind_(Kind::Text), i_(0) {
    p_ = std::make_shared<const Holder<std::string>>(std::move(text));
}

Value Value::integer(std::int64_t v) {
    Value r(Kind::Int);
    r.i_ = v;
    return r;
}

Value Value::real(double v) {
    Value r(Kind::Double);
    r.d_ = v;
    return r;
}

Value Value::boolean(bool v) {
    Value r(Kind::Bool);
    r.i_ = 0;
    r.b_ = v;
    return r;
}

Value Value::text(std::string v) { return Value(std::move(v)); }

Value Value::bytes(std::vector<std::uint8_t> v) {
    Value r(Kind::Bytes);
    r.p_ = std::make_shared<const Holder<std::vector<std::uint8_t>>>(std::move(v));
    return r;
}

Value Value::intList(std::vector<std::int64_t> v) {
    Value r(Kind::IntList);
    r.p_ = std::make_shared<const Holder<std::vector<std::int64_t>>>(std::move(v));
    return r;
}

Value Value::doubleList(std::vector<double> v) {
    Value r(Kind::DoubleList);
    r.p_ = std::make_shared<const Holder<std::vector<double>>>(std::move(v));
    return r;
}

Value Value::boolList(std::vector<bool> v) {
    Value r(Kind::BoolList);
    r.p_ = std::make_shared<const Holder<std::vector<bool>>>(std::move(v));
    return r;
}

Value Value::textList(std::vector<std::string> v) {
    Value r(Kind::TextList);
    r.p_ = std::make_shared<const Holder<std::vector<std::string>>>(std::move(v));
    return r;
}

Value Value::list(List v) {
    Value r(Kind::List);
    r.p_ = std::make_shared<const Holder<List>>(std::move(v));
    return r;
}

Value Value::map(Map v) {
    Value r(Kind::Map);
    r.p_ = std::make_shared<const Holder<Map>>(std::move(v));
    return r;
}

Value Value::refList(std::string box, std::vector<Key> keys) {
    Value r(Kind::RefList);
    // Created non-const so that both members can be filled in; once p_ holds it, it is reached
    // only as const.
    auto p = std::make_shared<RefPayload>();
    p->box = std::move(box);
    p->keys = std::move(keys);
    r.p_ = std::move(p);
    return r;
}

Value Value::dateTime(double msSinceEpoch) {
    Value r(Kind::DateTime);
    r.d_ = msSinceEpoch;
    return r;
}

Value Value::dateTimeZoned(double msSinceEpoch, bool isUtc) {
    Value r(Kind::DateTimeZoned);
    r.d_ = msSinceEpoch;
    r.utc_ = isUtc;
    return r;
}

// Accepts one optional sign followed by decimal digits and keeps the text exactly as given.
// Nothing is normalised, so "+7", "07" and "7" are three different values to operator==.
Value Value::bigInt(std::string decimal) {
    // The file holds the decimal text behind a one-byte length.
    std::size_t digits = 0;
    for (std::size_t i = 0; i < decimal.size(); ++i) {
        const char c = decimal[i];
        // A sign is skipped only in first place: "-12" counts two digits, "1-2" throws. A lone "-"
        // passes the loop and fails on the digit count below.
        if (i == 0 && (c == '-' || c == '+')) continue;
        if (c < '0' || c > '9') throw BoxError("Big integer is not a decimal number: " + decimal);
        ++digits;
    }
    if (digits == 0) throw BoxError("Big integer has no digits.");
    // The length includes the sign, so a signed number has at most 254 digits. One more character
    // would not fit the length byte.
    if (decimal.size() > 255) throw BoxError("Big integer has more than 255 characters.");
    Value r(Kind::BigInt);
    r.p_ = std::make_shared<const Holder<std::string>>(std::move(decimal));
    return r;
}

namespace detail {
// Skips the digit and length checks of Value::bigInt, so the caller answers for the text. asText()
// will return it as it came in.
Value ValueAccess::bigIntUnchecked(std::string decimal) {
    Value r(Kind::BigInt);
    r.p_ = std::make_shared<const Value::Holder<std::string>>(std::move(decimal));
    return r;
}
}  // namespace detail

Kind Value::kind() const { return kind_; }

std::int64_t Value::asInt() const {
    if (kind_ != Kind::Int) wrongKind(kind_, "an integer");
    return i_;
}

// Serves the three kinds that keep their number in d_; for the two date kinds it is milliseconds
// since the epoch. An Int is not converted but throws.
double Value::asDouble() const {
    if (kind_ != Kind::Double && kind_ != Kind::DateTime && kind_ != Kind::DateTimeZoned) {
        wrongKind(kind_, "a floating-point number");
    }
    return d_;
}

bool Value::asBool() const {
    if (kind_ != Kind::Bool) wrongKind(kind_, "a boolean");
    return b_;
}

// A BigInt is read here too, as its decimal text. The reference points into the payload and lasts
// only as long as a value still holds that payload.
const std::string& Value::asText() const {
    if (kind_ != Kind::Text && kind_ != Kind::BigInt) wrongKind(kind_, "a text");
    return payload<std::string>();
}

const std::vector<std::uint8_t>& Value::asBytes() const {
    if (kind_ != Kind::Bytes) wrongKind(kind_, "a byte list");
    return payload<std::vector<std::uint8_t>>();
}

const std::vector<std::int64_t>& Value::asIntList() const {
    if (kind_ != Kind::IntList) wrongKind(kind_, "a list of integers");
    return payload<std::vector<std::int64_t>>();
}

const std::vector<double>& Value::asDoubleList() const {
    if (kind_ != Kind::DoubleList) wrongKind(kind_, "a list of floating-point numbers");
    return payload<std::vector<double>>();
}

const std::vector<bool>& Value::asBoolList() const {
    if (kind_ != Kind::BoolList) wrongKind(kind_, "a list of booleans");
    return payload<std::vector<bool>>();
}

const std::vector<std::string>& Value::asTextList() const {
    if (kind_ != Kind::TextList) wrongKind(kind_, "a list of texts");
    return payload<std::vector<std::string>>();
}

const Value::List& Value::asList() const {
    if (kind_ != Kind::List) wrongKind(kind_, "a list");
    return payload<List>();
}

const Value::Map& Value::asMap() const {
    if (kind_ != Kind::Map) wrongKind(kind_, "a map");
    return payload<Map>();
}

const std::string& Value::refBox() const {
    if (kind_ != Kind::RefList) wrongKind(kind_, "a list of references");
    return static_cast<const RefPayload*>(p_.get())->box;
}

const std::vector<Key>& Value::refKeys() const {
    if (kind_ != Kind::RefList) wrongKind(kind_, "a list of references");
    return static_cast<const RefPayload*>(p_.get())->keys;
}

// Only DateTimeZoned carries the flag; a plain DateTime throws rather than answering false.
bool Value::isUtc() const {
    if (kind_ != Kind::DateTimeZoned) wrongKind(kind_, "a date and time with zone");
    return utc_;
}

// Goes through the entries in order and returns the first match, or null when there is none. Keys
// of other kinds are passed over, so a BigInt key "5" is not found by the text "5". The pointer
// leads into this map's payload and must not outlive it. A value that is not a map throws in
// asMap().
const Value* Value::find(std::string_view textKey) const {
    for (const auto& [k, v] : asMap()) {
        if (k.kind_ == Kind::Text && k.payload<std::string>() == textKey) return &v;
    }
    return nullptr;
}

// Kinds are never converted for comparing: integer 1 and floating-point 1.0 differ, and so do a
// DateTime and a DateTimeZoned of the same moment.
bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Kind::Null:
            return true;
        case Kind::Int:
            return a.i_ == b.i_;
        case Kind::Double:
        case Kind::DateTime:
            return sameDouble(a.d_, b.d_);
        case Kind::DateTimeZoned:
            return sameDouble(a.d_, b.d_) && a.utc_ == b.utc_;
        case Kind::Bool:
            return a.b_ == b.b_;
        default:
            break;
    }
    // Values that share one payload are equal without a walk through it. This agrees with the full
    // comparison even for lists with NaN, because sameDouble treats NaN as equal to itself.
    if (a.p_ == b.p_) return true;
    switch (a.kind_) {
        case Kind::Text:
        case Kind::BigInt:
            return a.asText() == b.asText();
        case Kind::Bytes:
            return a.asBytes() == b.asBytes();
        case Kind::IntList:
            return a.asIntList() == b.asIntList();
        // Compared element by element because the vector's own == would call two lists with NaN in
        // the same place different.
        case Kind::DoubleList: {
            const auto& x = a.asDoubleList();
            const auto& y = b.asDoubleList();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!sameDouble(x[i], y[i])) return false;
            }
            return true;
        }
        case Kind::BoolList:
            return a.asBoolList() == b.asBoolList();
        case Kind::TextList:
            return a.asTextList() == b.asTextList();
        case Kind::List:
            return a.asList() == b.asList();
        case Kind::Map:
            return a.asMap() == b.asMap();
        case Kind::RefList:
            return a.refBox() == b.refBox() && a.refKeys() == b.refKeys();
        default:
            return false;
    }
}

}  // namespace boxstore
