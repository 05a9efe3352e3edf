#pragma once
// UTF-8 helpers for keys: validation and the key order of text keys.

#include <string_view>

namespace boxstore::detail {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view s);

// Compares two valid UTF-8 texts as their UTF-16 code unit sequences would compare, without
// converting them: negative, zero or positive.
int compareUtf16Order(std::string_view a, std::string_view b);

}  // namespace boxstore::detail
