#pragma once
// CRC-32 of ISO-HDLC / IEEE 802.3 (reflected 0xEDB88320, initial and final 0xFFFFFFFF), the
// checksum of every frame.

#include <cstddef>
#include <cstdint>

namespace boxstore::detail {

std::uint32_t crc32(const std::uint8_t* p, std::size_t n);

}  // namespace boxstore::detail
