// Any bytes as the value part of a frame: the validator accepts or refuses them with BoxError;
// what it accepts decodes without reading past the bytes it measured.

#include <boxstore/error.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past the end.
    auto bytes = std::make_unique<std::uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(bytes.get(), data, size);
    try {
        const std::size_t used = boxstore::detail::validateValue(bytes.get(), size);
        if (used > size) __builtin_trap();
        const boxstore::Value value = boxstore::detail::decodeValue(bytes.get(), used);
        (void)value.kind();
    } catch (const boxstore::BoxError&) {
    }
    return 0;
}
