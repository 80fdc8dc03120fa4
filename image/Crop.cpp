/*
 * Copies a rectangle of the picture into a new block of the same format and swaps it in with
 * ReplaceDib. Rows of 8 bits or more are copied with one memcpy each. Rows of 1 or 4 bits are
 * moved pixel by pixel, because keep.left need not fall on a byte boundary.
 */
#include <cstring>
#include <utility>

#include "image/CImage.h"
#include "image/RebuiltDib.h"

namespace vlx {

bool CImage::Crop(const Rect& keep) {
    const auto layout = GetLayout();
    if (!layout) return false;
    if (keep.IsEmpty() || keep.left < 0 || keep.top < 0 || keep.right > layout->width ||
        keep.bottom > layout->height)
        return false;
    const int32_t width = keep.Width();
    const int32_t height = keep.Height();
    // The bounds are already checked, so a full-size rectangle can only be the whole picture.
    if (width == layout->width && height == layout->height) return true;

    DibLayout cropped;
    MemoryBlock block = NewDibLike(GetDib(), *layout, width, height, cropped);
    if (!block) return false;
    const uint8_t* src = GetDib() + layout->bitsOffset;
    uint8_t* dst = block.data() + cropped.bitsOffset;
    // Lines are counted from the top, memory rows from the bottom.
    const int32_t firstRow = layout->height - keep.bottom;
    const int bits = layout->bitCount;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = src + layout->stride * static_cast<size_t>(firstRow + row);
        uint8_t* out = dst + cropped.stride * static_cast<size_t>(row);
        if (bits >= 8) {
            const size_t pixelBytes = static_cast<size_t>(bits / 8);
            std::memcpy(out, in + pixelBytes * static_cast<size_t>(keep.left),
                        pixelBytes * static_cast<size_t>(width));
        } else {
            for (int32_t x = 0; x < width; ++x)
                OrPackedPixel(out, x, PackedPixel(in, keep.left + x, bits), bits);
        }
    }
    return ReplaceDib(std::move(block));
}

}  // namespace vlx
