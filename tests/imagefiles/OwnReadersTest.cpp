// The own readers on hand-made files: the variants other programs write.
#include <gtest/gtest.h>

#include "TestPictures.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/GifLzw.h"

namespace vlx {
namespace {

using testing::Bytes;
using testing::ShownColour;

void Put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }

// A bitmap file with an information header of `headerSize` bytes.
Bytes BmpFile(uint32_t headerSize, int32_t w, int32_t h, int bits, uint32_t compression,
              const Bytes& table, const Bytes& pixels, const Bytes& masks = {}) {
    Bytes b{'B', 'M'};
    const uint32_t offset = 14 + headerSize + static_cast<uint32_t>(masks.size() + table.size());
    Put32(b, offset + static_cast<uint32_t>(pixels.size()));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, headerSize);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(bits));
    Put32(b, compression);
    Put32(b, static_cast<uint32_t>(pixels.size()));
    Put32(b, 3780);
    Put32(b, 3780);
    Put32(b, static_cast<uint32_t>(table.size() / 4));
    Put32(b, 0);
    b.resize(14 + headerSize, 0);
    if (headerSize > 40 && masks.size() == 12) std::copy(masks.begin(), masks.end(), b.begin() + 54);
    else b.insert(b.end(), masks.begin(), masks.end());
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

const Bytes kGreyTable4 = {0, 0, 0, 0, 85, 85, 85, 0, 170, 170, 170, 0, 255, 255, 255, 0};

TEST(BmpReader, LaterHeadersAndTopDownRowsBecomeBottomUp) {
    // 2 x 2, 24-bit, rows padded to 8 bytes; first stored row is the top
    // when the height is negative.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    for (uint32_t header : {40u, 108u, 124u}) {
        for (int32_t h : {2, -2}) {
            CImage image;
            ASSERT_TRUE(ReadBmp(BmpFile(header, 2, h, 24, 0, {}, pixels), image)) << header << " " << h;
            EXPECT_EQ(image.GetHeight(), 2);
            EXPECT_EQ(image.GetXPelsPerMeter(), 3780);
            EXPECT_EQ(image.GetSourceFormat(), 0);
            const uint32_t top = ShownColour(image, 0, 0);
            EXPECT_EQ(top, h < 0 ? 0x010203u : 0x070809u) << header << " " << h;
            EXPECT_EQ(ReadInfoHeader(image.GetDib()).size, 40u);
        }
    }
}

TEST(BmpReader, BitFieldPixelsBecome24Bit) {
    // 16-bit 5-6-5 in a v5 header, and 32-bit with the masks after a 40-byte one.
    const Bytes masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    CImage image;
    ASSERT_TRUE(ReadBmp(BmpFile(124, 2, 1, 16, 3, {}, {0x00, 0xF8, 0x1F, 0x00}, masks565), image));
    EXPECT_EQ(image.GetBitCount(), 24);
    EXPECT_EQ(ShownColour(image, 0, 0), 0x0000FFu);
    EXPECT_EQ(ShownColour(image, 1, 0), 0xFF0000u);
    const Bytes masks32 = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    ASSERT_TRUE(ReadBmp(BmpFile(40, 1, 1, 32, 3, {}, {0x30, 0x20, 0x10, 0xFF}, masks32), image));
    EXPECT_EQ(ShownColour(image, 0, 0), 0x302010u);
    // Plain 32-bit: blue, green, red, unused.
    ASSERT_TRUE(ReadBmp(BmpFile(40, 1, 1, 32, 0, {}, {0x30, 0x20, 0x10, 0x00}), image));
    EXPECT_EQ(ShownColour(image, 0, 0), 0x302010u);
}

TEST(BmpReader, Rle8EscapesDeltaAndWrap) {
    // 4 x 3: run of two 5s, delta (+1, +1), one 7, end of line, a run of
    // six 9s that wraps into the top row, end of bitmap.
    const Bytes data = {2, 5, 0, 2, 1, 1, 1, 7, 0, 0, 6, 9, 0, 1};
    CImage image;
    ASSERT_TRUE(ReadBmp(BmpFile(40, 4, 3, 8, 1, kGreyTable4, data), image));
    EXPECT_EQ(image.GetSourceFormat(), 2);
    EXPECT_EQ(ReadInfoHeader(image.GetDib()).compression, 0u);
    EXPECT_EQ(ReadInfoHeader(image.GetDib()).sizeImage, 12u);
    const uint32_t expected[3][4] = {{5, 5, 0, 0}, {0, 0, 0, 7}, {0, 0, 0, 0}};  // memory rows 0, 1 before the wrap
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixel(x, row), expected[row][x]) << x << "," << row;
    // memory row 2 gets the six 9s: four, then two wrap past the last row and are dropped
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixel(x, 2), 9u);
}

TEST(BmpReader, Rle4AbsoluteRunsAndRowEnds) {
    // 5 x 2: absolute 5 pixels (3 data bytes, padded), end of line, run
    // 1,2,1 of three, end of bitmap.
    const Bytes data = {0, 5, 0x12, 0x30, 0x10, 0, 0, 0, 3, 0x12, 0, 1};
    Bytes table(64, 0);
    CImage image;
    ASSERT_TRUE(ReadBmp(BmpFile(40, 5, 2, 4, 2, table, data), image));
    const uint32_t row0[5] = {1, 2, 3, 0, 1}, row1[5] = {1, 2, 1, 0, 0};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(image.GetPixel(x, 0), row0[x]) << x;
        EXPECT_EQ(image.GetPixel(x, 1), row1[x]) << x;
    }
}

TEST(BmpReader, Os2TableShorterThanTheDepthEndsAtThePixelOffset) {
    // 8-bit core bitmap with two triplets, the pixel offset right after them.
    Bytes b{'B', 'M'};
    Put32(b, 26 + 6 + 4);
    Put32(b, 0);
    Put32(b, 32);
    Put32(b, 12);
    Put16(b, 2);
    Put16(b, 1);
    Put16(b, 1);
    Put16(b, 8);
    b.insert(b.end(), {10, 20, 30, 40, 50, 60, 1, 0, 0, 0});
    CImage image;
    ASSERT_TRUE(ReadBmp(b, image));
    EXPECT_EQ(image.GetSourceFormat(), 1);
    EXPECT_EQ(image.GetXPelsPerMeter(), 2954);
    EXPECT_EQ(ShownColour(image, 0, 0), 0x28323Cu);  // entry 1: blue 40, green 50, red 60
    EXPECT_EQ(ShownColour(image, 1, 0), 0x0A141Eu);
}

// A GIF with a global table of `globalColours`, optional transparency, a
// local table and interlacing; pixels are given row by row from the top.
Bytes GifFile(int w, int h, const Bytes& rows, bool interlaced, int transparent, bool local) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, static_cast<uint32_t>(w));
    Put16(b, static_cast<uint32_t>(h));
    b.insert(b.end(), {0xF1, 0, 0});  // global table of 4, colour resolution 8
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    b.insert(b.end(), {0x21, 0xFE, 3, 'h', 'i', '!', 0});  // comment
    if (transparent >= 0) b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(transparent), 0});
    b.push_back(0x2C);
    Put32(b, 0);
    Put16(b, static_cast<uint32_t>(w));
    Put16(b, static_cast<uint32_t>(h));
    b.push_back(static_cast<uint8_t>((local ? 0x81 : 0) | (interlaced ? 0x40 : 0)));
    if (local) b.insert(b.end(), {9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    b.push_back(2);
    Bytes order;
    if (interlaced) {
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < h; y += step) order.insert(order.end(), rows.begin() + y * w, rows.begin() + (y + 1) * w);
    } else {
        order = rows;
    }
    Bytes data = testing::WriteToBytes([&](OutputBuffer& out) {
        GifSubBlockWriter blocks(out);
        LzwEncoder encoder(2, blocks);
        encoder.Add(order.data(), order.size());
        encoder.Finish();
        return true;
    });
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), {0, 0x3B});
    return b;
}

TEST(GifReader, InterlacedTransparentAndLocalTables) {
    const int w = 3, h = 11;
    Bytes rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows.push_back(static_cast<uint8_t>((y + x) % 4));
    for (bool interlaced : {false, true}) {
        for (bool local : {false, true}) {
            CImage image;
            ASSERT_TRUE(ReadGif(GifFile(w, h, rows, interlaced, local ? -1 : 2, local), image));
            EXPECT_EQ(image.GetBitCount(), 4);  // a 4-entry table
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(image.GetPixel(x, h - 1 - y), rows[y * w + x]) << interlaced << " " << x << "," << y;
            uint32_t index = 0;
            EXPECT_EQ(image.GetTransparentColour(index), !local);
            EXPECT_EQ(ShownColour(image, 1, 0), local ? 0x030201u : 0x0000FFu);
        }
    }
    // A transparent index beyond the picture's depth (4 bits here) is dropped.
    CImage image;
    ASSERT_TRUE(ReadGif(GifFile(w, h, rows, false, 200, false), image));
    uint32_t index = 0;
    EXPECT_FALSE(image.GetTransparentColour(index));
}

Bytes TargaFile(uint8_t type, uint8_t depth, uint8_t descriptor, const Bytes& data, const Bytes& map = {}) {
    Bytes b{0, uint8_t(map.empty() ? 0 : 1), type, 0, 0};
    Put16(b, static_cast<uint32_t>(map.size() / 3));
    b.push_back(map.empty() ? 0 : 24);
    Put32(b, 0);
    Put16(b, 2);
    Put16(b, 2);
    b.push_back(depth);
    b.push_back(descriptor);
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(TargaReader, BothOrientationBits) {
    // Stored pixels a b / c d (grey levels 1 2 3 4); where each lands.
    const Bytes stored = {1, 2, 3, 4};
    struct Case { uint8_t descriptor; uint32_t topLeft, topRight, bottomLeft; };
    const Case cases[] = {{0x00, 3, 4, 1}, {0x10, 4, 3, 2}, {0x20, 1, 2, 3}, {0x30, 2, 1, 4}};
    for (const Case& c : cases) {
        CImage image;
        ASSERT_TRUE(ReadTarga(TargaFile(3, 8, c.descriptor, stored), image));
        EXPECT_EQ(image.GetColourType(), Grey256);
        EXPECT_EQ(image.GetPixel(0, 1), c.topLeft) << int(c.descriptor);
        EXPECT_EQ(image.GetPixel(1, 1), c.topRight) << int(c.descriptor);
        EXPECT_EQ(image.GetPixel(0, 0), c.bottomLeft) << int(c.descriptor);
    }
}

TEST(TargaReader, RlePacketsCrossRowsAndStopAtTheData) {
    // Type 10, 24-bit: a run of three, then one raw pixel.
    const Bytes data = {0x82, 1, 2, 3, 0x00, 7, 8, 9};
    CImage image;
    ASSERT_TRUE(ReadTarga(TargaFile(10, 24, 0, data), image));
    EXPECT_EQ(image.GetPixel(0, 0), 0x010203u);
    EXPECT_EQ(image.GetPixel(0, 1), 0x010203u);
    EXPECT_EQ(image.GetPixel(1, 1), 0x070809u);
    // Type 9 whose data ends after one packet keeps the rest at 0.
    ASSERT_TRUE(ReadTarga(TargaFile(9, 8, 0, {0x81, 5}, Bytes(6, 200)), image));
    EXPECT_EQ(image.GetPixel(1, 0), 5u);
    EXPECT_EQ(image.GetPixel(0, 1), 0u);
    EXPECT_EQ(image.GetPalette()[1].red, 200);
}

TEST(PcxReader, GreyPaletteInfoAndPaddedData) {
    CImage grey = testing::Pattern(6, 2, 8);
    grey.SetColourType(Grey256);
    Bytes file = testing::WriteToBytes([&](OutputBuffer& out) { return WritePcx(grey, out); });
    // Padding between the data and the table: the table is found at the end.
    file.insert(file.end() - 769, {0, 0, 0});
    CImage back;
    ASSERT_TRUE(ReadPcx(file, back));
    EXPECT_EQ(back.GetColourType(), Grey256);
    EXPECT_TRUE(testing::SameColours(grey, back));
}

}  // namespace
}  // namespace vlx
