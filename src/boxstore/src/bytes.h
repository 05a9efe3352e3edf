#pragma once
// A growable byte buffer whose growth leaves new space uninitialised: it holds whole data files,
// where zero-filling before a read or a copy would cost a second pass over the bytes.
//
// Small buffers grow with realloc. A buffer as large as a data file is a large block
// (large_memory.h): filled in large pages where the system has them, grown by moving to a larger
// block. It grows by a quarter at least, so such moves are rare.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "large_memory.h"

namespace boxstore::detail {

class Bytes {
public:
    Bytes() = default;
    Bytes(Bytes&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
        o.data_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    Bytes& operator=(Bytes&& o) noexcept {
        if (this != &o) {
            freeBlock(data_, cap_);
            data_ = o.data_;
            size_ = o.size_;
            cap_ = o.cap_;
            o.data_ = nullptr;
            o.size_ = o.cap_ = 0;
        }
        return *this;
    }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { freeBlock(data_, cap_); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }

    void reserve(std::size_t n) {
        if (n <= cap_) return;
        if (!isLargeBlock(n)) {
            // Both small: realloc may grow in place.
            void* grown = std::realloc(data_, n);
            if (!grown) throw std::bad_alloc();
            data_ = static_cast<std::uint8_t*>(grown);
            cap_ = n;
            return;
        }
        auto* moved = static_cast<std::uint8_t*>(allocateBlock(n));
        if (size_ != 0) std::memcpy(moved, data_, size_);
        freeBlock(data_, cap_);
        data_ = moved;
        cap_ = blockSizeFor(n);
    }
    // Grows by a quarter at least, so that a buffer as large as a data file does not double.
    void ensureFree(std::size_t n) {
        if (cap_ - size_ >= n) return;
        std::size_t want = size_ + n;
        std::size_t grown = cap_ + cap_ / 4 + 256;
        reserve(want > grown ? want : grown);
    }
    // Makes the buffer n bytes long; bytes past the old size are left uninitialised.
    void resizeUninitialised(std::size_t n) {
        reserve(n);
        size_ = n;
    }
    void truncate(std::size_t n) {
        if (n < size_) size_ = n;
    }
    void clear() { size_ = 0; }
    void release() {
        freeBlock(data_, cap_);
        data_ = nullptr;
        size_ = cap_ = 0;
    }
    void append(const void* p, std::size_t n) {
        ensureFree(n);
        if (n != 0) std::memcpy(data_ + size_, p, n);
        size_ += n;
    }
    void push(std::uint8_t b) {
        ensureFree(1);
        data_[size_++] = b;
    }
    void putU32(std::uint32_t v) {
        std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 24)};
        append(b, 4);
    }
    void putDouble(double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        std::uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(u >> (8 * i));
        append(b, 8);
    }
    void setU32(std::size_t at, std::uint32_t v) {
        data_[at] = static_cast<std::uint8_t>(v);
        data_[at + 1] = static_cast<std::uint8_t>(v >> 8);
        data_[at + 2] = static_cast<std::uint8_t>(v >> 16);
        data_[at + 3] = static_cast<std::uint8_t>(v >> 24);
    }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

inline std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline double readDouble(const std::uint8_t* p) {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

}  // namespace boxstore::detail
