#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/MemoryBlock.h"
#include "platform/PackedBitmap.h"

namespace vlx {

class CImage;

// Helpers shared by the writers and readers that go through libjpeg, libtiff
// and libpng: a read-only view of a picture's rows from the top, palette
// lookups, resolution conversions and installing a decoded picture.
namespace codec {

// A picture's block seen by a writer. Row y counts from the top.
struct PictureView {
    DibLayout layout;
    const RgbQuad* palette = nullptr;
    const uint8_t* bits = nullptr;

    const uint8_t* TopRow(int32_t y) const {
        return bits + layout.stride * static_cast<size_t>(layout.height - 1 - y);
    }
    // Bytes of pixel data in one row, without the padding.
    size_t RowBytes() const { return (static_cast<size_t>(layout.width) * layout.bitCount + 7) / 8; }
};

// Nothing for an empty, swapped or malformed picture.
std::optional<PictureView> ViewPicture(const CImage& image);

// True when every colour-table entry has equal red, green and blue.
bool IsAllGrey(const RgbQuad* palette, uint32_t entries);

// Index -> grey level (the entry's red) for 8-bit pixels. Indices past the
// colour table map to 0, so a stray index never reads outside the table.
using GreyLookup = std::array<uint8_t, 256>;
GreyLookup MakeGreyLookup(const RgbQuad* palette, uint32_t entries);
// True when every index is its own grey level (the usual 256-grey ramp): the
// rows then hold grey levels already and need no mapping.
bool IsIdentity(const GreyLookup& lookup);
void MapToGrey(const uint8_t* src, uint8_t* dst, size_t count, const GreyLookup& lookup);

// Blue-green-red pixels to red-green-blue; src and dst may be the same row.
void SwapRedBlue(const uint8_t* src, uint8_t* dst, size_t pixels);

// Pixels per metre as a whole number of dots per inch (truncated), clamped
// to 0..max.
uint32_t PelsPerMeterToWholeDpi(int32_t ppm, uint32_t max);

// Resolutions read from files: dots per inch or per centimetre to pixels per
// metre; anything below 1 (or beyond what a header holds) gives the 75 dpi
// default.
int32_t PelsPerMeterFromDpi(double dpi);
int32_t PelsPerMeterFromDpcm(double dpcm);
int32_t UsablePelsPerMeter(double ppm);

// An ascending grey ramp of 2^bits entries: entry v shows v * 255 / (2^bits - 1).
void FillGreyRamp(uint8_t* dib, int bits);

// Hands a freshly decoded block to `image` with its attributes. False (and
// `image` untouched) when the block is refused.
bool InstallPicture(CImage& image, MemoryBlock block, int colourType, uint32_t transparentWord,
                    int sourceFormat);

}  // namespace codec
}  // namespace vlx
