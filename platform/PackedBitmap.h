#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/MemoryBlock.h"

namespace vlx {

// The packed device-independent bitmap: a 40-byte information header, a
// colour table of 4-byte entries, then rows padded to 4 bytes, bottom row
// first. All fields little-endian.
#pragma pack(push, 1)
struct BitmapInfoHeader {
    uint32_t size;           // 40
    int32_t width;
    int32_t height;          // positive: bottom-up
    uint16_t planes;         // 1
    uint16_t bitCount;       // 1, 4, 8, 24 (16, 32 as conversion input)
    uint32_t compression;    // 0
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};

struct RgbQuad {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(sizeof(RgbQuad) == 4);

constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kDefaultPelsPerMeter = 2954;  // 75 dpi
constexpr uint32_t kMaxPaletteEntries = 256;

// Where things are in a packed bitmap.
struct DibLayout {
    int32_t width = 0;
    int32_t height = 0;
    int bitCount = 0;
    uint32_t entries = 0;       // colour-table entries
    size_t stride = 0;          // bytes per row
    size_t bitsOffset = 0;      // header + colour table
    size_t imageBytes = 0;      // stride * height
    size_t totalBytes = 0;      // bitsOffset + imageBytes
};

inline BitmapInfoHeader ReadInfoHeader(const uint8_t* dib) {
    BitmapInfoHeader h;
    std::memcpy(&h, dib, sizeof h);
    return h;
}
inline void WriteInfoHeader(uint8_t* dib, const BitmapInfoHeader& h) { std::memcpy(dib, &h, sizeof h); }

// Row stride in bytes, ((width * bits + 31) / 32) * 4; nothing on overflow.
std::optional<size_t> DibStride(int64_t width, int bitCount);

// Colour-table entry count the header implies: colours used when non-zero,
// otherwise 2, 16 or 256 for 1, 4 or 8 bits, otherwise 0.
uint32_t DibPaletteEntries(const BitmapInfoHeader& h);

// Layout of a picture to be built, with every size checked for overflow and
// against MemoryBlock::kMaxSize. Nothing for a size that cannot be held.
std::optional<DibLayout> ComputeDibLayout(int64_t width, int64_t height, int bitCount,
                                          uint32_t entries);

// Checks a block that comes from outside before any pixel work: header size
// 40, planes 1, bit count 1/4/8/16/24/32, compression 0, width and height
// positive, at most 256 colour-table entries, and a block large enough for
// header, colour table and stride * height.
std::optional<DibLayout> ValidateDib(const uint8_t* dib, size_t size);

// A new zero-filled packed bitmap with its header filled in (colours used =
// entries for palette pictures, image size = stride * height). Empty block
// when the size cannot be held or allocated.
MemoryBlock CreateDib(int64_t width, int64_t height, int bitCount, uint32_t entries,
                      int32_t xPelsPerMeter = kDefaultPelsPerMeter,
                      int32_t yPelsPerMeter = kDefaultPelsPerMeter);

inline RgbQuad* DibPalette(uint8_t* dib) { return reinterpret_cast<RgbQuad*>(dib + kInfoHeaderSize); }
inline const RgbQuad* DibPalette(const uint8_t* dib) {
    return reinterpret_cast<const RgbQuad*>(dib + kInfoHeaderSize);
}

// Conversions between dots per inch and pixels per metre.
int32_t DpiToPelsPerMeter(double dpi);
double PelsPerMeterToDpi(int32_t ppm);

}  // namespace vlx
