#pragma once
// Reading a data file without opening its box: no lock, no change to any file. For tools that
// inspect box files while the application may hold them open.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boxstore/key.h"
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
};

// Throws BoxError when the file cannot be read or a frame with a valid checksum is unreadable.
ScanResult scanDataFile(const std::string& path);

}  // namespace boxstore
