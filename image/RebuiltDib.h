#pragma once
#include <cstdint>

#include "platform/MemoryBlock.h"
#include "platform/PackedBitmap.h"

namespace vlx {

// A zero-filled block for a picture rebuilt from `dib` (laid out as `old`):
// the header and colour table are copied, width and height set; when the
// size changes the image-size field is recomputed. `layout` receives where
// things are in the new block. Empty when the size cannot be held or the
// memory is refused.
MemoryBlock NewDibLike(const uint8_t* dib, const DibLayout& old, int32_t width, int32_t height,
                       DibLayout& layout);

// Pixel access inside rows for the packed depths, for loops that already
// hold a row pointer.
inline uint32_t PackedPixel(const uint8_t* row, int32_t x, int bits) {
    if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
}

// ORs `value` into a row that was zero at x.
inline void OrPackedPixel(uint8_t* row, int32_t x, uint32_t value, int bits) {
    if (bits == 1)
        row[x >> 3] |= static_cast<uint8_t>((value & 1u) << (7 - (x & 7)));
    else
        row[x >> 1] |= static_cast<uint8_t>((x & 1) ? (value & 0x0Fu) : (value & 0x0Fu) << 4);
}

}  // namespace vlx
