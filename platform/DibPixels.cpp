/*
 * Decodes pixel x of one packed-bitmap row into a 0x00BBGGRR colour, using the colour table for
 * depths up to 8 bits.
 */
#include "platform/DibPixels.h"

namespace vlx {

namespace {

uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) {
    return red | (green << 8) | (blue << 16);
}

uint32_t TableColour(const RgbQuad* table, uint32_t entries, uint32_t index) {
    if (index >= entries) return 0;
    return Rgb(table[index].red, table[index].green, table[index].blue);
}

}  // namespace

uint32_t DibPixelColour(const uint8_t* line, int32_t x, const DibLayout& layout,
                        const RgbQuad* table) {
    const size_t ux = static_cast<size_t>(x);
    switch (layout.bitCount) {
        // The leftmost pixel is the high bit, so x = 10 reads byte 1, bit 5.
        case 1: return TableColour(table, layout.entries, (line[ux >> 3] >> (7 - (ux & 7))) & 1u);
        case 4:
            return TableColour(table, layout.entries,
                               (ux & 1) ? (line[ux >> 1] & 0x0Fu) : (line[ux >> 1] >> 4));
        case 8: return TableColour(table, layout.entries, line[ux]);
        case 16: {
            const uint32_t v = line[2 * ux] | (static_cast<uint32_t>(line[2 * ux + 1]) << 8);
            // Widens a 5-bit channel to 8 bits by repeating its top bits: 31 becomes 248 | 7 =
            // 255, and 0 stays 0.
            auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
            return Rgb(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31));
        }
        case 24: return Rgb(line[3 * ux + 2], line[3 * ux + 1], line[3 * ux]);
        // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        case 32: return Rgb(line[4 * ux + 2], line[4 * ux + 1], line[4 * ux]);
        default: return 0;
    }
}

}  // namespace vlx
