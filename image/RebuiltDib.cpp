/*
 * Makes the block for a resized copy of a picture: the old header and colour table are copied
 * whole, then the header is patched to the new size and rewritten. The caller gets the new layout
 * to find the pixels.
 */
#include "image/RebuiltDib.h"

#include <cstring>

#include "platform/LargePages.h"

namespace vlx {

MemoryBlock NewDibLike(const uint8_t* dib, const DibLayout& old, int32_t width, int32_t height,
                       DibLayout& layout) {
    // Same bit count and palette entries as the old picture, so only the size changes; an empty
    // result means the size cannot be held, and an empty block is returned.
    const auto computed = ComputeDibLayout(width, height, old.bitCount, old.entries);
    if (!computed) return {};
    MemoryBlock block = MemoryBlock::Allocate(computed->totalBytes);
    if (!block) return block;
    AdviseLargePages(block);
    std::memcpy(block.data(), dib, old.bitsOffset);
    BitmapInfoHeader h = ReadInfoHeader(block.data());
    // The image-size field is left as copied when the size is unchanged.
    if (width != old.width || height != old.height) {
        h.width = width;
        h.height = height;
        h.sizeImage = static_cast<uint32_t>(computed->imageBytes);
    }
    WriteInfoHeader(block.data(), h);
    layout = *computed;
    return block;
}

}  // namespace vlx
