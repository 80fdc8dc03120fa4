/*
 * Checks that a default CImage holds no picture and reports an unknown colour type, no source
 * format and zero width, and that pixel values written at 1, 4, 8 and 24 bits read back unchanged.
 */
#include <gtest/gtest.h>

#include "image/CImage.h"

namespace vlx {
namespace {

TEST(CImage, NewImageIsEmpty) {
    CImage image;
    EXPECT_FALSE(image.HasImage());
    EXPECT_EQ(image.GetColourType(), ColourUnknown);
    EXPECT_EQ(image.GetSourceFormat(), kNoSourceFormat);
    EXPECT_EQ(image.GetWidth(), 0);
}

TEST(CImage, PixelEncodingRoundTripsForEveryDepth) {
    for (int bits : {1, 4, 8, 24}) {
        CImage image;
        ASSERT_TRUE(image.AttachDib(CreateDib(13, 3, bits, 0), ColourTypeFromBitCount(bits)));
        // Values are masked to what the depth holds: at 4 bits, x=2 and row=1 give (14+3+1) & 15 =
        // 2.
        const uint32_t max = bits == 24 ? 0xFFFFFFu : (1u << bits) - 1;
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t x = 0; x < 13; ++x) image.SetPixel(x, row, (x * 7 + row * 3 + 1) & max);
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t x = 0; x < 13; ++x)
                EXPECT_EQ(image.GetPixel(x, row), (x * 7 + row * 3 + 1) & max) << bits;
    }
}

}  // namespace
}  // namespace vlx
