// Quarter and half turns.
#include <cstring>
#include <utility>

#include "image/CImage.h"
#include "image/ParallelRows.h"
#include "image/QuarterTurn.h"
#include "image/RebuiltDib.h"
#include "image/ReversePixels.h"

namespace vlx {

namespace {

// A half turn of whole-byte pixels in one pass: each row trades places
// with its opposite, reversed, as both mirrors in turn would leave it
// (padding bytes cleared).
void HalfTurnWholeBytes(uint8_t* bits, const DibLayout& layout) {
    const size_t stride = layout.stride;
    const int32_t width = layout.width;
    const int32_t height = layout.height;
    const size_t pixel = static_cast<size_t>(layout.bitCount / 8);
    const size_t used = pixel * static_cast<size_t>(width);
    ParallelRows((height + 1) / 2, stride * 2, [&](int32_t first, int32_t last) {
        for (int32_t row = first; row < last; ++row) {
            uint8_t* a = bits + stride * static_cast<size_t>(row);
            uint8_t* b = bits + stride * static_cast<size_t>(height - 1 - row);
            if (a == b)  // the middle row of an odd height: reversed alone
                SwapReversed(a, a + pixel * static_cast<size_t>(width - width / 2), width / 2, pixel);
            else
                SwapReversed(a, b, width, pixel);
            std::memset(a + used, 0, stride - used);
            std::memset(b + used, 0, stride - used);
        }
    });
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
    if (type == 2) {  // packed pixels: both mirrors, which cannot fail at these depths
        MirrorVertical();
        MirrorHorizontal();
        return true;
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

    QuarterTurnJob job;
    job.src = GetDib() + layout->bitsOffset;
    job.srcStride = layout->stride;
    job.srcWidth = layout->width;
    job.srcHeight = layout->height;
    job.dst = block.data() + turned.bitsOffset;
    job.dstStride = turned.stride;
    job.bitCount = bits;
    job.clockwise = type == 3;
    TurnQuarter(job);
    return ReplaceDib(std::move(block));
}

}  // namespace vlx
