// Turns a colour picture into the grey picture of one of its channels, or of
// its grey value.
#include <cstdint>

#include "image/CImage.h"
#include "image/GreyValue.h"
#include "image/ParallelRows.h"
#include "image/ToneTables.h"

namespace vlx {

namespace {

// The kept value of a colour given as blue, green, red bytes.
inline uint8_t Pick(int channel, uint8_t blue, uint8_t green, uint8_t red) {
    // Channel 0 keeps red, 1 green and 2 blue; any other value keeps the grey value.
    switch (channel) {
        case 0: return red;
        case 1: return green;
        case 2: return blue;
        default: return GreyValue(red, green, blue);
    }
}

}  // namespace

bool CImage::UseChannel(int channel) {
    if (!AcceptsTonalOperation(*this)) return false;
    const auto layout = GetLayout();
    if (!layout) return false;
    // Any value outside 0 to 2 becomes 3, the grey case both here and in the row loop.
    if (channel < 0 || channel > 2) channel = 3;
    // Palette depths: every colour-table entry becomes grey and the pixel indices stay unchanged.
    if (layout->bitCount != 24) {
        RgbQuad* palette = GetPalette();
        for (uint32_t i = 0; i < layout->entries; ++i) {
            RgbQuad& e = palette[i];
            e.blue = e.green = e.red = Pick(channel, e.blue, e.green, e.red);
        }
        return true;
    }
    uint8_t* const bits = GetDib() + layout->bitsOffset;
    const size_t stride = layout->stride;
    const int32_t width = layout->width;
    // Each band of rows changes only the width times three colour bytes of each of its rows.
    ParallelRows(layout->height, stride, [&](int32_t first, int32_t last) {
        for (int32_t row = first; row < last; ++row) {
            uint8_t* p = bits + stride * static_cast<size_t>(row);
            uint8_t* const end = p + 3 * static_cast<size_t>(width);
            switch (channel) {
                case 0:
                case 1:
                case 2: {
                    // Red (0) is byte 2 and blue (2) is byte 0.
                    const int offset = 2 - channel;  // bytes are blue, green, red
                    // The kept byte is read first and copied into byte 2, then byte 1, then byte
                    // 0, so it survives even when it is byte 0 or 2.
                    for (; p != end; p += 3) p[0] = p[1] = p[2] = p[offset];
                    break;
                }
                default:
                    // Memory order is blue, green, red, so the bytes are passed to GreyValue
                    // reversed.
                    for (; p != end; p += 3) p[0] = p[1] = p[2] = GreyValue(p[2], p[1], p[0]);
            }
        }
    });
    uint32_t colour = 0;
    if (GetTransparentColour(colour)) {
        // The word's bits 16 to 23 go in as blue and its low byte as red; the kept value v fills
        // all three bytes, so 0x40 gives 0x404040.
        const uint32_t v = Pick(channel, static_cast<uint8_t>(colour >> 16),
                                static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour));
        SetTransparentColour(v | (v << 8) | (v << 16), true);
    }
    return true;
}

}  // namespace vlx
