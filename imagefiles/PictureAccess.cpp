/*
 * Gives writers a view of a picture and gives readers a new block to fill. A view gathers the
 * layout, header, colour table and start of the rows from a packed bitmap that has passed
 * validation. A build computes the layout, creates the bitmap and passes it to AdviseLargePages.
 * FillGreyPalette spreads grey tones evenly from black to white.
 */
#include "imagefiles/PictureAccess.h"

#include "image/CImage.h"
#include "platform/LargePages.h"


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
    // An indexed picture given no entry count gets a full table, so 8 bits gives 256 entries.
    if (bitCount <= 8 && entries == 0) entries = 1u << bitCount;
    auto layout = ComputeDibLayout(width, height, bitCount, entries);
    if (!layout) return std::nullopt;
    MemoryBlock block = CreateDib(width, height, bitCount, entries, xPelsPerMeter, yPelsPerMeter);
    if (!block) return std::nullopt;
    AdviseLargePages(block);
    return PictureBuild{std::move(block), *layout};
}


void FillGreyPalette(RgbQuad* palette, uint32_t entries) {
    // With fewer than two entries the step below would divide by zero, so the table is left as it
    // is.
    if (entries < 2) return;
    for (uint32_t i = 0; i < entries; ++i) {
        // With 16 entries the tones step by 17: 0, 17, …, 255.
        const auto v = static_cast<uint8_t>(i * 255 / (entries - 1));
        palette[i] = RgbQuad{v, v, v, 0};
    }
}

}  // namespace vlx
