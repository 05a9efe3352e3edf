#include "crc32.h"

#include <zlib.h>

#include <cstring>

// zlib computes the checksum everywhere. On x86-64 processors with carry-less multiplication
// the bulk of each frame is folded 64 bytes at a time instead: a box is checked frame by frame
// at open, and zlib's per-call cost on frames of a few hundred bytes made the checksum the
// larger part of opening a box. Both give the same checksum (the tests compare them).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BOXSTORE_CRC_CLMUL 1
#include <cpuid.h>
#include <immintrin.h>
#elif defined(_M_X64) && defined(_MSC_VER)
#define BOXSTORE_CRC_CLMUL 1
#include <immintrin.h>
#include <intrin.h>
#endif

namespace boxstore::detail {

namespace {

std::uint32_t zlibCrc(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    uLong c = crc;
    while (n > 0) {  // zlib takes lengths as uInt
        const std::size_t step = n > (1u << 30) ? (1u << 30) : n;
        c = ::crc32(c, p, static_cast<uInt>(step));
        p += step;
        n -= step;
    }
    return static_cast<std::uint32_t>(c);
}

#ifdef BOXSTORE_CRC_CLMUL

// Lengths that are not a multiple of 16: the message is read as if it began with k zero bytes
// (k = 0..15) that make it one, starting from the register value that those zero bytes turn into
// the standard initial value 0xFFFFFFFF. The register step over a zero byte can be undone (the
// table's top bytes are all distinct), so these start values are worked out once, here. Messages
// shorter than 64 bytes are read the same way, behind up to 63 zero bytes.
struct ZeroPrefixStarts {
    std::uint32_t start[64];
    constexpr ZeroPrefixStarts() : start() {
        std::uint32_t table[256] = {};
        std::uint8_t byTopByte[256] = {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            table[i] = c;
            byTopByte[c >> 24] = static_cast<std::uint8_t>(i);
        }
        std::uint32_t reg = 0xFFFFFFFFu;
        for (int k = 0; k < 64; ++k) {
            start[k] = reg;
            // Undo reg' = (reg >> 8) ^ table[reg & 0xFF] for one zero byte.
            const std::uint8_t low = byTopByte[reg >> 24];
            reg = ((reg ^ table[low]) << 8) | low;
        }
    }
};
constexpr ZeroPrefixStarts kZeroPrefix;

#if defined(__GNUC__) || defined(__clang__)
#define BOXSTORE_CLMUL_TARGET __attribute__((target("pclmul,ssse3,sse4.1")))
#else
#define BOXSTORE_CLMUL_TARGET
#endif

bool cpuHasClmul() {
#if defined(__GNUC__) || defined(__clang__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & bit_PCLMUL) != 0 && (c & bit_SSSE3) != 0 && (c & bit_SSE4_1) != 0;
#else
    int info[4];
    __cpuid(info, 1);
    return (info[2] & (1 << 1)) != 0 && (info[2] & (1 << 9)) != 0 && (info[2] & (1 << 19)) != 0;
#endif
}

const bool kHasClmul = cpuHasClmul();

// Folding constants for the reflected polynomial 0xEDB88320: x^(4*128+32), x^(4*128-32),
// x^(128+32), x^(128-32), x^64 mod P, then P and floor(x^64 / P) for the Barrett reduction.
alignas(16) const std::uint64_t kK1K2[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) const std::uint64_t kK3K4[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) const std::uint64_t kK5K0[2] = {0x0163cd6124, 0x0000000000};
alignas(16) const std::uint64_t kPoly[2] = {0x01db710641, 0x01f7011641};

// Takes and returns the register form of the CRC (not inverted).
// Shuffle masks that move 16 loaded bytes up by `pad` places, zero-filling below.
alignas(16) const std::uint8_t kShiftUp[32] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15};

// The message is `pad` zero bytes followed by the n bytes at `p`; n + pad is a multiple of 16
// and n >= 64.
BOXSTORE_CLMUL_TARGET std::uint32_t clmulFold(const std::uint8_t* p, std::size_t n, std::size_t pad,
                                              std::uint32_t crc) {
    __m128i x0, x1, x2, x3, x4, x5, x6, x7, x8, y5, y6, y7, y8;
    x1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftUp + 16 - pad)));
    const std::uint8_t* buf = p + (16 - pad);
    std::size_t len = n - (16 - pad);
    x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
    x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
    x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kK1K2));
    buf += 48;
    len -= 48;

    // Four lanes of 128 bits, each folded over the next 64 bytes.
    while (len >= 64) {
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        y5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
        y6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
        y7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
        y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), y5);
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), y6);
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), y7);
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), y8);
        buf += 64;
        len -= 64;
    }

    // Fold the four lanes into one.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kK3K4));
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x2), x5);
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x3), x5);
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x4), x5);

    // Remaining 16-byte blocks.
    while (len >= 16) {
        x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf));
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x2), x5);
        buf += 16;
        len -= 16;
    }

    // 128 bits to 64.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kK5K0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);

    // Barrett reduction to 32 bits.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kPoly));
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

#endif

}  // namespace

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
#ifdef BOXSTORE_CRC_CLMUL
    if (kHasClmul && n >= 64) {
        const std::size_t pad = (16 - (n & 15)) & 15;
        return ~clmulFold(p, n, pad, kZeroPrefix.start[pad]);
    }
    // Short frames (a deletion, a small number) are many in some boxes: zlib's cost per call
    // outweighs copying them behind zero bytes into one block of 64.
    if (kHasClmul && n > 0) {
        alignas(16) std::uint8_t block[64] = {};
        std::memcpy(block + (64 - n), p, n);
        return ~clmulFold(block, 64, 0, kZeroPrefix.start[64 - n]);
    }
#endif
    return zlibCrc(0, p, n);
}

}  // namespace boxstore::detail
