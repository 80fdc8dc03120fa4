// Exact bytes of the own-coded writers.
#include <gtest/gtest.h>

#include "TestPictures.h"
#include "imagefiles/Codecs.h"

namespace vlx {
namespace {

using testing::Bytes;
using testing::MakePicture;
using testing::WriteToBytes;

uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }

CImage Row(int bits, const std::vector<uint32_t>& pixels) {
    return MakePicture(static_cast<int32_t>(pixels.size()), 1, bits, [&](int32_t x, int32_t) { return pixels[x]; });
}

// Encoded rows of a one-row RLE file (after header and table).
Bytes RleData(const CImage& image) {
    bool ok = false;
    Bytes file = WriteToBytes([&](OutputBuffer& out) { return WriteRle(image, out); }, &ok);
    EXPECT_TRUE(ok);
    return Bytes(file.begin() + U32(file, 10), file.end());
}

TEST(BmpWriter, FileHeaderThenTheBlockAsItStands) {
    CImage image = MakePicture(3, 2, 8, [](int32_t x, int32_t y) { return x + 3u * y; }, 5);
    Bytes file = WriteToBytes([&](OutputBuffer& out) { return WriteBmp(image, out); });
    ASSERT_EQ(file.size(), 14 + image.GetDibSize());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(U32(file, 2), 2 * 4 + 4 * 5 + 54u);
    EXPECT_EQ(U32(file, 10), 4 * 5 + 54u);
    EXPECT_TRUE(std::equal(file.begin() + 14, file.end(), image.GetDib()));
}

TEST(BmpWriter, Os2CoreHeaderAndTriplets) {
    CImage image = MakePicture(5, 2, 4, [](int32_t x, int32_t) { return x; });
    Bytes file = WriteToBytes([&](OutputBuffer& out) { return WriteOs2Bmp(image, out); });
    ASSERT_EQ(file.size(), 26 + 3 * 16 + 2 * 4u);
    EXPECT_EQ(U32(file, 2), file.size());
    EXPECT_EQ(U32(file, 10), 26 + 48u);
    EXPECT_EQ(U32(file, 14), 12u);
    EXPECT_EQ(U16(file, 18), 5);
    EXPECT_EQ(U16(file, 20), 2);
    EXPECT_EQ(U16(file, 22), 1);
    EXPECT_EQ(U16(file, 24), 4);
    const RgbQuad c = image.GetPalette()[3];
    EXPECT_EQ((Bytes{file[26 + 9], file[27 + 9], file[28 + 9]}), (Bytes{c.blue, c.green, c.red}));
}

TEST(RleWriter, Rle8RowsFollowTheEncodingRules) {
    struct Case { std::vector<uint32_t> row; Bytes data; };
    const Case cases[] = {
        // run of three, two lone pixels, run of two, last pixel alone
        {{5, 5, 5, 1, 2, 3, 3, 7}, {3, 5, 1, 1, 1, 2, 2, 3, 1, 7}},
        // a literal of three is padded to an even length and stops before the run
        {{1, 2, 3, 4, 4}, {0, 3, 1, 2, 3, 0, 2, 4}},
        // literal of four, no padding
        {{9, 8, 7, 6}, {0, 4, 9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        Bytes expected = c.data;
        expected.insert(expected.end(), {0, 0, 0, 1});
        EXPECT_EQ(RleData(Row(8, c.row)), expected);
    }
    // Runs stop at 254 pixels.
    Bytes data = RleData(Row(8, std::vector<uint32_t>(300, 4)));
    EXPECT_EQ(data, (Bytes{254, 4, 46, 4, 0, 0, 0, 1}));
}

TEST(RleWriter, Rle4RowsFollowTheEncodingRules) {
    struct Case { std::vector<uint32_t> row; Bytes data; };
    const Case cases[] = {
        // alternating 1,2 over five pixels, then a pair cut to the row
        {{1, 2, 1, 2, 1, 3, 4}, {5, 0x12, 2, 0x34}},
        // a literal of eight pixels, four data bytes
        {{1, 2, 3, 4, 5, 6, 7, 8}, {0, 8, 0x12, 0x34, 0x56, 0x78}},
        // six pixels give three data bytes and one padding byte
        {{1, 2, 3, 4, 5, 6}, {0, 6, 0x12, 0x34, 0x56, 0}},
        // a literal of four, then the last pixel alone with 0 beside it
        {{1, 2, 3, 4, 5}, {0, 4, 0x12, 0x34, 1, 0x50}},
        // a run of one value
        {{7, 7, 7, 7, 7}, {5, 0x77}},
    };
    for (const Case& c : cases) {
        Bytes expected = c.data;
        expected.insert(expected.end(), {0, 0, 0, 1});
        EXPECT_EQ(RleData(Row(4, c.row)), expected);
    }
}

TEST(RleWriter, HeaderGivesTheEncodedSizesAndRefusesOtherDepths) {
    CImage image = Row(8, {1, 2, 3});
    Bytes file = WriteToBytes([&](OutputBuffer& out) { return WriteRle(image, out); });
    EXPECT_EQ(U32(file, 2), file.size());
    EXPECT_EQ(U32(file, 14 + 16), 1u);          // compression RLE8
    EXPECT_EQ(U32(file, 14 + 20), 10u);         // size image: the encoded rows
    EXPECT_EQ(U32(file, 14 + 4), 3u);           // the rest of the header as it stands
    for (int bits : {1, 24}) {
        bool ok = true;
        WriteToBytes([&](OutputBuffer& out) { return WriteRle(Row(bits, {1, 0}), out); }, &ok);
        EXPECT_FALSE(ok) << bits;
    }
}

TEST(PcxWriter, HeaderFieldsByDepth) {
    struct Case { int bits; int32_t width; int planeBits; int planes; int perLine; };
    const Case cases[] = {{1, 9, 1, 1, 2}, {4, 100, 1, 4, 14}, {8, 5, 8, 1, 6}, {24, 5, 8, 3, 6}};
    for (const Case& c : cases) {
        CImage image = testing::Pattern(c.width, 3, c.bits);
        image.SetResolution(11811, 3937);  // 300 and 100 dpi
        Bytes file = WriteToBytes([&](OutputBuffer& out) { return WritePcx(image, out); });
        ASSERT_GE(file.size(), 128u);
        EXPECT_EQ((Bytes{file[0], file[1], file[2]}), (Bytes{10, 5, 1}));
        EXPECT_EQ(file[3], c.planeBits) << c.bits;
        EXPECT_EQ(U16(file, 8), c.width - 1);
        EXPECT_EQ(U16(file, 10), 2);
        EXPECT_EQ(U16(file, 12), 299);  // 11811 * 0.0254 = 299.9994, truncated
        EXPECT_EQ(U16(file, 14), 99);
        EXPECT_EQ(file[65], c.planes) << c.bits;
        EXPECT_EQ(U16(file, 66), c.perLine) << c.bits;
        EXPECT_EQ(U16(file, 68), 1);
        EXPECT_EQ(U16(file, 70), 640);
        if (c.bits == 8) {
            EXPECT_EQ(file[file.size() - 769], 12);
            const RgbQuad p = image.GetPalette()[255];
            EXPECT_EQ((Bytes{file.end() - 3, file.end()}), (Bytes{p.red, p.green, p.blue}));
        }
    }
}

TEST(PcxWriter, PlaneLinesAreRunLengthEncodedByThemselves) {
    // 8-bit, width 5: line of 6 bytes (7,7,7,200,1 and a zero pad).
    CImage image = Row(8, {7, 7, 7, 200, 1});
    Bytes file = WriteToBytes([&](OutputBuffer& out) { return WritePcx(image, out); });
    EXPECT_EQ((Bytes{file.begin() + 128, file.begin() + 134}), (Bytes{0xC3, 7, 0xC1, 200, 1, 0}));
    // Grey pictures say so in the palette-info field.
    image.SetColourType(Grey256);
    file = WriteToBytes([&](OutputBuffer& out) { return WritePcx(image, out); });
    EXPECT_EQ(U16(file, 68), 2);
}

TEST(TargaWriter, RleRowAndColourMappedHeader) {
    CImage image = Row(8, {9, 9, 9, 4, 5});
    Bytes file = WriteToBytes([&](OutputBuffer& out) { return WriteTarga(image, 1, out); });
    EXPECT_EQ((Bytes{file.begin(), file.begin() + 18}),
              (Bytes{0, 1, 9, 0, 0, 0, 1, 24, 0, 0, 0, 0, 5, 0, 1, 0, 8, 0}));
    ASSERT_EQ(file.size(), 18 + 3 * 256 + 6u);
    EXPECT_EQ((Bytes{file.end() - 6, file.end()}), (Bytes{130, 9, 0, 4, 0, 5}));
    // 24-bit raw: type 2, no map, rows from the bottom without padding.
    CImage colour = MakePicture(1, 2, 24, [](int32_t, int32_t y) { return y ? 0x030201u : 0x060504u; });
    file = WriteToBytes([&](OutputBuffer& out) { return WriteTarga(colour, 0, out); });
    EXPECT_EQ(file, (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 24, 0, 3, 2, 1, 6, 5, 4}));
}

TEST(GifWriter, OneBitPictureAndTransparentIndex) {
    CImage image = MakePicture(3, 1, 1, [](int32_t x, int32_t) { return x & 1; });
    image.SetTransparentColour(1, true);
    Bytes file = WriteToBytes([&](OutputBuffer& out) { return WriteGif(image, out); });
    const Bytes head{'G', 'I', 'F', '8', '7', 'a', 3, 0, 1, 0, 0x80, 0, 0};
    EXPECT_EQ((Bytes{file.begin(), file.begin() + 13}), head);
    // two table entries, then the graphic control extension
    EXPECT_EQ((Bytes{file.begin() + 19, file.begin() + 27}), (Bytes{33, 249, 4, 1, 0, 0, 1, 0}));
    EXPECT_EQ(file[27], 44);
    EXPECT_EQ(file[36], 0);  // no local table, not interlaced
    EXPECT_EQ(file[37], 2);  // minimum code size
    // codes 0, 1, 0, end(5) at width 3: 000 001 000 101 -> 0x08 0x0A
    EXPECT_EQ((Bytes{file.begin() + 38, file.end()}), (Bytes{2, 0x08, 0x0A, 0, 59}));
}

TEST(OwnWriters, RefuseWhatTheirHeadersCannotHold) {
    CImage wide = MakePicture(70000, 1, 1, [](int32_t, int32_t) { return 0u; });
    CImage tall = MakePicture(1, 70000, 8, [](int32_t, int32_t) { return 0u; });
    CImage colour = MakePicture(2, 2, 24, [](int32_t, int32_t) { return 0u; });
    auto fails = [](auto write) {
        bool ok = true;
        WriteToBytes(write, &ok);
        return !ok;
    };
    EXPECT_TRUE(fails([&](OutputBuffer& o) { return WriteOs2Bmp(wide, o); }));
    EXPECT_TRUE(fails([&](OutputBuffer& o) { return WritePcx(wide, o); }));
    EXPECT_TRUE(fails([&](OutputBuffer& o) { return WriteGif(wide, o); }));
    EXPECT_TRUE(fails([&](OutputBuffer& o) { return WriteTarga(tall, 0, o); }));
    EXPECT_TRUE(fails([&](OutputBuffer& o) { return WriteGif(colour, o); }));
    EXPECT_TRUE(fails([&](OutputBuffer& o) { return WriteTarga(colour, 2, o); }));
    EXPECT_FALSE(fails([&](OutputBuffer& o) { return WriteBmp(wide, o); }));
}

}  // namespace
}  // namespace vlx
