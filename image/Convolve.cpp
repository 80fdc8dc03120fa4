// Convolution of 24-bit pictures. The source block is only read and a new
// block written, so filtered values never feed later taps.
//
// Pixels whose whole neighbourhood lies inside the picture go through a
// vector path: the colour bytes of a row are treated as one long byte array
// (a tap s columns away is 3 s bytes away), 16 bytes are summed at a time
// over every non-zero tap in 16-bit lanes (the sums of every kernel in use
// fit them; wider sums take a plain 32-bit loop), and a table maps each
// possible sum to its output byte. The narrow frame along the edges, where
// missing neighbours take the pixel's own value, is done pixel by pixel.
#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/CImage.h"
#include "image/ConvolutionKernel.h"
#include "image/ParallelRows.h"
#include "image/RebuiltDib.h"

namespace vlx {

namespace {

struct Tap {
    int32_t row;         // kernel row, 0...size-1
    int32_t byteOffset;  // 3 x (kernel column - size / 2)
    int32_t coefficient;
};

// Everything the row workers need, fixed for one convolution.
struct Plan {
    const ConvolutionKernel* kernel = nullptr;
    std::vector<Tap> taps;  // non-zero coefficients only
    int64_t lowestSum = 0;  // bounds of any sum over bytes 0...255
    int64_t highestSum = 0;
    std::vector<uint8_t> table;  // output byte of sum lowestSum + i, when small enough

    uint8_t Output(int64_t sum) const {
        const int64_t v = sum / kernel->divisor + kernel->offset;
        return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
};

constexpr int64_t kMaxTable = int64_t{1} << 20;

bool BuildPlan(const ConvolutionKernel& kernel, Plan& plan) {
    plan.kernel = &kernel;
    const int32_t half = kernel.size / 2;
    try {
        for (int32_t r = 0; r < kernel.size; ++r)
            for (int32_t s = 0; s < kernel.size; ++s) {
                const int32_t c = kernel.At(r, s);
                if (c == 0) continue;
                plan.taps.push_back({r, 3 * (s - half), c});
                (c > 0 ? plan.highestSum : plan.lowestSum) += int64_t{c} * 255;
            }
        const int64_t span = plan.highestSum - plan.lowestSum + 1;
        if (span <= kMaxTable) {
            plan.table.resize(static_cast<size_t>(span));
            for (int64_t i = 0; i < span; ++i)
                plan.table[static_cast<size_t>(i)] = plan.Output(plan.lowestSum + i);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// One pixel with the edge rule: a tap outside the picture reads the pixel
// itself.
void ConvolvePixel(const uint8_t* src, size_t stride, int32_t width, int32_t height,
                   const Plan& plan, int32_t x, int32_t y, uint8_t* out) {
    const ConvolutionKernel& k = *plan.kernel;
    const int32_t half = k.size / 2;
    const uint8_t* centre = src + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
    int64_t sum[3] = {0, 0, 0};
    for (const Tap& tap : plan.taps) {
        const int32_t tx = x + tap.byteOffset / 3;
        const int32_t ty = y + tap.row - half;
        const uint8_t* p = centre;
        if (tx >= 0 && tx < width && ty >= 0 && ty < height)
            p = src + stride * static_cast<size_t>(ty) + 3 * static_cast<size_t>(tx);
        for (int ch = 0; ch < 3; ++ch) sum[ch] += int64_t{tap.coefficient} * p[ch];
    }
    for (int ch = 0; ch < 3; ++ch) out[ch] = plan.Output(sum[ch]);
}

// Bytes [first, last) of an interior run, with sums that fit 32 bits;
// `taps[t]` points at the source byte under tap t for byte 0 of the run.
void InteriorBytes32(const uint8_t* const* taps, const int32_t* weights, size_t tapCount,
                     int32_t first, int32_t last, const uint8_t* table, int32_t lowestSum,
                     uint8_t* out) {
    for (int32_t i = first; i < last; ++i) {
        int32_t sum = 0;
        for (size_t t = 0; t < tapCount; ++t) sum += weights[t] * taps[t][i];
        out[i] = table[sum - lowestSum];
    }
}

#if defined(__x86_64__)
// The same with sums that fit 16 bits (every kernel in use), 16 or 8 bytes
// at a time: the sum stays in a register across all taps.
__attribute__((target("avx2"))) void InteriorBytes16Avx2(
    const uint8_t* const* taps, const int32_t* weights, size_t tapCount, int32_t first,
    int32_t last, const uint8_t* table, int32_t lowestSum, uint8_t* out) {
    alignas(32) int16_t sums[16];
    int32_t i = first;
    for (; i + 16 <= last; i += 16) {
        __m256i sum = _mm256_setzero_si256();
        for (size_t t = 0; t < tapCount; ++t) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[t] + i));
            const __m256i product = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(bytes),
                                                       _mm256_set1_epi16(static_cast<int16_t>(weights[t])));
            sum = _mm256_add_epi16(sum, product);
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), sum);
        for (int k = 0; k < 16; ++k) out[i + k] = table[sums[k] - lowestSum];
    }
    InteriorBytes32(taps, weights, tapCount, i, last, table, lowestSum, out);
}

void InteriorBytes16Sse2(const uint8_t* const* taps, const int32_t* weights, size_t tapCount,
                         int32_t first, int32_t last, const uint8_t* table, int32_t lowestSum,
                         uint8_t* out) {
    alignas(16) int16_t sums[8];
    const __m128i zero = _mm_setzero_si128();
    int32_t i = first;
    for (; i + 8 <= last; i += 8) {
        __m128i sum = zero;
        for (size_t t = 0; t < tapCount; ++t) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps[t] + i));
            const __m128i product = _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero),
                                                    _mm_set1_epi16(static_cast<int16_t>(weights[t])));
            sum = _mm_add_epi16(sum, product);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), sum);
        for (int k = 0; k < 8; ++k) out[i + k] = table[sums[k] - lowestSum];
    }
    InteriorBytes32(taps, weights, tapCount, i, last, table, lowestSum, out);
}
#endif

using InteriorFunction = void (*)(const uint8_t* const*, const int32_t*, size_t, int32_t, int32_t,
                                  const uint8_t*, int32_t, uint8_t*);

InteriorFunction PickInterior(bool fits16) {
#if defined(__x86_64__)
    if (fits16) return __builtin_cpu_supports("avx2") ? InteriorBytes16Avx2 : InteriorBytes16Sse2;
#else
    (void)fits16;
#endif
    return InteriorBytes32;
}

void ConvolveBand(const uint8_t* src, uint8_t* dst, const DibLayout& layout, const Plan& plan,
                  InteriorFunction interior, int32_t firstRow, int32_t lastRow) {
    const int32_t width = layout.width;
    const int32_t height = layout.height;
    const size_t stride = layout.stride;
    const int32_t half = plan.kernel->size / 2;
    const bool hasInterior = width > 2 * half && height > 2 * half;
    const size_t tapCount = plan.taps.size();
    const uint8_t* taps[ConvolutionKernel::kMaxSize * ConvolutionKernel::kMaxSize];
    int32_t weights[ConvolutionKernel::kMaxSize * ConvolutionKernel::kMaxSize];
    for (size_t t = 0; t < tapCount; ++t) weights[t] = plan.taps[t].coefficient;
    for (int32_t y = firstRow; y < lastRow; ++y) {
        uint8_t* out = dst + stride * static_cast<size_t>(y);
        const bool interiorRow = hasInterior && y >= half && y < height - half;
        if (!interiorRow) {
            for (int32_t x = 0; x < width; ++x)
                ConvolvePixel(src, stride, width, height, plan, x, y, out + 3 * static_cast<size_t>(x));
            continue;
        }
        // Byte 0 handed to the interior loop is the first pixel with all its
        // neighbours, 3 x half bytes into the row.
        for (size_t t = 0; t < tapCount; ++t)
            taps[t] = src + stride * static_cast<size_t>(y + plan.taps[t].row - half) + 3 * half +
                      plan.taps[t].byteOffset;
        interior(taps, weights, tapCount, 0, 3 * (width - 2 * half), plan.table.data(),
                 static_cast<int32_t>(plan.lowestSum), out + 3 * half);
        for (int32_t x = 0; x < half; ++x) {
            ConvolvePixel(src, stride, width, height, plan, x, y, out + 3 * static_cast<size_t>(x));
            const int32_t mirror = width - 1 - x;
            ConvolvePixel(src, stride, width, height, plan, mirror, y,
                          out + 3 * static_cast<size_t>(mirror));
        }
    }
}

void ConvolveAll(const uint8_t* src, uint8_t* dst, const DibLayout& layout, const Plan& plan) {
    const bool tabled = !plan.table.empty();
    const bool fits16 = plan.lowestSum >= INT16_MIN && plan.highestSum <= INT16_MAX;
    const bool fits32 = plan.lowestSum >= INT32_MIN && plan.highestSum <= INT32_MAX;
    const InteriorFunction interior = PickInterior(fits16);
    // Heavier kernels make smaller pictures worth a second core.
    const size_t work = layout.stride * std::max<size_t>(1, plan.taps.size());
    ParallelRows(layout.height, work, [&](int32_t first, int32_t last) {
        if (tabled && fits32) {
            ConvolveBand(src, dst, layout, plan, interior, first, last);
            return;
        }
        for (int32_t y = first; y < last; ++y)
            for (int32_t x = 0; x < layout.width; ++x)
                ConvolvePixel(src, layout.stride, layout.width, layout.height, plan, x, y,
                              dst + layout.stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x));
    });
}

}  // namespace

bool CImage::Convolve(std::string_view text) {
    const auto kernel = ParseConvolutionKernel(text);
    if (!kernel) return false;
    const auto layout = GetLayout();
    if (!layout || layout->bitCount != 24) return false;
    Plan plan;
    if (!BuildPlan(*kernel, plan)) return false;
    DibLayout filtered;
    MemoryBlock block = NewDibLike(GetDib(), *layout, layout->width, layout->height, filtered);
    if (!block) return false;
    ConvolveAll(GetDib() + layout->bitsOffset, block.data() + filtered.bitsOffset, *layout, plan);
    return ReplaceDib(std::move(block));
}

}  // namespace vlx
