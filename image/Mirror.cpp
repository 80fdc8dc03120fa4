// Mirrors, done in place: rows or pixels trade places, so nothing needs to
// be allocated for the pixels and nothing can fail half-way.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "image/CImage.h"
#include "image/ParallelRows.h"
#include "image/RebuiltDib.h"
#include "image/ReversePixels.h"

namespace vlx {

bool CImage::MirrorVertical() {
    const auto layout = GetLayout();
    if (!layout) return false;
    uint8_t* const bits = GetDib() + layout->bitsOffset;
    const size_t stride = layout->stride;
    const int32_t height = layout->height;
    ParallelRows(height / 2, stride * 2, [&](int32_t first, int32_t last) {
        for (int32_t row = first; row < last; ++row) {
            uint8_t* a = bits + stride * static_cast<size_t>(row);
            uint8_t* b = bits + stride * static_cast<size_t>(height - 1 - row);
            std::swap_ranges(a, a + stride, b);
        }
    });
    return true;
}

namespace {

void ReverseWholeBytes(uint8_t* bits, const DibLayout& layout) {
    const size_t stride = layout.stride;
    const int32_t width = layout.width;
    const size_t pixel = static_cast<size_t>(layout.bitCount / 8);
    const size_t used = pixel * static_cast<size_t>(width);
    ParallelRows(layout.height, stride, [&](int32_t first, int32_t last) {
        for (int32_t row = first; row < last; ++row) {
            uint8_t* line = bits + stride * static_cast<size_t>(row);
            SwapReversed(line, line + pixel * static_cast<size_t>(width - width / 2), width / 2, pixel);
            // A rebuilt row carries no stray padding bytes.
            std::memset(line + used, 0, stride - used);
        }
    });
}

bool ReversePackedPixels(uint8_t* bits, const DibLayout& layout) {
    const size_t stride = layout.stride;
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[stride]);
    if (!copy) return false;
    const int bitCount = layout.bitCount;
    const int32_t width = layout.width;
    for (int32_t row = 0; row < layout.height; ++row) {
        uint8_t* line = bits + stride * static_cast<size_t>(row);
        std::memcpy(copy.get(), line, stride);
        std::memset(line, 0, stride);
        for (int32_t x = 0; x < width; ++x)
            OrPackedPixel(line, x, PackedPixel(copy.get(), width - 1 - x, bitCount), bitCount);
    }
    return true;
}

}  // namespace

bool CImage::MirrorHorizontal() {
    const auto layout = GetLayout();
    if (!layout) return false;
    uint8_t* const bits = GetDib() + layout->bitsOffset;
    switch (layout->bitCount) {
        case 8:
        case 24: ReverseWholeBytes(bits, *layout); return true;
        case 1:
        case 4: return ReversePackedPixels(bits, *layout);
        default: return false;
    }
}

}  // namespace vlx
