// Quarter and half turns.
#include <algorithm>
#include <cstring>
#include <utility>

#include "image/CImage.h"
#include "image/ParallelRows.h"
#include "image/RebuiltDib.h"

namespace vlx {

namespace {

// Where a pixel of the rotated picture comes from. With W x H the old size,
// memory row 0 at the bottom: a counter-clockwise turn puts old (x, y) at
// new (H - 1 - y, x), a clockwise turn at new (y, W - 1 - x). For new row
// `row`, the old column is fixed and the old row walks with the new column.
struct QuarterTurn {
    bool clockwise;
    int32_t oldWidth;
    int32_t oldHeight;

    int32_t SourceColumn(int32_t row) const { return clockwise ? oldWidth - 1 - row : row; }
    int32_t SourceRow(int32_t column) const { return clockwise ? column : oldHeight - 1 - column; }
};

// Whole-byte pixels, in square tiles small enough that a tile's old rows
// and new rows both stay in the first-level cache.
template <size_t kPixelBytes>
void TurnWholeBytes(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                    int32_t newWidth, int32_t newHeight, const QuarterTurn& turn) {
    constexpr int32_t kTile = 32;
    ParallelRows(newHeight, dstStride, [&](int32_t first, int32_t last) {
        for (int32_t rowTile = first; rowTile < last; rowTile += kTile) {
            const int32_t rowEnd = std::min(last, rowTile + kTile);
            for (int32_t columnTile = 0; columnTile < newWidth; columnTile += kTile) {
                const int32_t columnEnd = std::min(newWidth, columnTile + kTile);
                const uint8_t* srcRows[kTile];
                for (int32_t c = columnTile; c < columnEnd; ++c)
                    srcRows[c - columnTile] = src + srcStride * static_cast<size_t>(turn.SourceRow(c));
                const int32_t count = columnEnd - columnTile;
                for (int32_t row = rowTile; row < rowEnd; ++row) {
                    const size_t in = kPixelBytes * static_cast<size_t>(turn.SourceColumn(row));
                    uint8_t* out = dst + dstStride * static_cast<size_t>(row) +
                                   kPixelBytes * static_cast<size_t>(columnTile);
                    int32_t c = 0;
                    if constexpr (kPixelBytes == 3) {
                        // Four bytes at a time: the extra byte is overwritten by
                        // the next pixel of the row, so only the row's very last
                        // pixel, and a read that would leave the old row, need
                        // the exact three.
                        if (in + 4 <= srcStride) {
                            const int32_t wide = columnEnd == newWidth ? count - 1 : count;
                            for (; c < wide; ++c, out += 3) std::memcpy(out, srcRows[c] + in, 4);
                        }
                    }
                    for (; c < count; ++c, out += kPixelBytes)
                        std::memcpy(out, srcRows[c] + in, kPixelBytes);
                }
            }
        }
    });
}

// A half turn of whole-byte pixels in one pass: each row trades places
// with its opposite, reversed, as both mirrors in turn would leave it
// (padding bytes cleared).
void HalfTurnWholeBytes(uint8_t* bits, const DibLayout& layout) {
    const size_t stride = layout.stride;
    const int32_t width = layout.width;
    const int32_t height = layout.height;
    const size_t pixel = static_cast<size_t>(layout.bitCount / 8);
    const size_t used = pixel * static_cast<size_t>(width);
    auto swapPixels = [pixel](uint8_t* a, uint8_t* b) {
        for (size_t k = 0; k < pixel; ++k) std::swap(a[k], b[k]);
    };
    ParallelRows((height + 1) / 2, stride * 2, [&](int32_t first, int32_t last) {
        for (int32_t row = first; row < last; ++row) {
            uint8_t* a = bits + stride * static_cast<size_t>(row);
            uint8_t* b = bits + stride * static_cast<size_t>(height - 1 - row);
            if (a == b) {  // the middle row of an odd height: reversed alone
                for (int32_t x = 0; x < width / 2; ++x)
                    swapPixels(a + pixel * static_cast<size_t>(x), a + pixel * static_cast<size_t>(width - 1 - x));
            } else {
                for (int32_t x = 0; x < width; ++x)
                    swapPixels(a + pixel * static_cast<size_t>(x), b + pixel * static_cast<size_t>(width - 1 - x));
            }
            std::memset(a + used, 0, stride - used);
            std::memset(b + used, 0, stride - used);
        }
    });
}

void TurnPacked(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                int32_t newWidth, int32_t newHeight, int bits, const QuarterTurn& turn) {
    for (int32_t row = 0; row < newHeight; ++row) {
        uint8_t* out = dst + dstStride * static_cast<size_t>(row);
        const int32_t x = turn.SourceColumn(row);
        for (int32_t column = 0; column < newWidth; ++column) {
            const uint8_t* in = src + srcStride * static_cast<size_t>(turn.SourceRow(column));
            OrPackedPixel(out, column, PackedPixel(in, x, bits), bits);
        }
    }
}

}  // namespace

bool CImage::Rotate(int type) {
    const auto layout = GetLayout();
    if (!layout) return false;
    const int bits = layout->bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    if (type == 2 && (bits == 8 || bits == 24)) {
        HalfTurnWholeBytes(GetDib() + layout->bitsOffset, *layout);
        return true;
    }
    if (type == 2) {
        if (!MirrorVertical()) return false;
        if (MirrorHorizontal()) return true;
        MirrorVertical();  // cannot fail: puts the picture back as it was
        return false;
    }
    if (type != 1 && type != 3) return false;

    const int32_t newWidth = layout->height;
    const int32_t newHeight = layout->width;
    DibLayout turned;
    MemoryBlock block = NewDibLike(GetDib(), *layout, newWidth, newHeight, turned);
    if (!block) return false;
    // A turned page keeps its physical size: the resolutions trade axes too.
    BitmapInfoHeader h = ReadInfoHeader(block.data());
    std::swap(h.xPelsPerMeter, h.yPelsPerMeter);
    h.sizeImage = static_cast<uint32_t>(turned.imageBytes);
    WriteInfoHeader(block.data(), h);

    const QuarterTurn turn{type == 3, layout->width, layout->height};
    const uint8_t* src = GetDib() + layout->bitsOffset;
    uint8_t* dst = block.data() + turned.bitsOffset;
    if (bits == 24)
        TurnWholeBytes<3>(src, layout->stride, dst, turned.stride, newWidth, newHeight, turn);
    else if (bits == 8)
        TurnWholeBytes<1>(src, layout->stride, dst, turned.stride, newWidth, newHeight, turn);
    else
        TurnPacked(src, layout->stride, dst, turned.stride, newWidth, newHeight, bits, turn);
    return ReplaceDib(std::move(block));
}

}  // namespace vlx
