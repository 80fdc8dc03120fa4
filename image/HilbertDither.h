#pragma once
#include <cstddef>
#include <cstdint>

#include "image/NearestColour.h"
#include "platform/PackedBitmap.h"

namespace vlx {

// Where the palette pictures are written: 8 or 4 bits per index.
struct IndexTarget {
    uint8_t* bits;
    size_t stride;
    int bitCount;
};

// Error diffusion along a Hilbert curve: each pixel, visited in curve order,
// is corrected by the weighted errors of the last 16 pixels visited (the
// newest weighs 256 times the oldest), mapped to a palette index through a
// cache of 2^18 entries keyed by the top 6 bits of each corrected channel,
// and leaves its own error behind. False when memory runs out.
bool DitherHilbert(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                   const IndexTarget& target, const RgbQuad* palette, uint32_t entries,
                   NearestColour& nearest);

// Maps every pixel to its nearest palette colour.
void MapNearest(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                const IndexTarget& target, NearestColour& nearest);

}  // namespace vlx
