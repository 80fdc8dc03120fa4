/*
 * Builds packed bitmaps for drawing tests from rows listed top line first, with an optional colour
 * table, and returns a copy of the whole block.
 */
#pragma once
// Small hand-made packed bitmaps for the drawing tests.
#include <cstdint>
#include <vector>

#include "platform/PackedBitmap.h"

namespace vlx::test {

// A packed bitmap of `bits` bits from rows given top line first: palette
// indices, 5-5-5 words for 16 bits, or 0x00BBGGRR colours for 24 and 32 bits.
inline std::vector<uint8_t> MakeDib(int bits, const std::vector<std::vector<uint32_t>>& rows,
                                    const std::vector<uint32_t>& table = {}) {
    // rows must hold at least one row, and each row is read up to the first row's width.
    const int32_t width = static_cast<int32_t>(rows[0].size());
    const int32_t height = static_cast<int32_t>(rows.size());
    MemoryBlock block = CreateDib(width, height, bits, static_cast<uint32_t>(table.size()));
    const auto layout = ValidateDib(block.data(), block.size());
    RgbQuad* palette = DibPalette(block.data());
    for (size_t i = 0; i < table.size(); ++i)
        palette[i] = RgbQuad{uint8_t(table[i] >> 16), uint8_t(table[i] >> 8), uint8_t(table[i]), 0};
    for (int32_t y = 0; y < height; ++y) {
        // Packed rows are stored bottom line first, so top row y lands on stored line height - 1 -
        // y.
        uint8_t* line = block.data() + layout->bitsOffset + layout->stride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = rows[size_t(y)][size_t(x)];
            switch (bits) {
                // Bits are ORed into their byte, the leftmost pixel in the highest bit, so the
                // byte must start at zero.
                case 1: line[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
                // Even columns take the high nibble; v << 4 is cut to 8 bits by the cast.
                case 4: line[x / 2] |= uint8_t((x % 2) ? (v & 15) : (v << 4)); break;
                case 8: line[x] = uint8_t(v); break;
                case 16: line[2 * x] = uint8_t(v), line[2 * x + 1] = uint8_t(v >> 8); break;
                case 24: case 32: {
                    uint8_t* p = line + x * (bits / 8);
                    // Bytes go blue, green, red; for 32 bits the fourth byte is left as it was.
                    p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v);
                    break;
                }
            }
        }
    }
    return std::vector<uint8_t>(block.data(), block.data() + block.size());
}

}  // namespace vlx::test
