#include "image/RebuiltDib.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vlx {

namespace {

// A page-sized rebuilt block is touched for the first time by the operation
// filling it; with 4 KiB pages that costs one fault per page, a sizeable
// share of a fast operation. Large pages, where the system offers them on
// request, cut the faults 512-fold. Only a hint: refused, nothing changes.
void AdviseLargePages(MemoryBlock& block) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kLarge = size_t{2} << 20;
    if (block.size() < 2 * kLarge) return;
    const auto start = reinterpret_cast<uintptr_t>(block.data());
    const uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t last = (start + block.size()) & ~(kLarge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
#endif
}

}  // namespace

MemoryBlock NewDibLike(const uint8_t* dib, const DibLayout& old, int32_t width, int32_t height,
                       DibLayout& layout) {
    const auto computed = ComputeDibLayout(width, height, old.bitCount, old.entries);
    if (!computed) return {};
    MemoryBlock block = MemoryBlock::Allocate(computed->totalBytes);
    if (!block) return block;
    AdviseLargePages(block);
    std::memcpy(block.data(), dib, old.bitsOffset);
    BitmapInfoHeader h = ReadInfoHeader(block.data());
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
