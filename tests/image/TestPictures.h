#pragma once
// Small pictures for the pixel-operation tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "image/CImage.h"

namespace vlx::testing {

// A picture of random pixels (and a random palette for 1, 4 and 8 bits).
// Runs of repeated colours are mixed in so that caches and flat-area paths
// are exercised too.
inline CImage RandomPicture(int32_t width, int32_t height, int bits, uint32_t seed) {
    CImage image;
    image.AttachDib(CreateDib(width, height, bits, 0, 3000, 6000), ColourTypeFromBitCount(bits));
    std::mt19937 random(seed);
    if (bits <= 8) {
        RgbQuad* palette = image.GetPalette();
        for (uint32_t i = 0; i < image.GetPaletteEntries(); ++i)
            palette[i] = RgbQuad{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                 static_cast<uint8_t>(random()), 0};
    }
    const uint32_t mask = bits == 24 ? 0xFFFFFFu : (1u << bits) - 1;
    uint32_t value = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (random() % 4 != 0) value = random() & mask;
            image.SetPixel(x, y, value);
        }
    return image;
}

// An 'F' in red on blue (24 bits) or in index 1 on index 0 (palette
// pictures, red and blue entries): no mirror, turn or channel swap leaves
// it unchanged. Lines are drawn from the top.
inline CImage LetterF(int bits) {
    static const char* const kRows[] = {
        "#####", "#....", "####.", "#....", "#....", "#....", ".....",
    };
    CImage image;
    image.AttachDib(CreateDib(5, 7, bits, 0), ColourTypeFromBitCount(bits));
    const uint32_t red = 0x0000FF, blue = 0xFF0000;
    if (bits <= 8) {
        image.GetPalette()[0] = RgbQuad{255, 0, 0, 0};
        image.GetPalette()[1] = RgbQuad{0, 0, 255, 0};
    }
    for (int32_t line = 0; line < 7; ++line)
        for (int32_t x = 0; x < 5; ++x) {
            const bool ink = kRows[line][x] == '#';
            const uint32_t v = bits == 24 ? (ink ? red : blue) : (ink ? 1u : 0u);
            image.SetPixel(x, 6 - line, v);
        }
    return image;
}

inline ::testing::AssertionResult SameBlock(const CImage& a, const CImage& b) {
    if (a.GetDibSize() != b.GetDibSize())
        return ::testing::AssertionFailure() << "sizes " << a.GetDibSize() << " and " << b.GetDibSize();
    for (size_t i = 0; i < a.GetDibSize(); ++i)
        if (a.GetDib()[i] != b.GetDib()[i])
            return ::testing::AssertionFailure()
                   << "first difference at byte " << i << ": " << int(a.GetDib()[i]) << " vs "
                   << int(b.GetDib()[i]);
    if (a.GetTransparentWord() != b.GetTransparentWord())
        return ::testing::AssertionFailure() << "transparent words differ";
    return ::testing::AssertionSuccess();
}

}  // namespace vlx::testing
