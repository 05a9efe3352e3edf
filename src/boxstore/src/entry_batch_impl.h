#pragma once
// The state behind an EntryBatch. Shared by entry_batch.cpp (gathering) and box.cpp (writing).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "boxstore/entry_batch.h"
#include "file_io.h"
#include "image.h"
#include "key_index.h"

namespace boxstore {

struct EntryBatch::Impl {
    // One put frame per entry, back to back, in the order added; all in memory.
    detail::Image frames;
    std::size_t count = 0;
    // Built by indexKeys(): the key index of `frames` (bound to them) and the number of frames
    // a later frame of the same key replaced. Dropped by every change of the frames.
    std::unique_ptr<detail::KeyIndex> index;
    std::uint64_t replaced = 0;
    // Set by writeAhead(): the file holding exactly `frames`, flushed. Deleted by every change
    // of the frames and when the batch goes unused; taken over by Box::replaceAll.
    std::string aheadPath;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { dropAhead(); }
    void dropAhead() {
        if (aheadPath.empty()) return;
        detail::removeFileQuietly(aheadPath);
        aheadPath.clear();
    }
};

}  // namespace boxstore
