#pragma once
// Small hand-made pictures for the image tests.
#include <cstdint>
#include <vector>

#include "image/CImage.h"

namespace vlx::test {

using Rows = std::vector<std::vector<uint32_t>>;

// A picture of `bits` bits from rows given top line first: palette indices
// for 1, 4 and 8 bits (with `table` as 0x00BBGGRR colours), 0x00BBGGRR
// colours for 24 bits.
inline CImage MakePicture(int bits, const Rows& rows, const std::vector<uint32_t>& table = {}) {
    const int32_t width = static_cast<int32_t>(rows.at(0).size());
    const int32_t height = static_cast<int32_t>(rows.size());
    CImage image;
    image.AttachDib(CreateDib(width, height, bits, static_cast<uint32_t>(table.size())),
                    ColourTypeFromBitCount(bits));
    RgbQuad* palette = image.GetPalette();
    for (size_t i = 0; i < table.size(); ++i)
        palette[i] = RgbQuad{uint8_t(table[i] >> 16), uint8_t(table[i] >> 8), uint8_t(table[i]), 0};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) image.SetPixel(x, height - 1 - y, rows[size_t(y)][size_t(x)]);
    return image;
}

// A 24-bit picture of one colour.
inline CImage MakePlain(int32_t width, int32_t height, uint32_t colour) {
    return MakePicture(24, Rows(size_t(height), std::vector<uint32_t>(size_t(width), colour)));
}

inline std::vector<uint8_t> Bytes(const CImage& image) {
    return std::vector<uint8_t>(image.GetDib(), image.GetDib() + image.GetDibSize());
}

}  // namespace vlx::test
