#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/CImage.h"
#include "image/GreyValue.h"

namespace vlx {
namespace {

// Six colours that fall in different cubes of the 16-colour tree, so that a
// 16- or 256-colour quantization keeps them exactly.
constexpr uint32_t kColours[6] = {0x0000FF, 0xFF8000, 0x60C820, 0x10F0F0, 0x000000, 0xFFFFFF};

CImage SixColours() {
    CImage image;
    image.AttachDib(CreateDib(7, 3, 24, 0), Colour24);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x) image.SetPixel(x, y, kColours[(x + 2 * y) % 6]);
    return image;
}

// The colour a pixel shows, whatever the depth.
uint32_t ShownColour(const CImage& image, int32_t x, int32_t y) {
    const uint32_t v = image.GetPixel(x, y);
    if (image.GetBitCount() == 24) return v;
    const RgbQuad& q = image.GetPalette()[v];
    return q.red | (uint32_t{q.green} << 8) | (uint32_t{q.blue} << 16);
}

uint32_t Grey(uint32_t c) {
    const uint32_t g = GreyValue(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return g | (g << 8) | (g << 16);
}

// What a colour becomes in a picture of the given type (no dithering).
uint32_t Expected(uint32_t c, int type) {
    switch (type) {
        case Grey256:
        case Grey16: return Grey(c);
        case BlackWhite: return (Grey(c) & 0xFF) >= 128 ? 0xFFFFFF : 0;
        default: return c;
    }
}

int BitsOf(int type) {
    const int bits[] = {24, 8, 4, 8, 4, 1};
    return bits[type];
}

// Every route of the conversion table, from each type to each other, checked
// by the colours every pixel shows afterwards.
TEST(ConvertTo, EveryRouteGivesTheTargetTypeAndColours) {
    for (int from = Colour24; from <= BlackWhite; ++from)
        for (int to = Colour24; to <= BlackWhite; ++to) {
            CImage image = SixColours();
            ASSERT_TRUE(image.ConvertTo(from, 0)) << from;
            ASSERT_EQ(image.GetColourType(), from);
            ASSERT_TRUE(image.ConvertTo(to, 0)) << from << " -> " << to;
            EXPECT_EQ(image.GetColourType(), to) << from << " -> " << to;
            // Grey256 -> Colour256 and Grey16 -> Colour16 only change the type.
            EXPECT_EQ(image.GetBitCount(), (from == Grey256 && to == Colour256) || (from == Grey16 && to == Colour16)
                                               ? BitsOf(from)
                                               : BitsOf(to))
                << from << " -> " << to;
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 7; ++x) {
                    const uint32_t original = kColours[(x + 2 * y) % 6];
                    EXPECT_EQ(ShownColour(image, x, y), Expected(Expected(original, from), to))
                        << from << " -> " << to << " at " << x << "," << y;
                }
        }
}

TEST(ConvertTo, SameTypeAndGreyToColourChangeNoPixel) {
    CImage image = SixColours();
    ASSERT_TRUE(image.ConvertTo(Grey256, 0));
    const std::vector<uint8_t> before(image.GetDib(), image.GetDib() + image.GetDibSize());
    ASSERT_TRUE(image.ConvertTo(Grey256, 1));
    ASSERT_TRUE(image.ConvertTo(Colour256, 1));
    EXPECT_EQ(image.GetColourType(), Colour256);
    EXPECT_EQ(std::vector<uint8_t>(image.GetDib(), image.GetDib() + image.GetDibSize()), before);
}

TEST(ConvertTo, GreyRampPalette) {
    CImage image = SixColours();
    ASSERT_TRUE(image.ConvertTo(Grey256, 0));
    for (int i = 0; i < 256; ++i) {
        const RgbQuad& q = image.GetPalette()[i];
        ASSERT_TRUE(q.red == i && q.green == i && q.blue == i && q.reserved == 0) << i;
    }
    EXPECT_EQ(ReadInfoHeader(image.GetDib()).clrImportant, 256u);
}

TEST(ConvertTo, RefusesBadArgumentsAndMismatchedType) {
    CImage empty;
    EXPECT_FALSE(empty.ConvertTo(Colour256, 0));
    CImage image = SixColours();
    EXPECT_FALSE(image.ConvertTo(6, 0));
    EXPECT_FALSE(image.ConvertTo(-1, 0));
    EXPECT_FALSE(image.ConvertTo(Colour256, 2));
    image.SetColourType(Grey16);  // says 4 bits, holds 24
    EXPECT_FALSE(image.ConvertTo(Colour256, 0));
    image.SetColourType(ColourUnknown);  // derived from the bit count instead
    EXPECT_TRUE(image.ConvertTo(Colour256, 0));
    EXPECT_EQ(image.GetColourType(), Colour256);
}

// 32-bit pixels keep their blue, green and red bytes; 16-bit fields of 5
// bits are stretched by 8.2258 and rounded.
TEST(ConvertTo, SixteenAndThirtyTwoBitPicturesBecome24Bits) {
    CImage wide;
    MemoryBlock block32 = CreateDib(3, 2, 32, 0);
    uint8_t* p32 = block32.data() + kInfoHeaderSize;
    const uint8_t pixel[4] = {10, 20, 30, 99};
    for (int i = 0; i < 6; ++i) std::memcpy(p32 + 4 * i, pixel, 4);
    ASSERT_TRUE(wide.AttachDib(std::move(block32), ColourUnknown));
    wide.SetTransparentColour(5, true);
    ASSERT_TRUE(wide.ConvertTo(Colour24, 0));
    EXPECT_EQ(wide.GetBitCount(), 24);
    EXPECT_EQ(wide.GetPixel(2, 1), 0x0A141Eu);
    EXPECT_EQ(wide.GetTransparentWord(), 0u);
    EXPECT_EQ(ReadInfoHeader(wide.GetDib()).sizeImage, 2u * 12u);

    CImage narrow;
    MemoryBlock block16 = CreateDib(2, 1, 16, 0);
    uint8_t* p16 = block16.data() + kInfoHeaderSize;
    const uint16_t v0 = 31 | (1 << 5) | (16 << 10);  // blue 31, green 1, red 16
    const uint16_t v1 = 0;
    std::memcpy(p16, &v0, 2);
    std::memcpy(p16 + 2, &v1, 2);
    ASSERT_TRUE(narrow.AttachDib(std::move(block16), ColourUnknown));
    ASSERT_TRUE(narrow.ConvertTo(Grey256, 0));  // rebuilt first, then converted
    ASSERT_TRUE(narrow.ConvertTo(Colour24, 0));
    const uint32_t g = GreyValue(132, 8, 255);
    EXPECT_EQ(narrow.GetPixel(0, 0), g | (g << 8) | (g << 16));
    EXPECT_EQ(narrow.GetPixel(1, 0), 0u);
}

// The transparent colour follows the first pixel that shows it.
TEST(ConvertTo, TransparentColourThroughQuantization) {
    CImage image = SixColours();
    image.SetTransparentColour(kColours[2], true);
    ASSERT_TRUE(image.ConvertTo(Colour256, 0));
    uint32_t value = 0;
    ASSERT_TRUE(image.GetTransparentColour(value));
    EXPECT_EQ(value, image.GetPixel(2, 0));  // (2,0) is the first pixel of colour 2
    EXPECT_EQ(ShownColour(image, 2, 0), kColours[2]);

    // A colour no pixel uses is kept as it was, now read as an index.
    CImage unused = SixColours();
    unused.SetTransparentColour(0x123456, true);
    ASSERT_TRUE(unused.ConvertTo(Colour16, 1));
    EXPECT_EQ(unused.GetTransparentWord(), kTransparentDefined | 0x123456u);

    // Black and white has none.
    CImage bw = SixColours();
    bw.SetTransparentColour(kColours[1], true);
    ASSERT_TRUE(bw.ConvertTo(BlackWhite, 1));
    EXPECT_EQ(bw.GetTransparentWord(), 0u);
}

TEST(ConvertTo, TransparentColourThroughGreyAndExpansion) {
    // 24 bits to 256 greys: the grey of the colour, its index in the ramp.
    CImage image = SixColours();
    image.SetTransparentColour(kColours[2], true);
    ASSERT_TRUE(image.ConvertTo(Grey256, 0));
    EXPECT_EQ(image.GetTransparentWord(), kTransparentDefined | (Grey(kColours[2]) & 0xFF));

    // An index becomes the colour of its entry when going to 24 bits.
    CImage palette = SixColours();
    ASSERT_TRUE(palette.ConvertTo(Colour16, 0));
    const uint32_t index = palette.GetPixel(3, 0);
    palette.SetTransparentColour(index, true);
    ASSERT_TRUE(palette.ConvertTo(Colour24, 0));
    EXPECT_EQ(palette.GetTransparentWord(), kTransparentDefined | kColours[3]);
}

// A pixel index past a short colour table, or a transparent index that no
// table holds, must not read outside the block.
TEST(Expand, IndicesPastTheColourTable) {
    MemoryBlock block = CreateDib(2, 1, 8, 4);
    DibPalette(block.data())[1] = RgbQuad{1, 2, 3, 0};
    CImage image;
    ASSERT_TRUE(image.AttachDib(std::move(block), Colour256));
    image.SetPixel(0, 0, 1);
    image.SetPixel(1, 0, 200);
    image.SetTransparentColour(1000, true);
    ASSERT_TRUE(image.Expand(Colour24));
    EXPECT_EQ(image.GetPixel(0, 0), 0x010203u);
    EXPECT_EQ(image.GetPixel(1, 0), 0u);
    EXPECT_EQ(image.GetTransparentWord(), 0u);
}

TEST(Expand, KeepsIndicesAndTableAndRefusesFewerBits) {
    MemoryBlock block = CreateDib(9, 2, 1, 2);
    DibPalette(block.data())[1] = RgbQuad{255, 255, 255, 0};
    CImage image;
    ASSERT_TRUE(image.AttachDib(std::move(block), BlackWhite));
    for (int32_t x = 0; x < 9; x += 2) image.SetPixel(x, 1, 1);
    ASSERT_TRUE(image.Expand(Colour16));
    EXPECT_EQ(image.GetBitCount(), 4);
    EXPECT_EQ(image.GetPaletteEntries(), 16u);
    EXPECT_EQ(image.GetPalette()[1].red, 255);
    EXPECT_EQ(image.GetPalette()[2].red, 0);
    for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(image.GetPixel(x, 1), x % 2 == 0 ? 1u : 0u);
    EXPECT_FALSE(image.Expand(BlackWhite));
}

TEST(ToGrey, PaletteEntriesChangeAndPixelsDoNot) {
    MemoryBlock block = CreateDib(2, 1, 8, 2);
    DibPalette(block.data())[0] = RgbQuad{0, 0, 255, 7};
    CImage image;
    ASSERT_TRUE(image.AttachDib(std::move(block), Colour256));
    image.SetPixel(1, 0, 1);
    ASSERT_TRUE(image.ToGrey());
    const RgbQuad& q = image.GetPalette()[0];
    EXPECT_TRUE(q.red == 76 && q.green == 76 && q.blue == 76 && q.reserved == 7);
    EXPECT_EQ(image.GetPixel(1, 0), 1u);
}

}  // namespace
}  // namespace vlx
