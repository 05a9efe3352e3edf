#pragma once
// The key of a box entry: an unsigned 32-bit integer or a text of at most 255 UTF-8 bytes.

#include <compare>
#include <cstdint>
#include <string>
#include <variant>

namespace boxstore {

class Key {
public:
    Key(std::uint32_t v) : k_(v) {}
    Key(std::string text) : k_(std::move(text)) {}
    Key(const char* text) : k_(std::string(text)) {}

    // Integer key from a wider integer; throws BoxError outside 0 to 2^32 - 1.
    static Key fromInt(std::int64_t v);

    bool isInt() const { return k_.index() == 0; }
    std::uint32_t asInt() const { return std::get<0>(k_); }
    const std::string& asText() const { return std::get<1>(k_); }

    // Key order: integer keys first, ascending; then text keys compared by UTF-16 code units
    // (a character above U+FFFF sorts before U+FFFD). An integer and a text are never equal.
    friend std::strong_ordering operator<=>(const Key& a, const Key& b);
    friend bool operator==(const Key& a, const Key& b) { return a.k_ == b.k_; }

private:
    std::variant<std::uint32_t, std::string> k_;
};

}  // namespace boxstore
