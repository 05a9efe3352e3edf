#pragma once
// Replaying a data file: decoding its frames from offset 0 and working out which frames hold the
// live entries. Shared by opening a box and by scanning a file for the tool.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "codec.h"

namespace boxstore::detail {

// One live entry after replay: its key (pointing into the file bytes) and its frame.
struct LiveFrame {
    RawKey key;
    std::uint64_t offset;
    std::uint32_t length;
};

struct Replay {
    std::vector<LiveFrame> live;  // key order
    std::uint64_t frames = 0;     // valid frames read
    std::uint64_t deleted = 0;    // frames that no longer hold a live entry (the store's count)
    std::uint64_t validEnd = 0;   // end of the last valid frame
    std::optional<std::uint64_t> damageAt;
};

// Decodes every frame of the file's bytes. Stops at the first bad frame (too short, torn, wrong
// checksum) and reports its offset. Throws BoxError for a frame whose checksum holds but whose
// key or value cannot be read.
Replay replayFrames(const std::uint8_t* data, std::size_t size);

// Where the value starts within a frame, given its key.
inline std::size_t valueStart(const RawKey& k) { return 4 + (k.isInt ? 5 : 2 + k.text.size()); }

// Key order on raw keys; the same order as Key's operator<=>.
int compareRawKeys(const RawKey& a, const RawKey& b);

}  // namespace boxstore::detail
