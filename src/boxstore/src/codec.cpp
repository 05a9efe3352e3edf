/*
 * Turns keys and values into the bytes of box frames and back. Writing goes through appendFrame,
 * which wraps an encoded key and value between a length and a checksum. Reading starts from a
 * frame's value bytes and takes one of three paths: validateValue walks them without building
 * anything, decodeValue builds a Value, and readTextFields picks named texts out of a map as
 * views. The paths share one tag byte per value and little-endian counts, so a change to one
 * layout has to be made in the encoder, the skipper and the reader together. Each read is checked
 * against the bytes left, and BoxError reports the failure.
 */
#include "codec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "boxstore/error.h"
#include "utf8.h"

namespace boxstore::detail {

// Integer keys pass at once, since their fixed four bytes fit whatever the number is. Text keys
// are measured in bytes, not characters: 128 two-byte letters make 256 bytes and are refused.
void checkKey(const Key& key) {
    if (key.isInt()) return;
    const std::string& t = key.asText();
    if (t.size() > kMaxTextKeyBytes) {
        throw BoxError("Text key of " + std::to_string(t.size()) +
                       " bytes is too long: keys hold at most 255 UTF-8 bytes.");
    }
    if (!isValidUtf8(t)) throw BoxError("Text key is not valid UTF-8.");
}

namespace {

// Relies on checkKey having passed: the length of a text goes into one byte. The integer 7 takes 5
// bytes (type, then four), the text "ab" takes 4 (type, length 2, two letters).
void appendKey(Bytes& out, const Key& key) {
    if (key.isInt()) {
        out.push(kIntKey);
        out.putU32(key.asInt());
    } else {
        const std::string& t = key.asText();
        out.push(kTextKey);
        out.push(static_cast<std::uint8_t>(t.size()));
        out.append(t.data(), t.size());
    }
}

// Counts and lengths occupy four bytes in the file, so a larger size has to be refused before the
// cast would silently drop its upper bits.
std::uint32_t checkedCount(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) {
        throw BoxError("Value too large for a box file.");
    }
    return static_cast<std::uint32_t>(n);
}

void appendText(Bytes& out, const std::string& s) {
    out.putU32(checkedCount(s.size()));
    out.append(s.data(), s.size());
}

// Writes the tag, then the payload; containers recurse, so each nested value carries its own tag.
// The number of the Kind is the tag stored on disk, while the readers switch on plain numbers, so
// renumbering Kind would make existing data unreadable or misread.
void encodeValue(Bytes& out, const Value& v) {
    const Kind kind = v.kind();
    out.push(static_cast<std::uint8_t>(kind));
    switch (kind) {
        case Kind::Null:
            break;
        case Kind::Int:
            // Integers are stored as doubles, exact up to 2^53 in magnitude. Beyond that the
            // nearest double is kept: 9007199254740993 is read back as 9007199254740992.
            out.putDouble(static_cast<double>(v.asInt()));
            break;
        case Kind::Double:
        case Kind::DateTime:
            out.putDouble(v.asDouble());
            break;
        case Kind::Bool:
            out.push(v.asBool() ? 1 : 0);
            break;
        case Kind::Text:
            appendText(out, v.asText());
            break;
        case Kind::Bytes: {
            const auto& b = v.asBytes();
            out.putU32(checkedCount(b.size()));
            out.append(b.data(), b.size());
            break;
        }
        case Kind::IntList: {
            const auto& l = v.asIntList();
            out.putU32(checkedCount(l.size()));
            for (auto i : l) out.putDouble(static_cast<double>(i));
            break;
        }
        case Kind::DoubleList: {
            const auto& l = v.asDoubleList();
            out.putU32(checkedCount(l.size()));
            for (auto d : l) out.putDouble(d);
            break;
        }
        case Kind::BoolList: {
            const auto& l = v.asBoolList();
            out.putU32(checkedCount(l.size()));
            for (bool b : l) out.push(b ? 1 : 0);
            break;
        }
        case Kind::TextList: {
            const auto& l = v.asTextList();
            out.putU32(checkedCount(l.size()));
            // The elements of a text list carry a length but no tag, unlike those of a general
            // list. This is why the readers expect at least 4 bytes per element here and 1 byte
            // there.
            for (const auto& s : l) appendText(out, s);
            break;
        }
        case Kind::List: {
            const auto& l = v.asList();
            out.putU32(checkedCount(l.size()));
            for (const auto& e : l) encodeValue(out, e);
            break;
        }
        case Kind::Map: {
            const auto& m = v.asMap();
            out.putU32(checkedCount(m.size()));
            for (const auto& [k, e] : m) {
                encodeValue(out, k);
                encodeValue(out, e);
            }
            break;
        }
        case Kind::RefList: {
            appendText(out, v.refBox());
            const auto& keys = v.refKeys();
            out.putU32(checkedCount(keys.size()));
            for (const auto& k : keys) {
                // These keys sit inside a value, so they are checked here, before their length is
                // cut to one byte. A text of 300 bytes would otherwise be stored with length 44,
                // and everything after it would be read from the wrong place.
                checkKey(k);
                appendKey(out, k);
            }
            break;
        }
        case Kind::BigInt: {
            const std::string& s = v.asText();  // at most 255 characters, see Value::bigInt
            out.push(static_cast<std::uint8_t>(s.size()));
            out.append(s.data(), s.size());
            break;
        }
        case Kind::DateTimeZoned:
            out.putDouble(v.asDouble());
            out.push(v.isUtc() ? 1 : 0);
            break;
    }
}

// Bounds-checked cursor over one frame's value bytes.
struct Reader {
    // Invariant: pos never exceeds n. The checks subtract (n - pos) and would wrap around to a
    // huge number if it did.
    const std::uint8_t* p;
    std::size_t n;
    std::size_t pos = 0;

    void need(std::size_t k) const {
        // Compares with the bytes left instead of adding k to pos, so a huge k cannot overflow the
        // sum and pass.
        if (n - pos < k) throw BoxError(kNotEnoughBytes);
    }
    std::uint8_t u8() {
        need(1);
        return p[pos++];
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = readU32(p + pos);
        pos += 4;
        return v;
    }
    double f64() {
        need(8);
        double d = readDouble(p + pos);
        pos += 8;
        return d;
    }
    // A count of elements of the given size, checked against the bytes left.
    std::uint32_t count(std::size_t elementSize) {
        std::uint32_t c = u32();
        // elementSize is the least an element can take, which bounds the count before a caller
        // reserves memory for it. With 80 bytes left and 8 per element, a count of 11 is refused
        // at once; for elements of varying size each one is still checked as it is read.
        if (elementSize != 0 && (n - pos) / elementSize < c) throw BoxError(kNotEnoughBytes);
        return c;
    }
    void skip(std::size_t k) {
        need(k);
        pos += k;
    }
};

// Reached for tags 13 to 15 and those above 18, which have no case in either switch.
[[noreturn]] void unknownTag(std::uint8_t tag) {
    throw BoxError("Cannot read, unknown typeId: " + std::to_string(tag) +
                   ". Did you forget to register an adapter?");
}

[[noreturn]] void tooDeep() { throw BoxError("Value nested too deeply to be read."); }

// Skips a text (tag 4) in place, the common case inside records; false for any other tag.
inline bool skipIfText(Reader& r) {
    const std::size_t left = r.n - r.pos;
    // Five bytes are the tag and the length. With fewer left it answers false rather than
    // throwing, and skipValue then meets the same bytes and reports what is wrong.
    if (left >= 5 && r.p[r.pos] == 4) {
        const std::uint32_t len = readU32(r.p + r.pos + 1);
        if (len > left - 5) throw BoxError(kNotEnoughBytes);
        r.pos += 5 + std::size_t{len};
        return true;
    }
    return false;
}

// Moves past one value, following the same layout as readValue but allocating nothing. depth
// starts at 0 and grows by one per container, so nested data cannot exhaust the stack.
void skipValue(Reader& r, int depth) {
    if (depth > kMaxNesting) tooDeep();
    const std::uint8_t tag = r.u8();
    switch (tag) {
        case 0:
            return;
        case 1:
        case 2:
        case 16:
            r.skip(8);
            return;
        case 3:
            r.skip(1);
            return;
        case 4:
        case 5:
        case 8:
            // count runs first, as the argument, and moves past the four length bytes; skip then
            // passes the payload.
            r.skip(r.count(1));
            return;
        case 6:
        case 7:
            // The product is taken in size_t, and count has already proved that this many 8-byte
            // elements are there.
            r.skip(static_cast<std::size_t>(r.count(8)) * 8);
            return;
        case 9: {
            std::uint32_t c = r.count(4);
            for (std::uint32_t i = 0; i < c; ++i) r.skip(r.count(1));
            return;
        }
        case 10: {
            std::uint32_t c = r.count(1);
            for (std::uint32_t i = 0; i < c; ++i) {
                if (!skipIfText(r)) skipValue(r, depth + 1);
            }
            return;
        }
        case 11: {
            std::uint32_t c = r.count(2);
            for (std::uint32_t i = 0; i < c; ++i) {
                if (!skipIfText(r)) skipValue(r, depth + 1);
                if (!skipIfText(r)) skipValue(r, depth + 1);
            }
            return;
        }
        case 12: {
            r.skip(r.count(1));
            std::uint32_t c = r.count(2);  // a key takes 2 bytes at least
            for (std::uint32_t i = 0; i < c; ++i) {
                std::size_t used = 0;
                // The key is parsed rather than jumped over, so a bad key type or invalid UTF-8 is
                // reported here too.
                readKey(r.p + r.pos, r.n - r.pos, &used);
                r.pos += used;
            }
            return;
        }
        case 17:
            r.skip(r.u8());
            return;
        case 18:
            // An 8-byte double followed by the one-byte UTC flag.
            r.skip(9);
            return;
        default:
            unknownTag(tag);
    }
}

std::string takeText(Reader& r, std::size_t len) {
    // Needed for callers whose length comes from a single byte and has not been through count, as
    // with tag 17.
    r.need(len);
    std::string s(reinterpret_cast<const char*>(r.p + r.pos), len);
    r.pos += len;
    return s;
}

// Builds the value at the cursor, copying texts and bytes, so the result does not depend on the
// buffer. Unlike keys, texts inside values are not checked for UTF-8.
Value readValue(Reader& r, int depth) {
    if (depth > kMaxNesting) tooDeep();
    const std::uint8_t tag = r.u8();
    switch (tag) {
        case 0:
            return Value();
        case 1:
            return Value::integer(truncateToInt(r.f64()));
        case 2:
            return Value::real(r.f64());
        case 3:
            return Value::boolean(r.u8() != 0);
        case 4: {
            std::uint32_t len = r.count(1);
            return Value(takeText(r, len));
        }
        case 5: {
            std::uint32_t c = r.count(1);
            // The range is built from raw pointers; only the count above keeps its end inside the
            // buffer.
            std::vector<std::uint8_t> b(r.p + r.pos, r.p + r.pos + c);
            r.pos += c;
            return Value::bytes(std::move(b));
        }
        case 6: {
            std::uint32_t c = r.count(8);
            std::vector<std::int64_t> l(c);
            for (auto& e : l) e = truncateToInt(r.f64());
            return Value::intList(std::move(l));
        }
        case 7: {
            std::uint32_t c = r.count(8);
            std::vector<double> l(c);
            for (auto& e : l) e = r.f64();
            return Value::doubleList(std::move(l));
        }
        case 8: {
            std::uint32_t c = r.count(1);
            std::vector<bool> l(c);
            for (std::uint32_t i = 0; i < c; ++i) l[i] = r.u8() != 0;
            return Value::boolList(std::move(l));
        }
        case 9: {
            std::uint32_t c = r.count(4);
            std::vector<std::string> l;
            l.reserve(c);
            for (std::uint32_t i = 0; i < c; ++i) {
                std::uint32_t len = r.count(1);
                l.push_back(takeText(r, len));
            }
            return Value::textList(std::move(l));
        }
        case 10: {
            std::uint32_t c = r.count(1);
            Value::List l;
            l.reserve(c);
            for (std::uint32_t i = 0; i < c; ++i) l.push_back(readValue(r, depth + 1));
            return Value::list(std::move(l));
        }
        case 11: {
            std::uint32_t c = r.count(2);
            Value::Map m;
            m.reserve(c);
            for (std::uint32_t i = 0; i < c; ++i) {
                // Key and value are read in separate statements because the order in which
                // function arguments are evaluated is not fixed, and the key has to come first.
                // Entries keep their stored order, and repeated keys are all kept.
                Value k = readValue(r, depth + 1);
                Value v = readValue(r, depth + 1);
                m.emplace_back(std::move(k), std::move(v));
            }
            return Value::map(std::move(m));
        }
        case 12: {
            std::uint32_t len = r.count(1);
            std::string box = takeText(r, len);
            std::uint32_t c = r.count(2);  // a key takes 2 bytes at least
            std::vector<Key> keys;
            keys.reserve(c);
            for (std::uint32_t i = 0; i < c; ++i) {
                std::size_t used = 0;
                // readKey gives a view into the buffer; toKey copies the text so that the key can
                // outlive it.
                keys.push_back(toKey(readKey(r.p + r.pos, r.n - r.pos, &used)));
                r.pos += used;
            }
            return Value::refList(std::move(box), std::move(keys));
        }
        case 16:
            return Value::dateTime(r.f64());
        case 17: {
            std::uint8_t len = r.u8();
            // Read back whatever text was stored, without the checks of Value::bigInt.
            return ValueAccess::bigIntUnchecked(takeText(r, len));
        }
        case 18: {
            double ms = r.f64();
            bool utc = r.u8() != 0;
            return Value::dateTimeZoned(ms, utc);
        }
        default:
            unknownTag(tag);
    }
}

}  // namespace

// Frame layout: length, key, value, checksum. The length counts the whole frame, itself and the
// checksum included: an integer key with a boolean value gives 4 + 5 + 2 + 4 = 15. A null value
// writes a frame that ends after its key, which marks a deletion, whereas a stored Null still has
// its tag byte. The key must have passed checkKey.
std::uint32_t appendFrame(Bytes& out, const Key& key, const Value* value) {
    const std::size_t start = out.size();
    out.putU32(0);  // length, filled in below
    appendKey(out, key);
    if (value) encodeValue(out, *value);
    // The 4 added here is for the checksum, which has not been appended yet.
    const std::size_t length = out.size() - start + 4;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        out.truncate(start);
        throw BoxError("Entry too large for a box file.");
    }
    out.setU32(start, static_cast<std::uint32_t>(length));
    // The length must be in place before this, since the checksum covers it along with the key and
    // the value. It is taken over length - 4 bytes, everything but itself.
    out.putU32(crc32(out.data() + start, length - 4));
    return static_cast<std::uint32_t>(length);
}

namespace {

// A map whose keys and values are all texts, as every record of the system is: checked in one
// loop. Returns 0 when the value is anything else, or when a length is wrong, leaving it to the
// general walk (which also gives the error).
std::size_t skipTextMap(const std::uint8_t* p, std::size_t n) {
    // Zero can stand for "not handled" because a map that passes takes at least 5 bytes: the tag
    // and the count. An empty map gives 5, and one entry "a": "b" gives 5 + 6 + 6 = 17.
    if (n < 5 || p[0] != 11) return 0;
    const std::uint32_t count = readU32(p + 1);
    std::size_t pos = 5;
    // Counts in 64 bits because doubling can overflow 32: a stored count of 2^31 would become 0,
    // and the damaged map would pass as empty.
    for (std::uint64_t i = 0; i < std::uint64_t{count} * 2; ++i) {
        if (n - pos < 5 || p[pos] != 4) return 0;
        const std::uint32_t len = readU32(p + pos + 1);
        if (len > n - pos - 5) return 0;
        pos += 5 + std::size_t{len};
    }
    return pos;
}

}  // namespace

// Returns how many bytes the value takes, which may be fewer than n; bytes left over are not an
// error here, so the caller has to compare.
std::size_t validateValue(const std::uint8_t* p, std::size_t n) {
    if (const std::size_t used = skipTextMap(p, n)) return used;
    Reader r{p, n};
    skipValue(r, 0);
    return r.pos;
}

Value decodeValue(const std::uint8_t* p, std::size_t n) {
    Reader r{p, n};
    return readValue(r, 0);
}

// Prepares each name for comparison as two 64-bit words and links names that share a slot into a
// chain. The mask has 0xFF for each byte of the name and zero behind it, so for "id" only the
// first two bytes of a loaded key count.
FieldNames::FieldNames(std::span<const std::string_view> names)
    : names_(names), words_(names.size()) {
    for (std::size_t& head : heads_) head = kNone;
    // Each chain keeps the order of the names, so that a name asked for twice is found twice.
    for (std::size_t j = names.size(); j-- > 0;) {
        Name& w = words_[j];
        std::uint8_t bytes[kWordBytes] = {};
        std::uint8_t mask[kWordBytes] = {};
        const std::size_t n = names[j].size() < kWordBytes ? names[j].size() : kWordBytes;
        std::memcpy(bytes, names[j].data(), n);
        std::memset(mask, 0xFF, n);
        std::memcpy(w.word, bytes, kWordBytes);
        std::memcpy(w.mask, mask, kWordBytes);
        std::size_t& head = heads_[slot(names[j])];
        w.next = head;
        head = j;
    }
}

// readable is the number of bytes from the start of the key to the end of the buffer, not the
// key's length. The word comparison loads kWordBytes whatever the key's size, so a short key near
// the end of the buffer goes to memcmp instead.
bool FieldNames::is(std::size_t j, std::string_view key, std::size_t readable) const {
    const std::string_view name = names_[j];
    if (name.size() != key.size()) return false;
    if (key.size() <= kWordBytes && readable >= kWordBytes) {
        const Name& w = words_[j];
        std::uint64_t k[2];
        std::memcpy(k, key.data(), kWordBytes);
        // The sizes are already known to be equal, so masking away what follows the key in the
        // buffer leaves exactly its own bytes to compare.
        return ((k[0] & w.mask[0]) == w.word[0]) & ((k[1] & w.mask[1]) == w.word[1]);
    }
    return std::memcmp(name.data(), key.data(), key.size()) == 0;
}

// Fills out[j] for names[j]; out must be at least as long as the names. Returns false when the
// value is not a map, with the entries of out left Missing. The texts found are views into p and
// last only as long as those bytes. The walk stops once every name is answered, so damage further
// on is not noticed.
bool readTextFields(const std::uint8_t* p, std::size_t n, const FieldNames& names,
                    std::span<TextField> out) {
    for (TextField& f : out) f = TextField{};
    // The position is kept in a local, not in a Reader: the walk is a chain of dependent reads,
    // and a position that lives in memory adds a store and a load to each link. A Reader is made
    // only to skip a value that is not a text, which the records of the system do not hold.
    if (n < 1) throw BoxError(kNotEnoughBytes);
    if (p[0] != static_cast<std::uint8_t>(Kind::Map)) return false;
    if (n < 5) throw BoxError(kNotEnoughBytes);
    const std::uint32_t count = readU32(p + 1);
    if ((n - 5) / 2 < count) throw BoxError(kNotEnoughBytes);  // an entry takes 2 bytes at least
    std::size_t pos = 5;
    const auto skipOther = [&] {
        Reader r{p, n, pos};
        // Starts at depth 1 because the value lies inside the map, which is depth 0.
        skipValue(r, 1);
        pos = r.pos;
    };
    // Reads the text (tag 4) at pos into `text`; false, with pos unchanged, for any other tag.
    const auto takeText = [&](std::string_view& text) {
        if (n - pos < 1) throw BoxError(kNotEnoughBytes);
        if (p[pos] != static_cast<std::uint8_t>(Kind::Text)) return false;
        if (n - pos < 5) throw BoxError(kNotEnoughBytes);
        const std::uint32_t len = readU32(p + pos + 1);
        if (len > n - pos - 5) throw BoxError(kNotEnoughBytes);
        text = std::string_view(reinterpret_cast<const char*>(p + pos + 5), len);
        pos += 5 + std::size_t{len};
        return true;
    };

    std::size_t unanswered = names.size();
    for (std::uint32_t i = 0; i < count && unanswered != 0; ++i) {
        // The entry's key: only a text can name a field (Value::find looks at text keys only).
        std::size_t match = FieldNames::kNone;
        std::string_view key;
        if (takeText(key)) {
            const std::size_t readable =
                n - static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(key.data()) - p);
            for (std::size_t j = names.first(key); j != FieldNames::kNone; j = names.next(j)) {
                // A chain can hold different names that fell into the same slot, so the text is
                // compared as well. Names already answered are passed over, which makes the first
                // of several equal keys in the map win.
                if (out[j].state == TextField::State::Missing && names.is(j, key, readable)) {
                    match = j;
                    break;
                }
            }
        } else {
            skipOther();
        }
        TextField field;
        if (takeText(field.text)) {
            // Reading p[pos] in the next test is within bounds: takeText throws when no byte is
            // left, so its false means that a tag is there.
            field.state = TextField::State::Text;
        } else if (p[pos] == static_cast<std::uint8_t>(Kind::Null)) {
            ++pos;
            field.state = TextField::State::Null;
        } else {
            skipOther();
            field.state = TextField::State::Other;
        }
        // The value had to be walked even when nobody asked for it, since its end is where the
        // next entry starts.
        if (match == FieldNames::kNone) continue;
        // The first entry under this name answers it, for every time the name is asked for.
        out[match] = field;
        --unanswered;
        // For the names "id", "name", "id", a key "id" matches the first, and this loop gives the
        // third the same answer, leaving one name open.
        for (std::size_t j = names.next(match); j != FieldNames::kNone; j = names.next(j)) {
            if (out[j].state == TextField::State::Missing && names.names()[j] == key) {
                out[j] = field;
                --unanswered;
            }
        }
    }
    return true;
}

// Reads one key and sets *used to its size, only on success: 5 for an integer, 2 plus the length
// for a text. The text in the result is a view into p, so it must be copied, as toKey does, before
// the buffer changes.
RawKey readKey(const std::uint8_t* p, std::size_t n, std::size_t* used) {
    if (n < 1) throw BoxError(kNotEnoughBytes);
    const std::uint8_t type = p[0];
    if (type == kIntKey) {
        if (n < 5) throw BoxError(kNotEnoughBytes);
        *used = 5;
        return RawKey{true, readU32(p + 1), {}};
    }
    if (type != kTextKey) throw BoxError(kBadKeyType);
    if (n < 2) throw BoxError(kNotEnoughBytes);
    const std::size_t len = p[1];
    if (n - 2 < len) throw BoxError(kNotEnoughBytes);
    std::string_view text(reinterpret_cast<const char*>(p + 2), len);
    if (!isValidUtf8(text)) throw BoxError(kBadKeyUtf8);
    *used = 2 + len;
    return RawKey{false, 0, text};
}

Key toKey(const RawKey& k) { return k.isInt ? Key(k.intKey) : Key(std::string(k.text)); }

// Drops the fraction toward zero, so -2.9 gives -2. NaN and values outside the 64-bit range are
// handled before the cast, which would be undefined behaviour for them.
std::int64_t truncateToInt(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (d >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (d <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

}  // namespace boxstore::detail
