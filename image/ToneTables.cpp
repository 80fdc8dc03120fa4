/*
 * Builds the per-channel tables and applies them: on a 24-bit picture to every pixel's colour
 * bytes, split over bands of rows, and to the transparent colour; on palette depths to the
 * colour-table entries only.
 */
#include "image/ToneTables.h"

#include <cstring>

#include "image/CImage.h"
#include "image/ParallelRows.h"

namespace vlx {

ToneTables ToneTables::Uniform(const uint8_t (&table)[256]) {
    ToneTables t;
    // Blue, green, red order, the order of a 24-bit pixel's bytes.
    std::memcpy(t.blue, table, 256);
    std::memcpy(t.green, table, 256);
    std::memcpy(t.red, table, 256);
    return t;
}

bool AcceptsTonalOperation(const CImage& image) {
    const int bits = image.GetBitCount();
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

namespace {

void ApplyToPixels(CImage& image, const DibLayout& layout, const ToneTables& t) {
    uint8_t* const bits = image.GetDib() + layout.bitsOffset;
    const size_t stride = layout.stride;
    const int32_t width = layout.width;
    ParallelRows(layout.height, stride, [&](int32_t first, int32_t last) {
        for (int32_t row = first; row < last; ++row) {
            uint8_t* p = bits + stride * static_cast<size_t>(row);
            // Steps three bytes per pixel and stops at the width, so the padding bytes after each
            // row are never touched.
            for (int32_t x = 0; x < width; ++x, p += 3) {
                p[0] = t.blue[p[0]];
                p[1] = t.green[p[1]];
                p[2] = t.red[p[2]];
            }
        }
    });
    // In the colour word red is the low byte, green the next and blue bits 16 to 23; 0x00FF8000
    // looks up red 0x00, green 0x80 and blue 0xFF, and the mapped word is set back.
    uint32_t colour = 0;
    if (image.GetTransparentColour(colour)) {
        const uint32_t red = t.red[colour & 0xFF];
        const uint32_t green = t.green[(colour >> 8) & 0xFF];
        const uint32_t blue = t.blue[(colour >> 16) & 0xFF];
        image.SetTransparentColour(red | (green << 8) | (blue << 16), true);
    }
}

}  // namespace

bool ApplyToneTables(CImage& image, const ToneTables& tables) {
    if (!AcceptsTonalOperation(image)) return false;
    const auto layout = image.GetLayout();
    // A picture without a layout fails here, after the bit count is checked.
    if (!layout) return false;
    if (layout->bitCount == 24) {
        ApplyToPixels(image, *layout, tables);
        return true;
    }
    // Only the first `entries` colour-table entries are mapped.
    RgbQuad* palette = image.GetPalette();
    for (uint32_t i = 0; i < layout->entries; ++i) {
        palette[i].blue = tables.blue[palette[i].blue];
        palette[i].green = tables.green[palette[i].green];
        palette[i].red = tables.red[palette[i].red];
    }
    return true;
}

}  // namespace vlx
