#pragma once
// Memory for the few buffers of a box that reach megabytes: the frames collected and sorted while
// a data file is read, the key index, an EntryBatch of a whole download (and a box's content
// after a refill or a compaction).
//
// Such a buffer is filled once from end to end and then reached all over by key. In pages of
// 4 KB that costs a fault for every page while it is filled and a translation miss on nearly
// every later read, which made those the larger part of opening a box. Where the system offers
// pages of 2 MB (Linux transparent huge pages, asked for per region), a large block is mapped
// on its own, aligned to 2 MB, and asked to use them. Elsewhere, and for smaller sizes, it is
// plain malloc memory. Either way the memory is left uninitialised.

#include <cstddef>
#include <new>

namespace boxstore::detail {

// True when allocateBlock(n) maps a block of its own rather than taking malloc memory.
bool isLargeBlock(std::size_t n);
// What allocateBlock(n) really provides (at least n): a large block is a whole number of 2 MB
// pages, which its owner may use.
std::size_t blockSizeFor(std::size_t n);
// A block of blockSizeFor(n) bytes; throws std::bad_alloc. Never null, even for n == 0.
void* allocateBlock(std::size_t n);
// Frees a block that allocateBlock(n) gave, with the same n (or blockSizeFor(n)).
void freeBlock(void* p, std::size_t n) noexcept;

// Bytes held in mapped large blocks now (their whole 2 MB pages), for measuring a box's memory:
// malloc's own accounting does not see them.
std::size_t largeBlockBytesInUse();

// allocateBlock for standard containers.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeBlock(p, n * sizeof(T)); }
    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

}  // namespace boxstore::detail
