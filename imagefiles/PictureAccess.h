#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/MemoryBlock.h"
#include "platform/PackedBitmap.h"

namespace vlx {

class CImage;

// What a writer needs to know about the picture it stores: the layout, the
// header as it stands, the colour table and the rows.
struct PictureView {
    DibLayout layout;
    BitmapInfoHeader header{};
    const uint8_t* dib = nullptr;
    const RgbQuad* palette = nullptr;
    const uint8_t* bits = nullptr;
    // Colours used, or 2^bits when that is 0 (0 for true-colour pictures).
    uint32_t colourCount = 0;

    // Row y counted from the top of the picture.
    const uint8_t* RowFromTop(int32_t y) const {
        return bits + layout.stride * static_cast<size_t>(layout.height - 1 - y);
    }
    const uint8_t* RowFromBottom(int32_t y) const {
        return bits + layout.stride * static_cast<size_t>(y);
    }
};

// Nothing for an empty, swapped or inconsistent picture.
std::optional<PictureView> ViewPicture(const CImage& image);

// A picture being built by a reader: a zero-filled packed bitmap and where
// its parts are.
struct PictureBuild {
    MemoryBlock block;
    DibLayout layout;

    RgbQuad* Palette() { return DibPalette(block.data()); }
    uint8_t* RowFromTop(int32_t y) {
        return block.data() + layout.bitsOffset + layout.stride * static_cast<size_t>(layout.height - 1 - y);
    }
    uint8_t* RowFromBottom(int32_t y) {
        return block.data() + layout.bitsOffset + layout.stride * static_cast<size_t>(y);
    }
};

// Nothing when the size cannot be held or allocated; resolution 0 means
// "none given" and is left to the loader.
std::optional<PictureBuild> BuildPicture(int64_t width, int64_t height, int bitCount, uint32_t entries,
                                         int32_t xPelsPerMeter = 0, int32_t yPelsPerMeter = 0);

// Bounded little- and big-endian reads; callers check the bounds first.
inline uint16_t Le16(std::span<const uint8_t> d, size_t at) {
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
inline uint32_t Le32(std::span<const uint8_t> d, size_t at) {
    return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
           (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Grey table with `entries` evenly spaced tones from black to white.
void FillGreyPalette(RgbQuad* palette, uint32_t entries);

}  // namespace vlx
