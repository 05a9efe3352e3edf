#pragma once
// The byte layout of a box file: frames, keys and values.
//
// A frame is: length L (4 bytes, the whole frame), key type (0 integer, 1 text), the key (4 bytes,
// or a length byte and UTF-8 bytes), the value (a tag byte and its payload; absent in a deletion
// frame), and the CRC-32 of the frame's first L - 4 bytes. Every number is little-endian.
//
// Value tags and payloads (counts and byte counts are 4-byte unsigned):
//   0 null; 1 integer as a double (read back truncated); 2 double; 3 boolean byte;
//   4 text (byte count, UTF-8); 5 bytes (count, bytes); 6 integers (count, doubles);
//   7 doubles (count, doubles); 8 booleans (count, bytes of 1 or 0);
//   9 texts (count, then byte count and UTF-8 each); 10 list (count, tagged values);
//   11 map (count, then tagged key and tagged value each, in the map's order);
//   12 references: the other box's name (byte count, UTF-8), count n, then n keys written as in
//      a frame (key type byte, then 4 bytes or a length byte and UTF-8);
//   16 date and time (double: ms since 1970); 17 big integer (length byte, decimal text);
//   18 date and time with zone (double: ms since 1970, then 1 for UTC or 0).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boxstore/key.h"
#include "boxstore/text_fields.h"
#include "boxstore/value.h"
#include "bytes.h"
#include "crc32.h"

namespace boxstore::detail {

inline constexpr std::uint8_t kIntKey = 0;
inline constexpr std::uint8_t kTextKey = 1;
inline constexpr std::size_t kMaxTextKeyBytes = 255;
// Values nest (lists in maps in lists …); reading stops at this depth so that a crafted file
// cannot exhaust the stack.
inline constexpr int kMaxNesting = 256;

// Throws BoxError when the file format cannot hold the key: a text longer than 255 UTF-8 bytes
// or one that is not valid UTF-8.
void checkKey(const Key& key);

// Appends one frame; value nullptr writes a deletion frame. Returns the frame's length.
// The key must have passed checkKey.
std::uint32_t appendFrame(Bytes& out, const Key& key, const Value* value);

// Size of a key as written in a frame, key type byte included.
inline std::size_t encodedKeySize(const Key& key) {
    return key.isInt() ? 5 : 2 + key.asText().size();
}

// Checks one value's tags and lengths without building it. Returns the number of bytes it takes;
// throws BoxError with the reader's texts when it is unreadable.
std::size_t validateValue(const std::uint8_t* p, std::size_t n);

// Builds the value from bytes that validateValue accepted (or that appendFrame wrote).
Value decodeValue(const std::uint8_t* p, std::size_t n);

// The field names of one pass, prepared for finding a map key among them at once: each name is
// filed under a small hash of its length and its first and last bytes, and a key is compared
// with the names under its own hash only, a short name as two 8-byte words.
class FieldNames {
public:
    explicit FieldNames(std::span<const std::string_view> names);

    std::span<const std::string_view> names() const { return names_; }
    std::size_t size() const { return names_.size(); }
    // Names equal to `key` are found by following first(key), then next(j), until kNone.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t first(std::string_view key) const { return heads_[slot(key)]; }
    std::size_t next(std::size_t j) const { return words_[j].next; }
    // Whether name j is `key`. `readable` bytes from the key's start may be read (the key's own
    // and whatever follows it in the same buffer).
    bool is(std::size_t j, std::string_view key, std::size_t readable) const;

private:
    static constexpr std::size_t kSlots = 64;
    static constexpr std::size_t kWordBytes = 16;  // names up to this long compare as words
    static std::size_t slot(std::string_view text) {
        if (text.empty()) return 0;
        const auto first = static_cast<unsigned char>(text.front());
        const auto last = static_cast<unsigned char>(text.back());
        return (text.size() * 7 + first * 3 + last) % kSlots;
    }
    struct Name {
        std::uint64_t word[2];  // the name's bytes, zero-padded to 16
        std::uint64_t mask[2];  // 0xFF over the name's bytes, 0 past them
        std::size_t next;       // the next name under the same hash, or kNone
    };
    std::span<const std::string_view> names_;
    std::size_t heads_[kSlots];
    std::vector<Name> words_;
};

// Reads the fields of `names` of the value in the n bytes at p, which validateValue accepted,
// into `out` (one per name): what Value::find of the decoded value gives for each name. Returns
// false, with every field Missing, when the value is not a map. Stops walking the map once every
// name is answered. Throws BoxError like decodeValue when the bytes cannot be read.
bool readTextFields(const std::uint8_t* p, std::size_t n, const FieldNames& names,
                    std::span<TextField> out);

// Reads a key at p (key type byte first) within n bytes; advances *used. Throws BoxError for an
// unknown key type, malformed UTF-8 or a key that runs past n.
struct RawKey {
    bool isInt;
    std::uint32_t intKey;
    std::string_view text;
};
RawKey readKey(const std::uint8_t* p, std::size_t n, std::size_t* used);

Key toKey(const RawKey& k);

// Integer payloads are doubles; they read back truncated toward zero, saturating at the ends of
// the 64-bit range (NaN reads as 0).
std::int64_t truncateToInt(double d);

// Construction paths for the reader that skip the checks of the public factories.
struct ValueAccess {
    static Value bigIntUnchecked(std::string decimal);
};

inline constexpr const char* kNotEnoughBytes = "Not enough bytes available.";
inline constexpr const char* kBadKeyType = "Unsupported key type. Frame might be corrupted.";
inline constexpr const char* kBadKeyUtf8 = "Malformed UTF-8 in text key. Frame might be corrupted.";

}  // namespace boxstore::detail
