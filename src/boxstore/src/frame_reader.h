#pragma once
// Replaying a data file: decoding its frames from offset 0 and working out which frames hold the
// live entries. Shared by opening a box and by scanning a file for the tool.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boxstore/recovery.h"
#include "codec.h"
#include "large_memory.h"

namespace boxstore::detail {

// One valid frame: where it lies and what its key is, in 32 bytes so that sorting 100,000 of
// them stays cheap. A text key's bytes are in the file at offset + 6.
struct FrameRef {
    std::uint64_t prefix;  // integer key, or the text's first 8 bytes as an ordered number
    // A text key's first 8 bytes as they are: short keys are built from here without reaching
    // into the file bytes again, which in key order would land all over a large file.
    std::uint64_t head;
    std::uint64_t offset;
    std::uint32_t length;
    std::uint8_t textLength;
    bool isInt;
    bool deletion;

    Key makeKey(const std::uint8_t* file) const;
    std::string_view text(const std::uint8_t* file) const {
        return {reinterpret_cast<const char*>(file + offset + 6), textLength};
    }
    // Where the value starts within the frame.
    std::size_t valueStart() const { return isInt ? 9 : 6 + std::size_t{textLength}; }
};

// A whole file's frames: 32 bytes each, megabytes for a large box.
using FrameRefs = std::vector<FrameRef, LargeAllocator<FrameRef>>;

struct ReadOptions {
    // Past a damaged frame, look for the next valid one instead of stopping there.
    bool resync = false;
    // A frame whose checksum holds but which cannot be read counts as damage instead of making
    // the read fail.
    bool skipUnreadable = false;
};

struct Replay {
    FrameRefs live;             // the frames of the live entries, in key order
    std::uint64_t frames = 0;   // valid frames read
    std::uint64_t deleted = 0;  // frames that no longer hold a live entry (the store's count)
    std::optional<std::uint64_t> damageAt;  // start of the first damaged range
    // Without resync: one range, from the first bad frame to the end of the file.
    std::vector<DamagedRange> damaged;
    // See RecoveryNote: entries whose last change lay in the damage, and damaged bytes in which
    // no frame could be told apart.
    std::size_t lost = 0;
    std::size_t stale = 0;
    std::uint64_t unknownBytes = 0;
    std::string firstUnreadable;  // the reader's text for the first unreadable frame skipped
};

// Decodes every frame of the file's bytes. Without resync it stops at the first bad frame (too
// short, torn, wrong checksum) and reports its offset. Throws BoxUnreadable for a frame whose
// checksum holds but whose key or value cannot be read, unless skipUnreadable.
Replay replayFrames(const std::uint8_t* data, std::size_t size, ReadOptions options = {});

}  // namespace boxstore::detail
