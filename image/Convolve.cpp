// Convolution of 24-bit pictures. The source block is only read and a new
// block written, so filtered values never feed later taps.
//
// Pixels whose whole neighbourhood lies inside the picture go through a
// vectorisable path: one row at a time, the colour bytes of a row are
// treated as one long byte array (a tap s columns away is 3 s bytes away),
// each non-zero tap adds coefficient x byte into a short accumulator
// array, and a table maps each possible sum to its output byte. The narrow
// frame along the edges, where missing neighbours take the pixel's own
// value, is done pixel by pixel.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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
constexpr int32_t kChunk = 1024;  // bytes per accumulator pass, kept in the L1 cache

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

// Bytes [first, last) of one interior row; `rows[r]` is the source row
// under kernel row r.
template <typename Acc>
__attribute__((target_clones("avx2", "default"))) void InteriorBytes(
    const uint8_t* const* rows, const Tap* taps, size_t tapCount, int32_t first, int32_t last,
    const uint8_t* table, int32_t lowestSum, uint8_t* out) {
    alignas(64) Acc acc[kChunk];
    for (int32_t start = first; start < last; start += kChunk) {
        const int32_t n = std::min(kChunk, last - start);
        std::fill(acc, acc + n, Acc{0});
        for (size_t t = 0; t < tapCount; ++t) {
            const uint8_t* p = rows[taps[t].row] + start + taps[t].byteOffset;
            const Acc c = static_cast<Acc>(taps[t].coefficient);
            for (int32_t i = 0; i < n; ++i) acc[i] = static_cast<Acc>(acc[i] + c * p[i]);
        }
        for (int32_t i = 0; i < n; ++i) out[start + i] = table[acc[i] - lowestSum];
    }
}

template <typename Acc>
void ConvolveBand(const uint8_t* src, uint8_t* dst, const DibLayout& layout, const Plan& plan,
                  int32_t firstRow, int32_t lastRow) {
    const int32_t width = layout.width;
    const int32_t height = layout.height;
    const size_t stride = layout.stride;
    const int32_t half = plan.kernel->size / 2;
    const bool hasInterior = width > 2 * half && height > 2 * half;
    const uint8_t* rows[ConvolutionKernel::kMaxSize];
    for (int32_t y = firstRow; y < lastRow; ++y) {
        uint8_t* out = dst + stride * static_cast<size_t>(y);
        const bool interiorRow = hasInterior && y >= half && y < height - half;
        if (!interiorRow) {
            for (int32_t x = 0; x < width; ++x)
                ConvolvePixel(src, stride, width, height, plan, x, y, out + 3 * static_cast<size_t>(x));
            continue;
        }
        for (int32_t r = 0; r < plan.kernel->size; ++r)
            rows[r] = src + stride * static_cast<size_t>(y + r - half);
        InteriorBytes<Acc>(rows, plan.taps.data(), plan.taps.size(), 3 * half,
                           3 * (width - half), plan.table.data(),
                           static_cast<int32_t>(plan.lowestSum), out);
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
    // Heavier kernels make smaller rows worth a second core.
    const size_t work = layout.stride * std::max<size_t>(1, plan.taps.size());
    ParallelRows(layout.height, work, [&](int32_t first, int32_t last) {
        if (tabled && fits16)
            ConvolveBand<int16_t>(src, dst, layout, plan, first, last);
        else if (tabled && fits32)
            ConvolveBand<int32_t>(src, dst, layout, plan, first, last);
        else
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
