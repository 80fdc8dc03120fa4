// Mirrors, done in place: rows or pixels trade places, so nothing needs to
// be allocated for the pixels and nothing can fail half-way.
#include <algorithm>
#include <array>
#include <cstring>

#include "image/CImage.h"
#include "image/ParallelRows.h"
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

// Each byte with its bits in the opposite order.
constexpr auto kReversedBits = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int bit = 0; bit < 8; ++bit) r |= ((v >> bit) & 1) << (7 - bit);
        table[v] = static_cast<uint8_t>(r);
    }
    return table;
}();

// Packed rows reversed in place, a byte at a time: the used bytes trade
// ends with their pixels reversed inside each byte, which leaves the row's
// pixels reversed but starting after what were its trailing padding bits;
// a shift across the row drops those and clears the bits past the last
// pixel. Padding bytes are cleared.
void ReversePackedPixels(uint8_t* bits, const DibLayout& layout) {
    const size_t stride = layout.stride;
    const int bitCount = layout.bitCount;
    const size_t usedBits = static_cast<size_t>(layout.width) * static_cast<size_t>(bitCount);
    const size_t used = (usedBits + 7) / 8;
    const int shift = static_cast<int>(used * 8 - usedBits);
    if (used == 0) return;
    auto reverseByte = [bitCount](uint8_t v) {
        return bitCount == 1 ? kReversedBits[v] : static_cast<uint8_t>((v << 4) | (v >> 4));
    };
    ParallelRows(layout.height, stride, [&](int32_t first, int32_t last) {
        for (int32_t row = first; row < last; ++row) {
            uint8_t* line = bits + stride * static_cast<size_t>(row);
            for (size_t i = 0, j = used - 1; i < j; ++i, --j) {
                const uint8_t front = line[i];
                line[i] = reverseByte(line[j]);
                line[j] = reverseByte(front);
            }
            if (used % 2 == 1) line[used / 2] = reverseByte(line[used / 2]);
            if (shift != 0) {
                for (size_t i = 0; i + 1 < used; ++i)
                    line[i] = static_cast<uint8_t>((line[i] << shift) | (line[i + 1] >> (8 - shift)));
                line[used - 1] = static_cast<uint8_t>(line[used - 1] << shift);
            }
            std::memset(line + used, 0, stride - used);
        }
    });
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
        case 4: ReversePackedPixels(bits, *layout); return true;
        default: return false;
    }
}

}  // namespace vlx
