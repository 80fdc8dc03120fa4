// Every own-coded format read back by its own reader gives the same pixels.
#include <gtest/gtest.h>

#include "TestPictures.h"
#include "imagefiles/Codecs.h"

namespace vlx {
namespace {

using testing::Bytes;
using testing::SameColours;
using testing::WriteToBytes;

// One row per writer under test. The name labels failure messages, and code is what
// GetSourceFormat must report after reading. Each writer is paired with the reader that takes its
// files back: OS/2 and RLE files go through ReadBmp, and both Targa rows go through ReadTarga.
struct Format {
    const char* name;
    int code;
    std::vector<int> depths;
    std::function<bool(const CImage&, OutputBuffer&)> write;
    std::function<bool(std::span<const uint8_t>, CImage&)> read;
};

const std::vector<Format>& Formats() {
    // The two Targa rows differ only in WriteTarga's second argument, 0 or 1, and both expect code
    // 7.
    static const std::vector<Format> formats = {
        {"bmp", 0, {1, 4, 8, 24}, WriteBmp, ReadBmp},
        {"os2", 1, {1, 4, 8, 24}, WriteOs2Bmp, ReadBmp},
        {"rle", 2, {4, 8}, WriteRle, ReadBmp},
        {"pcx", 3, {1, 4, 8, 24}, WritePcx, ReadPcx},
        {"gif", 4, {1, 4, 8}, WriteGif, ReadGif},
        {"tga", 7, {8, 24}, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 0, o); }, ReadTarga},
        {"tga-rle", 7, {8, 24}, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 1, o); }, ReadTarga},
    };
    return formats;
}

TEST(OwnFormats, RoundTripEveryDepthAndAwkwardSizes) {
    // Widths of 1, 3, 5, 17 and 33 end rows part-way through a byte or a 4-byte row. A width of
    // 300 is longer than one 254-pixel RLE8 run, so splitting runs is reached too.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {3, 1}, {2, 3}, {5, 3}, {17, 9}, {33, 2}, {300, 7}};
    for (const Format& f : Formats()) {
        for (int bits : f.depths) {
            for (auto [w, h] : sizes) {
                CImage original = testing::Pattern(w, h, bits);
                bool ok = false;
                // Passing &ok makes WriteToBytes report the writer's own result, so a failed write
                // is caught before the reader is blamed.
                Bytes file = WriteToBytes([&](OutputBuffer& out) { return f.write(original, out); }, &ok);
                ASSERT_TRUE(ok) << f.name << " " << bits;
                CImage back;
                ASSERT_TRUE(f.read(file, back)) << f.name << " " << bits << " " << w << "x" << h;
                EXPECT_EQ(back.GetSourceFormat(), f.code);
                EXPECT_TRUE(SameColours(original, back)) << f.name << " " << bits << " " << w << "x" << h;
            }
        }
    }
}

TEST(OwnFormats, RedFOnBlueKeepsItsOrientationAndColours) {
    for (const Format& f : Formats()) {
        for (int bits : f.depths) {
            CImage original = testing::FOnBlue(bits);
            Bytes file = WriteToBytes([&](OutputBuffer& out) { return f.write(original, out); });
            CImage back;
            ASSERT_TRUE(f.read(file, back)) << f.name << " " << bits;
            // ShownColour packs red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. One
            // probe in the F and one in the corner show whether rows were flipped or channels
            // swapped.
            EXPECT_EQ(testing::ShownColour(back, 2, 1), 0x0000FFu) << f.name << " " << bits;   // top of the F
            EXPECT_EQ(testing::ShownColour(back, 6, 8), 0xFF0000u) << f.name << " " << bits;   // blue corner
            EXPECT_TRUE(SameColours(original, back)) << f.name << " " << bits;
        }
    }
}

TEST(OwnFormats, ResolutionAndAttributesTravelWhereTheFormatHoldsThem) {
    CImage image = testing::Pattern(4, 4, 8);
    image.SetResolution(11811, 5906);
    image.SetTransparentColour(7, true);
    Bytes bmp = WriteToBytes([&](OutputBuffer& out) { return WriteBmp(image, out); });
    CImage back;
    ASSERT_TRUE(ReadBmp(bmp, back));
    EXPECT_EQ(back.GetXPelsPerMeter(), 11811);
    EXPECT_EQ(back.GetYPelsPerMeter(), 5906);
    Bytes pcx = WriteToBytes([&](OutputBuffer& out) { return WritePcx(image, out); });
    ASSERT_TRUE(ReadPcx(pcx, back));
    // PCX keeps whole dots per inch: 11811 × 0.0254 = 299.99 truncates to 299, and 299 / 0.0254
    // rounds to 11772.
    EXPECT_EQ(back.GetXPelsPerMeter(), 11772);  // 299 dpi
    Bytes gif = WriteToBytes([&](OutputBuffer& out) { return WriteGif(image, out); });
    ASSERT_TRUE(ReadGif(gif, back));
    uint32_t index = 0;
    EXPECT_TRUE(back.GetTransparentColour(index));
    EXPECT_EQ(index, 7u);
    // back is reused, so this is the value ReadGif puts in place of the 11772 left by ReadPcx.
    EXPECT_EQ(back.GetXPelsPerMeter(), 2954);
    Bytes os2 = WriteToBytes([&](OutputBuffer& out) { return WriteOs2Bmp(image, out); });
    ASSERT_TRUE(ReadBmp(os2, back));
    // The 12-byte OS/2 core header has no resolution field, and the reader gives the same value as
    // for GIF.
    EXPECT_EQ(back.GetYPelsPerMeter(), 2954);
    EXPECT_EQ(back.GetSourceFormat(), 1);
}

TEST(OwnFormats, GifLzwSurvivesTableResets) {
    // 600 x 400 of noise fills the 4096-code table many times over.
    CImage noise = testing::MakePicture(600, 400, 8, [](int32_t x, int32_t y) {
        // The top eight bits of a hash of the coordinates become the index (0 to 255), so
        // neighbouring pixels rarely repeat and the code table keeps filling.
        uint32_t v = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
        v ^= v >> 15;
        return (v * 2246822519u) >> 24;
    });
    Bytes file = WriteToBytes([&](OutputBuffer& out) { return WriteGif(noise, out); });
    CImage back;
    ASSERT_TRUE(ReadGif(file, back));
    EXPECT_TRUE(SameColours(noise, back));
    // Long runs reach the longest strings.
    CImage flat = testing::MakePicture(3000, 300, 8, [](int32_t x, int32_t) { return x / 1000u; });
    // x / 1000 gives indices 0, 1 and 2 in runs of 1000 pixels per row.
    file = WriteToBytes([&](OutputBuffer& out) { return WriteGif(flat, out); });
    ASSERT_TRUE(ReadGif(file, back));
    EXPECT_TRUE(SameColours(flat, back));
}

}  // namespace
}  // namespace vlx
