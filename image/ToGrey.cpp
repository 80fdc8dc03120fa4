/*
 * Greys a picture: a 24-bit picture has each row's pixels rewritten and its transparent colour
 * converted, while 8 bits and below change only the colour table.
 */
#include "image/CImage.h"
#include "image/GreyRow.h"

namespace vlx {

bool CImage::ToGrey() {
    auto layout = GetLayout();
    if (!layout) return false;
    if (layout->bitCount == 24) {
        uint8_t* bits = dib_.data() + layout->bitsOffset;
        // The callback does nothing with each pixel.
        for (int32_t y = 0; y < layout->height; ++y)
            GreyRow24(bits + layout->stride * static_cast<size_t>(y), layout->width, [](int32_t, uint8_t) {});
        transparent_ = GreyTransparentWord(transparent_);
        return true;
    }
    if (layout->bitCount > 8) return false;  // 16 and 32 bits are converted first
    RgbQuad* palette = DibPalette(dib_.data());
    // Pixel indices stay as they are; each entry's three channels take the one grey value.
    for (uint32_t i = 0; i < layout->entries; ++i) {
        RgbQuad& q = palette[i];
        q.red = q.green = q.blue = GreyValue(q.red, q.green, q.blue);
    }
    return true;
}

}  // namespace vlx
