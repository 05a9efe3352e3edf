/*
 * Hands out raw memory from two sources chosen by size alone: below 2 MB from malloc, from there
 * up by mapping on a 2 MB boundary. No header is kept with a block, so the size given when freeing
 * decides which source gets it back. An atomic counter follows the mapped bytes. Outside Linux
 * every block is malloc memory and the counter reads zero.
 */
#include "large_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace boxstore::detail {

#ifdef __linux__

namespace {

constexpr std::size_t kLargePage = std::size_t{1} << 21;

// Relies on the page being a power of two: 2 MB + 1 byte becomes 4 MB, exactly 2 MB stays.
std::size_t roundedUp(std::size_t n) { return (n + kLargePage - 1) & ~(kLargePage - 1); }

std::atomic<std::size_t> mappedBytes{0};

}  // namespace

bool isLargeBlock(std::size_t n) { return n >= kLargePage; }

std::size_t blockSizeFor(std::size_t n) {
    if (!isLargeBlock(n)) return n;
    // Room for the rounding and for the spare page allocateBlock adds, so neither sum can wrap.
    if (n > static_cast<std::size_t>(-1) - 2 * kLargePage) throw std::bad_alloc();
    return roundedUp(n);
}

void* allocateBlock(std::size_t n) {
    if (!isLargeBlock(n)) {
        void* p = std::malloc(n != 0 ? n : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // Mapped with one large page to spare, then cut down to the aligned part.
    const std::size_t size = blockSizeFor(n);
    void* raw = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    // For 2 MB mapped at 5 MB, the block is 6 to 8 MB and 1 MB is unmapped on each side.
    const std::uintptr_t aligned = (begin + kLargePage - 1) & ~std::uintptr_t{kLargePage - 1};
    if (aligned != begin) (void)::munmap(raw, aligned - begin);
    const std::uintptr_t end = begin + size + kLargePage;
    if (end != aligned + size)
        (void)::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    // Only a wish: without transparent huge pages the block keeps small pages.
    (void)::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    mappedBytes += size;
    return reinterpret_cast<void*>(aligned);
}

void freeBlock(void* p, std::size_t n) noexcept {
    if (!p) return;
    if (isLargeBlock(n)) {
        (void)::munmap(p, roundedUp(n));
        mappedBytes -= roundedUp(n);
    } else {
        std::free(p);
    }
}

std::size_t largeBlockBytesInUse() { return mappedBytes.load(); }

#else

std::size_t largeBlockBytesInUse() { return 0; }

bool isLargeBlock(std::size_t) { return false; }

std::size_t blockSizeFor(std::size_t n) { return n; }

void* allocateBlock(std::size_t n) {
    void* p = std::malloc(n != 0 ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void freeBlock(void* p, std::size_t) noexcept { std::free(p); }

#endif

}  // namespace boxstore::detail
