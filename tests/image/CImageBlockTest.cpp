/*
 * Checks how CImage takes in, holds and copies a raw picture block. AttachDib replaces the picture
 * and all its attributes, but only when the block is present and well formed. 16- and 32-bit
 * blocks are kept but give no pixel access. Copies are deep, and the resolution and
 * transparent-colour accessors read back what was set. Pictures come from MakePicture and blocks
 * from CreateDib, and Bytes returns the whole block so that two pictures can be compared byte for
 * byte.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "image/CImage.h"
#include "platform/SoftwareRaster.h"
#include "tests/image/PictureBuilder.h"

namespace vlx {
namespace {

using test::Bytes;
using test::MakePicture;

TEST(CImageBlock, AttachRefusesMissingOrMalformedBlocksAndKeepsThePicture) {
    CImage image = MakePicture(8, {{1, 2}}, {0, 0x808080, 0xFFFFFF});
    image.SetTransparentColour(1, true);
    image.SetSourceFormat(2);
    // Snapshot of the whole block, so that a refused attach can be shown to change no byte.
    const auto before = Bytes(image);

    MemoryBlock malformed = CreateDib(2, 2, 24, 0);
    BitmapInfoHeader h = ReadInfoHeader(malformed.data());
    // The plane field set to 3 is the only change, so the refusal must come from the plane check.
    h.planes = 3;
    WriteInfoHeader(malformed.data(), h);
    EXPECT_FALSE(image.AttachDib(MemoryBlock{}, Colour24));
    EXPECT_FALSE(image.AttachDib(std::move(malformed), Colour24));
    EXPECT_EQ(Bytes(image), before);
    // 0x80000001 is the high bit marking transparency on, plus colour 1 as set above; the refused
    // attaches keep it.
    EXPECT_EQ(image.GetTransparentWord(), 0x80000001u);
    EXPECT_EQ(image.GetSourceFormat(), 2);

    // A good block replaces everything, attributes included.
    ASSERT_TRUE(image.AttachDib(CreateDib(3, 1, 24, 0), Colour24));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetTransparentWord(), 0u);
    EXPECT_EQ(image.GetSourceFormat(), kNoSourceFormat);
}

TEST(CImageBlock, SixteenAndThirtyTwoBitBlocksAreHeldButHaveNoPixelAccess) {
    for (int bits : {16, 32}) {
        CImage image;
        ASSERT_TRUE(image.AttachDib(CreateDib(2, 1, bits, 0), ColourUnknown)) << bits;
        image.SetPixel(0, 0, 0xFFFFFF);
        EXPECT_EQ(image.GetPixel(0, 0), 0u) << bits;
        const auto bytes = Bytes(image);
        // Offset 40 is past the info header, so every pixel byte still being zero shows that
        // SetPixel wrote nothing.
        EXPECT_TRUE(std::all_of(bytes.begin() + 40, bytes.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(CImageBlock, CopiesAreDeepAndCarryTheAttributes) {
    const CImage grey = MakePicture(8, {{0, 255}}, std::vector<uint32_t>(256, 0x010101));
    CImage fromBlock;
    ASSERT_TRUE(fromBlock.SetFromDibCopy(grey.GetDib(), grey.GetDibSize()));
    EXPECT_EQ(Bytes(fromBlock), Bytes(grey));
    EXPECT_EQ(fromBlock.GetColourType(), Colour256);  // an 8-bit type comes back as colour

    CImage source = MakePicture(24, {{0x112233, 0x445566}});
    source.SetColourType(Colour24);
    source.SetSourceFormat(5);
    source.SetTransparentColour(0x445566, true);
    SoftwareRaster raster(4, 4);
    // Drawing gives the source a drawn rectangle, so the copy's empty one below shows that
    // CopyFrom does not carry it.
    ASSERT_TRUE(source.Draw(raster, {1, 1, 3, 2}, 0x0001));
    CImage copy;
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(Bytes(copy), Bytes(source));
    // Different block addresses, together with the pixel check below, show that the copy owns its
    // own block.
    EXPECT_NE(copy.GetDib(), source.GetDib());
    EXPECT_EQ(copy.GetColourType(), Colour24);
    EXPECT_EQ(copy.GetSourceFormat(), 5);
    EXPECT_EQ(copy.GetTransparentWord(), source.GetTransparentWord());
    EXPECT_EQ(copy.GetDrawnRect(), Rect{});
    copy.SetPixel(0, 0, 0);
    EXPECT_EQ(source.GetPixel(0, 0), 0x112233u);

    copy.Reset();
    EXPECT_FALSE(copy.HasImage());
    EXPECT_EQ(copy.GetColourType(), ColourUnknown);
    EXPECT_EQ(copy.GetSourceFormat(), kNoSourceFormat);
    EXPECT_EQ(copy.GetTransparentWord(), 0u);
}

TEST(CImageBlock, ResolutionAndTransparentColourAccessors) {
    CImage image = MakePicture(24, {{0}});
    // X takes 3937 while a zero Y argument leaves Y at kDefaultPelsPerMeter; an empty picture
    // refuses any resolution.
    ASSERT_TRUE(image.SetResolution(3937, 0));
    EXPECT_EQ(image.GetXPelsPerMeter(), 3937);
    EXPECT_EQ(image.GetYPelsPerMeter(), kDefaultPelsPerMeter);
    EXPECT_FALSE(CImage().SetResolution(1, 1));

    uint32_t value = 0;
    image.SetTransparentColour(0x00ABCDEF, true);
    EXPECT_TRUE(image.GetTransparentColour(value));
    EXPECT_EQ(value, 0x00ABCDEFu);
    // Turning transparency off clears the whole word to 0, colour included, and the getter then
    // returns false.
    image.SetTransparentColour(0x00ABCDEF, false);
    EXPECT_FALSE(image.GetTransparentColour(value));
    EXPECT_EQ(image.GetTransparentWord(), 0u);
}

}  // namespace
}  // namespace vlx
