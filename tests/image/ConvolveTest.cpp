#include <gtest/gtest.h>

#include <string>

#include "PixelOpsReference.h"
#include "TestPictures.h"
#include "image/CImage.h"
#include "image/ConvolutionKernel.h"
#include "image/Filters.h"

namespace vlx {
namespace {

using testing::RandomPicture;
using testing::SameBlock;

std::vector<std::string> AllKernels() {
    std::vector<std::string> kernels;
    for (const FilterEntry& f : kNamedFilters) kernels.emplace_back(f.kernel);
    for (int level = 1; level < kDescreenLevels; ++level) kernels.emplace_back(kDescreenKernels[level]);
    // Beyond the named ones: negative divisor and offset, the largest size,
    // a one-tap kernel, sums that need 32 bits, and sums that need 64.
    kernels.emplace_back("-4,-20,3, 1,-2,3, -4,5,-6, 7,-8,9");
    std::string big = "255,3,15";
    for (int i = 0; i < 225; ++i) big += "," + std::to_string((i * 37) % 11 - 5);
    kernels.push_back(big);
    kernels.emplace_back("1,0,1, 2");
    kernels.emplace_back("1000,0,3, 300,-200,100, 0,900,0, -700,400,-100");
    kernels.emplace_back("2147483647,100,3, 2147483647,0,-2147483648, 0,5,0, 1,1,1");
    return kernels;
}

// Every kernel against the plain definition, on pictures smaller than the
// kernel, one-pixel strips, odd widths and one large enough to be split
// between threads: the edge rule and the fast interior must agree.
TEST(Convolve, MatchesReference) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {3, 1}, {1, 3}, {2, 2}, {5, 4}, {8, 9}, {37, 29}, {409, 263}};
    uint32_t seed = 100;
    for (const std::string& kernel : AllKernels())
        for (auto [w, h] : sizes) {
            if (w * h > 10000 && kernel.size() > 300) continue;  // the 15 x 15 reference is slow
            CImage image = RandomPicture(w, h, 24, seed++);
            image.SetTransparentColour(0x123456, true);
            const CImage expected = reference::Convolve(image, kernel);
            ASSERT_TRUE(image.Convolve(kernel)) << kernel;
            EXPECT_TRUE(SameBlock(image, expected)) << kernel << " at " << w << "x" << h;
        }
}

TEST(Convolve, FlatPicturesStayFlat) {
    CImage grey;
    ASSERT_TRUE(grey.AttachDib(CreateDib(6, 5, 24, 0), Colour24));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) grey.SetPixel(x, y, 0x5A5A5A);
    for (const FilterEntry& f : kNamedFilters) {
        CImage image(grey);
        ASSERT_TRUE(image.Convolve(f.kernel));
        const uint32_t expected = f.filter == NamedFilter::Relief ? 0x808080u
                                  : f.filter == NamedFilter::Edges || f.filter == NamedFilter::Laplace ? 0u
                                                                                                       : 0x5A5A5Au;
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(image.GetPixel(x, y), expected) << f.kernel;
    }
}

TEST(Convolve, ReadsKernelTexts) {
    const auto blur = ParseConvolutionKernel(FilterKernel(NamedFilter::CoarseDetail));
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->divisor, 1);
    EXPECT_EQ(blur->size, 3);
    EXPECT_EQ(blur->At(1, 1), 9);
    EXPECT_EQ(blur->At(2, 2), -1);

    const auto odd = ParseConvolutionKernel(" 5 ;-3 x 3\t\n1 2 3 4 5 6 7 8 -9 10");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->divisor, 5);
    EXPECT_EQ(odd->offset, -3);
    EXPECT_EQ(odd->At(2, 2), -9);
}

// Malformed kernels fail and leave the picture exactly as it was.
TEST(Convolve, RefusesMalformedKernels) {
    const char* bad[] = {
        "",
        "0,0,3, 1,1,1, 1,1,1, 1,1,1",      // divisor 0
        "1,0,0",                           // size 0
        "1,0,2, 1,1,1,1",                  // even
        "1,0,-3, 1,1,1, 1,1,1, 1,1,1",     // negative
        "1,0,17, 1",                       // above 15
        "1,0,3, 1,1,1, 1,1,1, 1,1",        // one coefficient short
        "1,0,3, 1,1,1, 1,-,1, 1,1,1",      // a sign without digits
        "1,0,3, 1,1,1, 1,2147483648,1, 1,1,1",  // beyond 32 bits
        "99999999999999999999,0,1, 1",
    };
    const CImage source = RandomPicture(7, 5, 24, 3);
    for (const char* kernel : bad) {
        CImage image(source);
        EXPECT_FALSE(image.Convolve(kernel)) << kernel;
        EXPECT_TRUE(SameBlock(image, source)) << kernel;
    }
    std::string seventeen = "1,0,17";
    for (int i = 0; i < 289; ++i) seventeen += ",1";
    CImage image(source);
    EXPECT_FALSE(image.Convolve(seventeen));
}

TEST(Convolve, OnlyTakes24BitPictures) {
    for (int bits : {1, 4, 8}) {
        const CImage source = RandomPicture(5, 5, bits, 8);
        CImage image(source);
        EXPECT_FALSE(image.Convolve(FilterKernel(NamedFilter::Blur)));
        EXPECT_TRUE(SameBlock(image, source));
    }
    CImage empty;
    EXPECT_FALSE(empty.Convolve(FilterKernel(NamedFilter::Blur)));
}

}  // namespace
}  // namespace vlx
