/*
 * Checks a signed 64-bit number before it becomes a 32-bit integer key, and orders keys with
 * integers before texts.
 */
#include "boxstore/key.h"

#include <limits>

#include "boxstore/error.h"
#include "utf8.h"

namespace boxstore {

Key Key::fromInt(std::int64_t v) {
    // The narrowing below would otherwise turn -1 into key 4294967295 and 4294967296 into key 0.
    if (v < 0 || v > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
        throw BoxError("Integer key " + std::to_string(v) +
                       " is out of range: keys must lie between 0 and 4294967295.");
    }
    return Key(static_cast<std::uint32_t>(v));
}

std::strong_ordering operator<=>(const Key& a, const Key& b) {
    if (a.isInt() != b.isInt()) {
        return a.isInt() ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (a.isInt()) return a.asInt() <=> b.asInt();
    return detail::compareUtf16Order(a.asText(), b.asText()) <=> 0;
}

}  // namespace boxstore
