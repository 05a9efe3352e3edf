#pragma once
// Replaying a data file: decoding its frames from offset 0 and working out which frames hold the
// live entries. Shared by opening a box and by scanning a file for the tool.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

struct Replay {
    FrameRefs live;              // the frames of the live entries, in key order
    std::uint64_t frames = 0;    // valid frames read
    std::uint64_t deleted = 0;   // frames that no longer hold a live entry (the store's count)
    std::uint64_t validEnd = 0;  // end of the last valid frame
    std::optional<std::uint64_t> damageAt;
};

// Decodes frames while the file is still being read, so that each piece is checked while it is
// in the processor's cache. `data` must stay in place until finish(); bytes up to `available`
// must be there when scan() is called.
class FrameScanner {
public:
    FrameScanner(const std::uint8_t* data, std::size_t expectedSize);
    // Decodes the frames that lie wholly below `available`. Throws BoxError (see replayFrames).
    void scan(std::size_t available, bool final = false);
    // Decodes the rest; a frame that does not end by `size` is a damaged tail.
    Replay finish(std::size_t size);
    // True once decoding stopped at a bad frame; reading further is then pointless.
    bool stopped() const { return stopped_; }

private:
    const std::uint8_t* data_;
    std::size_t pos_ = 0;
    bool stopped_ = false;
    FrameRefs parsed_;
};

// Decodes every frame of the file's bytes. Stops at the first bad frame (too short, torn, wrong
// checksum) and reports its offset. Throws BoxError for a frame whose checksum holds but whose
// key or value cannot be read.
Replay replayFrames(const std::uint8_t* data, std::size_t size);

}  // namespace boxstore::detail
