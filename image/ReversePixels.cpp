// Pixel runs swapped end for end, a vector of pixels at a time where the
// processor has a byte shuffle.
#include "image/ReversePixels.h"

#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vlx {

namespace {

// Swaps from pixel `first` onward, so the vector versions can hand over the pixels their blocks
// did not reach.
template <size_t kPixel>
void SwapReversedPixels(uint8_t* a, uint8_t* b, int32_t first, int32_t count) {
    // Pixel i of `a` always meets pixel count - 1 - i of `b`; with count 10 and the 24-bit vector
    // loop done at i = 8, this swaps a's pixels 8 and 9 with b's pixels 1 and 0.
    for (int32_t i = first; i < count; ++i) {
        uint8_t* p = a + kPixel * static_cast<size_t>(i);
        uint8_t* q = b + kPixel * static_cast<size_t>(count - 1 - i);
        for (size_t k = 0; k < kPixel; ++k) std::swap(p[k], q[k]);
    }
}

#if defined(__x86_64__)
// Four 24-bit pixels, read and written as exactly twelve bytes.
__attribute__((target("ssse3"))) inline __m128i LoadTwelve(const uint8_t* p) {
    // Eight bytes loaded and four copied, so no read goes past the twelfth byte.
    uint32_t tail;
    std::memcpy(&tail, p + 8, 4);
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                              _mm_cvtsi32_si128(static_cast<int>(tail)));
}

// Only the low twelve bytes of `v` are written; the four bytes after them in memory are left
// alone.
__attribute__((target("ssse3"))) inline void StoreTwelve(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    const auto tail = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    std::memcpy(p + 8, &tail, 4);
}

__attribute__((target("ssse3"))) void SwapReversedRgbSsse3(uint8_t* a, uint8_t* b, int32_t count) {
    // Reverses the order of the four 3-byte pixels but keeps each pixel's own byte order; the last
    // four lanes come out zero and are never stored.
    const __m128i reverse = _mm_setr_epi8(9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -1, -1, -1, -1);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint8_t* p = a + 3 * static_cast<size_t>(i);
        // The four pixels of `b` ending at pixel count - 1 - i, mirrored against pixels i to i + 3
        // of `a`.
        uint8_t* q = b + 3 * static_cast<size_t>(count - 4 - i);
        const __m128i front = LoadTwelve(p);
        const __m128i back = LoadTwelve(q);
        // Both blocks are loaded before either is stored, so each side gets the other's old
        // pixels.
        StoreTwelve(p, _mm_shuffle_epi8(back, reverse));
        StoreTwelve(q, _mm_shuffle_epi8(front, reverse));
    }
    SwapReversedPixels<3>(a, b, i, count);
}

__attribute__((target("ssse3"))) void SwapReversedBytesSsse3(uint8_t* a, uint8_t* b, int32_t count) {
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int32_t i = 0;
    // Sixteen one-byte pixels per step; the shuffle reverses all sixteen.
    for (; i + 16 <= count; i += 16) {
        auto* p = reinterpret_cast<__m128i*>(a + i);
        auto* q = reinterpret_cast<__m128i*>(b + (count - 16 - i));
        const __m128i front = _mm_loadu_si128(p);
        const __m128i back = _mm_loadu_si128(q);
        _mm_storeu_si128(p, _mm_shuffle_epi8(back, reverse));
        _mm_storeu_si128(q, _mm_shuffle_epi8(front, reverse));
    }
    SwapReversedPixels<1>(a, b, i, count);
}
#endif

}  // namespace

void SwapReversed(uint8_t* a, uint8_t* b, int32_t count, size_t pixelBytes) {
#if defined(__x86_64__)
    // The shuffle paths are taken only when the processor reports SSSE3 at run time; otherwise the
    // one-pixel loops do the whole run.
    if (__builtin_cpu_supports("ssse3")) {
        if (pixelBytes == 3) return SwapReversedRgbSsse3(a, b, count);
        if (pixelBytes == 1) return SwapReversedBytesSsse3(a, b, count);
    }
#endif
    if (pixelBytes == 3) return SwapReversedPixels<3>(a, b, 0, count);
    if (pixelBytes == 1) return SwapReversedPixels<1>(a, b, 0, count);
}

}  // namespace vlx
