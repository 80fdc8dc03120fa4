/*
 * Sizes, checks and creates packed bitmaps. DibStride and ComputeDibLayout derive every offset
 * with overflow checks, ValidateDib applies them to a header read from an outside block, and
 * CreateDib allocates a zero-filled block and writes its header.
 */
#include "platform/PackedBitmap.h"

#include <limits>

namespace vlx {

std::optional<size_t> DibStride(int64_t width, int bitCount) {
    if (width <= 0 || bitCount <= 0 || bitCount > 32) return std::nullopt;
    const int64_t bits = width * bitCount;  // width < 2^31, bitCount <= 32: no overflow
    // Rows round up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, which gives 12 bytes,
    // and 10 pixels at 1 bit give 4 bytes.
    const int64_t stride = ((bits + 31) / 32) * 4;
    if (stride > static_cast<int64_t>(MemoryBlock::kMaxSize)) return std::nullopt;
    return static_cast<size_t>(stride);
}

uint32_t DibPaletteEntries(const BitmapInfoHeader& h) {
    // A non-zero clrUsed is taken as is; ComputeDibLayout later refuses more than 256 entries.
    if (h.clrUsed != 0) return h.clrUsed;
    switch (h.bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

std::optional<DibLayout> ComputeDibLayout(int64_t width, int64_t height, int bitCount,
                                          uint32_t entries) {
    // A negative height, which would mean top-down rows, is refused here.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max() || entries > kMaxPaletteEntries)
        return std::nullopt;
    auto stride = DibStride(width, bitCount);
    if (!stride) return std::nullopt;
    DibLayout layout;
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    layout.bitCount = bitCount;
    layout.entries = entries;
    layout.stride = *stride;
    // For example, 8 bits with 256 entries gives 40 + 1024 = 1064.
    layout.bitsOffset = kInfoHeaderSize + 4u * entries;
    // The product is computed in 64 bits so that stride times height cannot wrap before the
    // kMaxSize check.
    const uint64_t image = static_cast<uint64_t>(*stride) * static_cast<uint64_t>(height);
    const uint64_t total = image + layout.bitsOffset;
    if (image > MemoryBlock::kMaxSize || total > MemoryBlock::kMaxSize) return std::nullopt;
    layout.imageBytes = static_cast<size_t>(image);
    layout.totalBytes = static_cast<size_t>(total);
    return layout;
}

std::optional<DibLayout> ValidateDib(const uint8_t* dib, size_t size) {
    if (!dib || size < kInfoHeaderSize) return std::nullopt;
    const BitmapInfoHeader h = ReadInfoHeader(dib);
    if (h.size != kInfoHeaderSize || h.planes != 1 || h.compression != 0) return std::nullopt;
    switch (h.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return std::nullopt;
    }
    auto layout = ComputeDibLayout(h.width, h.height, h.bitCount, DibPaletteEntries(h));
    // A block larger than the layout needs is accepted; only a short one is refused.
    if (!layout || layout->totalBytes > size) return std::nullopt;
    return layout;
}

MemoryBlock CreateDib(int64_t width, int64_t height, int bitCount, uint32_t entries,
                      int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
    // A palette picture always carries its table: clrUsed 0 would imply a full one.
    if (bitCount <= 8 && bitCount > 0 && entries == 0) entries = 1u << bitCount;
    auto layout = ComputeDibLayout(width, height, bitCount, entries);
    if (!layout) return {};
    // Allocate zero-fills, so the colour table and every pixel start as zeros.
    MemoryBlock block = MemoryBlock::Allocate(layout->totalBytes);
    if (!block) return block;
    BitmapInfoHeader h{};
    h.size = kInfoHeaderSize;
    h.width = layout->width;
    h.height = layout->height;
    h.planes = 1;
    h.bitCount = static_cast<uint16_t>(bitCount);
    h.compression = 0;
    h.sizeImage = static_cast<uint32_t>(layout->imageBytes);
    h.xPelsPerMeter = xPelsPerMeter;
    h.yPelsPerMeter = yPelsPerMeter;
    h.clrUsed = entries;
    h.clrImportant = 0;
    WriteInfoHeader(block.data(), h);
    return block;
}

// 39.37… is inches per metre, and adding 0.5 rounds to nearest: 96 dpi gives 3779.53 + 0.5, stored
// as 3780.
int32_t DpiToPelsPerMeter(double dpi) { return static_cast<int32_t>(dpi * 39.37007874015748 + 0.5); }

// 0.0254 is metres per inch, and the result is not rounded: 3780 gives 96.012.
double PelsPerMeterToDpi(int32_t ppm) { return ppm * 0.0254; }

}  // namespace vlx
