#include "image/BlackWhite.h"

#include <vector>

#include "image/GreyRow.h"

namespace vlx {
namespace {

// The 8 x 8 Bayer index matrix times 4.
constexpr uint8_t kOrderedDither[8][8] = {
    {0, 192, 48, 240, 12, 204, 60, 252},   {128, 64, 176, 112, 140, 76, 188, 124},
    {32, 224, 16, 208, 44, 236, 28, 220},  {160, 96, 144, 80, 172, 108, 156, 92},
    {8, 200, 56, 248, 4, 196, 52, 244},    {136, 72, 184, 120, 132, 68, 180, 116},
    {40, 232, 24, 216, 36, 228, 20, 212},  {168, 104, 152, 88, 164, 100, 148, 84},
};

}  // namespace

bool QuantizeBlackWhite(CImage& image, int dither) {
    auto layout = image.GetLayout();
    if (!layout || layout->bitCount != 24) return false;
    auto outLayout = ComputeDibLayout(layout->width, layout->height, 1, 2);
    MemoryBlock block = outLayout ? MemoryBlock::Allocate(outLayout->totalBytes) : MemoryBlock{};
    if (!block) {
        image.ToGrey();  // the grey step stays done, as it would have been
        return false;
    }
    BitmapInfoHeader h = ReadInfoHeader(image.GetDib());
    h.bitCount = 1;
    h.clrUsed = h.clrImportant = 2;
    h.sizeImage = static_cast<uint32_t>(outLayout->imageBytes);
    WriteInfoHeader(block.data(), h);
    RgbQuad* palette = DibPalette(block.data());
    palette[0] = RgbQuad{0, 0, 0, 0};
    palette[1] = RgbQuad{255, 255, 255, 255};

    // The grey picture is only read here, so its values go straight to the
    // threshold rather than back into a block about to be freed.
    const uint8_t* src = image.GetDib() + layout->bitsOffset;
    uint8_t* dst = block.data() + outLayout->bitsOffset;
    std::vector<uint8_t> grey(static_cast<size_t>(layout->width) + 8);
    for (int32_t y = 0; y < layout->height; ++y) {
        uint8_t* out = dst + outLayout->stride * static_cast<size_t>(y);
        GreyValues24(src + layout->stride * static_cast<size_t>(y), layout->width, grey.data());
        // Whole bytes of 8 pixels; `grey` stays 0 past the width, which
        // leaves the padding bits of the last byte 0.
        const uint8_t* matrix = kOrderedDither[y & 7];
        for (int32_t x = 0; x < layout->width; x += 8) {
            const uint8_t* v = grey.data() + x;
            uint32_t byte = 0;
            if (dither == 1) {
                for (int i = 0; i < 8; ++i) byte |= static_cast<uint32_t>(matrix[i] < v[i]) << (7 - i);
            } else {
                for (int i = 0; i < 8; ++i) byte |= static_cast<uint32_t>(v[i] >> 7) << (7 - i);
            }
            out[x >> 3] = static_cast<uint8_t>(byte);
        }
    }
    image.SetTransparentWord(GreyTransparentWord(image.GetTransparentWord()));
    return image.ReplaceDib(std::move(block));
}

}  // namespace vlx
