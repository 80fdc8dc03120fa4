#include "imagefiles/PictureAccess.h"

#include "image/CImage.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vlx {

std::optional<PictureView> ViewPicture(const CImage& image) {
    if (!image.HasImage()) return std::nullopt;
    auto layout = ValidateDib(image.GetDib(), image.GetDibSize());
    if (!layout) return std::nullopt;
    PictureView view;
    view.layout = *layout;
    view.dib = image.GetDib();
    view.header = ReadInfoHeader(view.dib);
    view.palette = DibPalette(view.dib);
    view.bits = view.dib + layout->bitsOffset;
    view.colourCount = layout->entries;
    return view;
}

std::optional<PictureBuild> BuildPicture(int64_t width, int64_t height, int bitCount, uint32_t entries,
                                         int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
    if (bitCount <= 8 && entries == 0) entries = 1u << bitCount;
    auto layout = ComputeDibLayout(width, height, bitCount, entries);
    if (!layout) return std::nullopt;
    MemoryBlock block = CreateDib(width, height, bitCount, entries, xPelsPerMeter, yPelsPerMeter);
    if (!block) return std::nullopt;
    AdviseLargePages(block);
    return PictureBuild{std::move(block), *layout};
}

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

void FillGreyPalette(RgbQuad* palette, uint32_t entries) {
    if (entries < 2) return;
    for (uint32_t i = 0; i < entries; ++i) {
        const auto v = static_cast<uint8_t>(i * 255 / (entries - 1));
        palette[i] = RgbQuad{v, v, v, 0};
    }
}

}  // namespace vlx
