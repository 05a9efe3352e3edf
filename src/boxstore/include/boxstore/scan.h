#pragma once
// Reading a data file without opening its box: no lock, no change to any file. For tools that
// inspect box files while the application may hold them open.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boxstore/key.h"
#include "boxstore/recovery.h"
#include "boxstore/value.h"

namespace boxstore {

struct ScanEntry {
    Key key;
    Value value;
};

struct ScanResult {
    std::vector<ScanEntry> live;            // the entries an open would keep, in key order
    std::uint64_t frames = 0;               // valid frames read
    std::uint64_t deadFrames = 0;           // frames that no longer hold a live entry
    std::uint64_t bytes = 0;                // size of the file
    std::optional<std::uint64_t> damageAt;  // offset of the first bad frame, if any
    // Every damaged range (with `everyRange`), or the one from the first bad frame to the end.
    std::vector<DamagedRange> damaged;
    std::string firstUnreadable;  // the reader's text for the first unreadable frame, if any
};

// Without `everyRange`, reads the file as an open with OnDamage::Cut does: up to the first bad
// frame, throwing BoxError when the file cannot be read or a frame with a valid checksum is
// unreadable. With it, reads as a salvage does: past every damaged range and unreadable frame
// (each one listed), keeping every readable frame; it throws only when the file cannot be read.
ScanResult scanDataFile(const std::string& path, bool everyRange = false);

}  // namespace boxstore
