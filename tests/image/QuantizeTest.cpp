#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ReferenceQuantize.h"
#include "ConvertPictures.h"
#include "image/CImage.h"
#include "image/Octree.h"

namespace vlx {
namespace {

using testing::Content;
using testing::MakePicture;

bool SameBytes(const uint8_t* a, size_t sizeA, const MemoryBlock& b) {
    return sizeA == b.size() && std::memcmp(a, b.data(), sizeA) == 0;
}

// The fast quantizer against the plain one, byte for byte, on awkward sizes
// (single pixels, single rows and columns, widths off the 4- and 8-pixel
// grid) and on contents that do and do not reach the dithering threshold.
TEST(Quantize, MatchesReferenceByteForByte) {
    struct Case {
        int32_t width, height;
        Content content;
    };
    const Case cases[] = {
        {1, 1, Content::Photo},   {1, 97, Content::Noise},  {97, 1, Content::Noise},
        {1, 300, Content::Photo}, {13, 7, Content::Noise},  {61, 33, Content::Photo},
        {203, 151, Content::Photo}, {45, 38, Content::FewColours}, {129, 65, Content::Noise},
    };
    for (const Case& c : cases)
        for (int colours : {256, 16, 2})
            for (int dither : {0, 1}) {
                CImage image = MakePicture(c.width, c.height, c.content, c.width * 31 + c.height);
                const MemoryBlock expected = colours == 2 ? reference::ToBlackWhite(image, dither)
                                                          : reference::Quantize(image, colours, dither);
                ASSERT_TRUE(image.Quantize(colours, dither));
                EXPECT_TRUE(SameBytes(image.GetDib(), image.GetDibSize(), expected))
                    << c.width << "x" << c.height << " content " << static_cast<int>(c.content) << " colours "
                    << colours << " dither " << dither;
            }
}

// More distinct colours than the node limit allows: classification merges
// its deepest level part-way through, and the result still matches.
TEST(Quantize, DepthReductionMatchesReference) {
    CImage image = MakePicture(1000, 700, Content::Noise, 7);
    EXPECT_EQ(reference::ClassificationDepth(image, 256, 0), 5);
    Octree tree;
    ASSERT_TRUE(tree.Classify(image.GetBits(), image.GetLayout()->stride, 1000, 700, 6));
    EXPECT_EQ(tree.Depth(), 5);
    for (int dither : {0, 1}) {
        CImage copy(image);
        const MemoryBlock expected = reference::Quantize(copy, 256, dither);
        ASSERT_TRUE(copy.Quantize(256, dither));
        EXPECT_TRUE(SameBytes(copy.GetDib(), copy.GetDibSize(), expected)) << dither;
    }
}

// A tall strip of noise drives the reduction threshold past the root's own
// error; the root must stay and the picture keep several colours.
TEST(Quantize, TallNoiseStripKeepsSeveralColours) {
    CImage image = MakePicture(1, 3000, Content::Noise, 3);
    const MemoryBlock expected = reference::Quantize(image, 16, 0);
    ASSERT_TRUE(image.Quantize(16, 0));
    EXPECT_TRUE(SameBytes(image.GetDib(), image.GetDibSize(), expected));
    std::set<uint32_t> used;
    for (int32_t y = 0; y < 3000; ++y) used.insert(image.GetPixel(0, y));
    EXPECT_GT(used.size(), 8u);
}

TEST(Quantize, RefusesWhatItCannotDo) {
    CImage empty;
    EXPECT_FALSE(empty.Quantize(256, 0));
    CImage image = MakePicture(4, 4, Content::Photo);
    EXPECT_FALSE(image.Quantize(64, 0));
    EXPECT_FALSE(image.Quantize(256, 2));
    ASSERT_TRUE(image.Quantize(256, 0));
    EXPECT_FALSE(image.Quantize(16, 0));  // 8 bits now: only 24-bit pictures are quantized
}

// Few colours in "Photo" mode: fewer than twice the target, so no error is
// diffused and every flat block keeps a single index.
TEST(Quantize, FewColoursAreNeverDithered) {
    CImage image = MakePicture(30, 20, Content::FewColours);
    ASSERT_TRUE(image.Quantize(16, 1));
    for (int32_t y = 0; y < 20; y += 2)
        for (int32_t x = 0; x < 30; x += 3) {
            const uint32_t index = image.GetPixel(x, y);
            EXPECT_EQ(image.GetPixel(x + 1, y), index);
            EXPECT_EQ(image.GetPixel(x + 2, y + 1), index);
        }
}

// No more distinct colours than the palette holds: without dithering every
// colour comes out exact. The greys differ in the lowest bit the tree still
// tells apart (bit 2 for 256 colours, six levels; bit 4 for 16, four
// levels), so a tree one level too shallow merges them in pairs.
TEST(Quantize, AsManyColoursAsThePaletteStayExact) {
    struct Case {
        int colours;
        int step;
    };
    for (const Case c : {Case{256, 4}, Case{16, 16}}) {
        const int greys = 256 / c.step;
        CImage image;
        ASSERT_TRUE(image.AttachDib(CreateDib(greys, 3, 24, 0), Colour24));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < greys; ++x) image.SetPixel(x, y, 0x010101u * static_cast<uint32_t>(x * c.step + 1));
        ASSERT_TRUE(image.Quantize(c.colours, 0));
        const RgbQuad* palette = image.GetPalette();
        std::set<uint32_t> seen;
        for (int32_t x = 0; x < greys; ++x) {
            const RgbQuad& q = palette[image.GetPixel(x, 1)];
            EXPECT_EQ(q.red, x * c.step + 1) << c.colours << " colours, x " << x;
            EXPECT_TRUE(q.red == q.green && q.green == q.blue);
            seen.insert(image.GetPixel(x, 1));
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(greys));
    }
}

TEST(Quantize, BlackAndWhiteThresholdAndOrderedDither) {
    CImage image;
    ASSERT_TRUE(image.AttachDib(CreateDib(3, 1, 24, 0), Colour24));
    image.SetPixel(0, 0, 0x7F7F7F);
    image.SetPixel(1, 0, 0x808080);  // grey 128 exactly, white
    image.SetPixel(2, 0, 0x0000FF);  // pure red, grey 76
    CImage dithered(image);
    ASSERT_TRUE(image.Quantize(2, 0));
    EXPECT_EQ(image.GetBitCount(), 1);
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
    EXPECT_EQ(image.GetPixel(1, 0), 1u);
    EXPECT_EQ(image.GetPixel(2, 0), 0u);
    const RgbQuad* palette = image.GetPalette();
    EXPECT_EQ(std::memcmp(&palette[1], "\xFF\xFF\xFF\xFF", 4), 0);
    // Matrix row 0 starts 0, 192, 48: 127 beats 0, 128 does not beat 192, 76 beats 48.
    ASSERT_TRUE(dithered.Quantize(2, 1));
    EXPECT_EQ(dithered.GetPixel(0, 0), 1u);
    EXPECT_EQ(dithered.GetPixel(1, 0), 0u);
    EXPECT_EQ(dithered.GetPixel(2, 0), 1u);
}

}  // namespace
}  // namespace vlx
