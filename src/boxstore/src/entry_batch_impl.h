#pragma once
// The state behind an EntryBatch. Shared by entry_batch.cpp (gathering) and box.cpp (writing).

#include <cstddef>

#include "boxstore/entry_batch.h"
#include "bytes.h"

namespace boxstore {

struct EntryBatch::Impl {
    detail::Bytes frames;  // one put frame per entry, back to back, in the order added
    std::size_t count = 0;
};

}  // namespace boxstore
