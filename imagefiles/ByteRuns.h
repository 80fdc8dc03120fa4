#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vlx {

// Fills and copies of the few bytes that run-length and LZW decoders move at
// a time. Most runs are shorter than a few cache lines, where a call to
// memset or memcpy (or the string instruction a compiler puts in their
// place) costs more than the bytes: these write exactly [dst, dst + n) with
// 16-byte stores, the last one overlapping.

constexpr size_t kShortRun = 512;

inline void FillBytes(uint8_t* dst, uint8_t value, size_t n) {
    if (n >= 16) {
        if (n > kShortRun) {
            std::memset(dst, value, n);
            return;
        }
        uint8_t pattern[16];
        std::memset(pattern, value, 16);
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(dst + i, pattern, 16);
        std::memcpy(dst + n - 16, pattern, 16);
    } else if (n >= 8) {
        const uint64_t pattern = 0x0101010101010101ull * value;
        std::memcpy(dst, &pattern, 8);
        std::memcpy(dst + n - 8, &pattern, 8);
    } else if (n >= 4) {
        const uint32_t pattern = 0x01010101u * value;
        std::memcpy(dst, &pattern, 4);
        std::memcpy(dst + n - 4, &pattern, 4);
    } else if (n > 0) {
        dst[0] = value;
        dst[n / 2] = value;
        dst[n - 1] = value;
    }
}

// `src` and `dst` must not overlap.
inline void CopyBytes(uint8_t* dst, const uint8_t* src, size_t n) {
    if (n >= 16) {
        if (n > kShortRun) {
            std::memcpy(dst, src, n);
            return;
        }
        uint8_t last[16];
        std::memcpy(last, src + n - 16, 16);
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(dst + i, src + i, 16);
        std::memcpy(dst + n - 16, last, 16);
    } else if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, src, 8);
        std::memcpy(&tail, src + n - 8, 8);
        std::memcpy(dst, &head, 8);
        std::memcpy(dst + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, src, 4);
        std::memcpy(&tail, src + n - 4, 4);
        std::memcpy(dst, &head, 4);
        std::memcpy(dst + n - 4, &tail, 4);
    } else if (n > 0) {
        const uint8_t a = src[0], b = src[n / 2], c = src[n - 1];
        dst[0] = a;
        dst[n / 2] = b;
        dst[n - 1] = c;
    }
}

}  // namespace vlx
