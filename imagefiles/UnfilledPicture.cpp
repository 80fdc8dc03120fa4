/*
 * Builds a packed bitmap with its header written and its header and colour table zeroed, but with
 * the pixel rows left as malloc returned them. It returns the block together with its layout, and
 * the caller must then write every row byte itself.
 */
#include "imagefiles/UnfilledPicture.h"

#include <cstdlib>
#include <cstring>

#include "platform/LargePages.h"

namespace vlx {

std::optional<PictureBuild> BuildUnfilledPicture(int64_t width, int64_t height, int bitCount, uint32_t entries,
                                                 int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
    if (bitCount <= 8 && entries == 0) entries = 1u << bitCount;
    auto layout = ComputeDibLayout(width, height, bitCount, entries);
    if (!layout) return std::nullopt;
    // ComputeDibLayout has already bounded totalBytes by kMaxSize, so this size needs no check of
    // its own.
    MemoryBlock block = MemoryBlock::Adopt(std::malloc(layout->totalBytes), layout->totalBytes);
    if (!block) return std::nullopt;
    // Only bytes before bitsOffset are cleared; the rows from bitsOffset to totalBytes are left
    // untouched.
    std::memset(block.data(), 0, layout->bitsOffset);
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
    AdviseLargePages(block);
    return PictureBuild{std::move(block), *layout};
}

}  // namespace vlx
