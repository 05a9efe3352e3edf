#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace boxstore::detail {

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c == 0xE0) {
            extra = 2;
            lo = 0xA0;  // no overlong three-byte forms
        } else if (c == 0xED) {
            extra = 2;
            hi = 0x9F;  // no UTF-16 surrogates
        } else if (c >= 0xE1 && c <= 0xEF) {
            extra = 2;
        } else if (c == 0xF0) {
            extra = 3;
            lo = 0x90;  // no overlong four-byte forms
        } else if (c >= 0xF1 && c <= 0xF3) {
            extra = 3;
        } else if (c == 0xF4) {
            extra = 3;
            hi = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        if (end - p <= extra) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
        }
        p += extra + 1;
    }
    return true;
}

int compareUtf16Order(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order. UTF-16 order differs only where a character above
    // U+FFFF (a surrogate pair, D800..DFFF) meets one in U+E000..U+FFFF: the pair sorts first.
    // Both texts share the bytes before the first difference, so the differing bytes are either
    // both lead bytes (characters start there) or both continuation bytes of characters with the
    // same lead byte, where byte order is right.
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) {
        if (a.size() == b.size()) return 0;
        return a.size() < b.size() ? -1 : 1;
    }
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    const bool xHigh = x == 0xEE || x == 0xEF;  // U+E000..U+FFFF
    const bool yHigh = y == 0xEE || y == 0xEF;
    if (x >= 0xF0 && yHigh) return -1;
    if (y >= 0xF0 && xHigh) return 1;
    return x < y ? -1 : 1;
}

}  // namespace boxstore::detail
