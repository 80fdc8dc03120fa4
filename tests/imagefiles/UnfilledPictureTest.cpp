/*
 * Checks that BuildUnfilledPicture produces the same block size, bits offset, stride, header and
 * colour table as BuildPicture with the same arguments, and that it refuses a zero width, a width
 * of 2^40 and a picture too large for a block.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imagefiles/UnfilledPicture.h"

namespace vlx {
namespace {

TEST(UnfilledPicture, HeaderAndColourTableAsBuildPicture) {
    struct Case {
        int64_t w, h;
        int bits;
        uint32_t entries;
        int32_t ppm;
    };
    for (const Case& c : {Case{1, 1, 8, 0, 0}, Case{33, 7, 8, 200, 3780}, Case{5, 9, 4, 16, 2835},
                          Case{4000, 3, 24, 0, 11811}}) {
        auto expected = BuildPicture(c.w, c.h, c.bits, c.entries, c.ppm, c.ppm);
        auto got = BuildUnfilledPicture(c.w, c.h, c.bits, c.entries, c.ppm, c.ppm);
        ASSERT_TRUE(expected && got);
        EXPECT_EQ(got->block.size(), expected->block.size());
        EXPECT_EQ(got->layout.bitsOffset, expected->layout.bitsOffset);
        EXPECT_EQ(got->layout.stride, expected->layout.stride);
        // Only the bytes before bitsOffset are compared, so the pixel area is not part of the
        // check.
        EXPECT_EQ(0, std::memcmp(got->block.data(), expected->block.data(), expected->layout.bitsOffset))
            << c.w << "x" << c.h << "x" << c.bits;
    }
    EXPECT_FALSE(BuildUnfilledPicture(0, 5, 8, 0));
    EXPECT_FALSE(BuildUnfilledPicture(int64_t{1} << 40, 5, 8, 0));
    // 70000 pixels at 3 bytes make a 210000-byte stride, so 70000 rows need 14.7 billion bytes.
    EXPECT_FALSE(BuildUnfilledPicture(70000, 70000, 24, 0));  // more than a block may hold
}

}  // namespace
}  // namespace vlx
