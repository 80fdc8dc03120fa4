// Assembly of SANE frames into packed bitmaps: the conversions on tiny
// hand-made frames, and devices that announce one thing and send another.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/PackedBitmap.h"
#include "twain/manager/sane/SaneImageBuilder.h"
#include "twain/manager/sane/SaneNumbers.h"

namespace vlx {
namespace {

constexpr int kFitting = INT_MIN;  // bytes per line: just what the pixels take

SANE_Parameters Frame(SANE_Frame format, int width, int lines, int depth, int bytesPerLine = kFitting,
                      bool last = true) {
    SANE_Parameters p{};
    p.format = format;
    p.last_frame = last ? SANE_TRUE : SANE_FALSE;
    p.pixels_per_line = width;
    p.lines = lines;
    p.depth = depth;
    const int samples = format == SANE_FRAME_RGB ? 3 : 1;
    p.bytes_per_line = bytesPerLine != kFitting ? bytesPerLine : (width * samples * depth + 7) / 8;
    return p;
}

std::vector<uint8_t> Bits(const MemoryBlock& dib) {
    const auto layout = ValidateDib(dib.data(), dib.size());
    EXPECT_TRUE(layout);
    if (!layout) return {};
    return {dib.data() + layout->bitsOffset, dib.data() + layout->totalBytes};
}

uint16_t Native(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

// Conversions, checked on the bytes of bitmaps small enough to write out.
TEST(SaneImageBuilder, ConvertsEachFormatBottomUp) {
    {   // RGB, 8 bits, 2 x 2: BGR rows, bottom row first, padded to 4 bytes
        SaneImageBuilder b(0, 300, 150);
        ASSERT_TRUE(b.BeginFrame(Frame(SANE_FRAME_RGB, 2, 2, 8)));
        const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        ASSERT_TRUE(b.Add(data, 5));  // a line split across reads
        ASSERT_TRUE(b.Add(data + 5, 7));
        ASSERT_TRUE(b.EndFrame());
        const MemoryBlock dib = b.Finish();
        const BitmapInfoHeader h = ReadInfoHeader(dib.data());
        EXPECT_EQ(h.bitCount, 24);
        EXPECT_EQ(h.height, 2);
        EXPECT_EQ(h.xPelsPerMeter, 11811);
        EXPECT_EQ(h.yPelsPerMeter, 5906);
        EXPECT_EQ(Bits(dib), (std::vector<uint8_t>{9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));
    }
    {   // grey, 16 bits: the high byte of each sample in the device's byte order
        SaneImageBuilder b(0, 75, 75);
        ASSERT_TRUE(b.BeginFrame(Frame(SANE_FRAME_GRAY, 3, 1, 16)));
        const uint16_t samples[] = {Native(0x12, 0xFF), Native(0xAB, 0x01), Native(0xFF, 0x00)};
        ASSERT_TRUE(b.Add(reinterpret_cast<const uint8_t*>(samples), sizeof samples));
        ASSERT_TRUE(b.EndFrame());
        const MemoryBlock dib = b.Finish();
        EXPECT_EQ(ReadInfoHeader(dib.data()).bitCount, 8);
        EXPECT_EQ(Bits(dib), (std::vector<uint8_t>{0x12, 0xAB, 0xFF, 0}));
        EXPECT_EQ(DibPalette(dib.data())[0x80].red, 0x80);
    }
    {   // 1 bit, 10 pixels wide: the device's 1 is black, the bitmap's 0;
        // the bits past the width are cleared
        for (int flavour : {0, 1}) {
            SaneImageBuilder b(flavour, 75, 75);
            ASSERT_TRUE(b.BeginFrame(Frame(SANE_FRAME_GRAY, 10, 1, 1)));
            const uint8_t data[] = {0b10110000, 0b01111111};
            ASSERT_TRUE(b.Add(data, 2));
            ASSERT_TRUE(b.EndFrame());
            const MemoryBlock dib = b.Finish();
            const RgbQuad* palette = DibPalette(dib.data());
            EXPECT_EQ(palette[0].red, flavour == 0 ? 0 : 255);
            EXPECT_EQ(palette[1].red, flavour == 0 ? 255 : 0);
            const std::vector<uint8_t> expected =
                flavour == 0 ? std::vector<uint8_t>{0b01001111, 0b10000000, 0, 0}
                             : std::vector<uint8_t>{0b10110000, 0b01000000, 0, 0};
            EXPECT_EQ(Bits(dib), expected) << "flavour " << flavour;
        }
    }
    {   // three passes in the order blue, red, green
        SaneImageBuilder b(0, 75, 75);
        const SANE_Frame order[] = {SANE_FRAME_BLUE, SANE_FRAME_RED, SANE_FRAME_GREEN};
        const uint8_t values[] = {30, 10, 20};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(b.Complete());
            ASSERT_TRUE(b.BeginFrame(Frame(order[i], 1, 1, 8, kFitting, i == 2)));
            ASSERT_TRUE(b.Add(&values[i], 1));
            ASSERT_TRUE(b.EndFrame());
        }
        EXPECT_TRUE(b.Complete());
        EXPECT_EQ(Bits(b.Finish()), (std::vector<uint8_t>{30, 20, 10, 0}));
    }
    {   // unknown height: grows with the data, bottom-up at the end
        SaneImageBuilder b(0, 75, 75);
        ASSERT_TRUE(b.BeginFrame(Frame(SANE_FRAME_GRAY, 4, -1, 8)));
        std::vector<uint8_t> data(4 * 1000);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 4);
        ASSERT_TRUE(b.Add(data.data(), data.size()));
        ASSERT_TRUE(b.EndFrame());
        const MemoryBlock dib = b.Finish();
        EXPECT_EQ(ReadInfoHeader(dib.data()).height, 1000);
        const std::vector<uint8_t> bits = Bits(dib);
        ASSERT_EQ(bits.size(), 4000u);
        EXPECT_EQ(bits[0], static_cast<uint8_t>(999));  // the last line came first
        EXPECT_EQ(bits[3999], 0);
    }
    {   // fewer lines than announced: the picture holds what came
        SaneImageBuilder b(0, 75, 75);
        ASSERT_TRUE(b.BeginFrame(Frame(SANE_FRAME_GRAY, 4, 10, 8)));
        const uint8_t data[] = {1, 1, 1, 1, 2, 2, 2, 2, 3};
        ASSERT_TRUE(b.Add(data, sizeof data));
        ASSERT_TRUE(b.EndFrame());
        EXPECT_EQ(Bits(b.Finish()), (std::vector<uint8_t>{2, 2, 2, 2, 1, 1, 1, 1}));
    }
}

// A device that says one thing and does another fails the scan, without a
// write past the picture.
TEST(SaneImageBuilder, RefusesWhatTheDeviceGetsWrong) {
    struct Case {
        const char* name;
        SANE_Parameters first;
        size_t bytes;  // sent for the frame
        size_t maxBytes = SaneImageBuilder::kDefaultMaxBytes;
    };
    const Case cases[] = {
        {"zero line size", Frame(SANE_FRAME_GRAY, 8, 2, 8, 0), 16},
        {"negative line size", Frame(SANE_FRAME_GRAY, 8, 2, 8, -8), 16},
        {"line size short of its pixels", Frame(SANE_FRAME_RGB, 8, 2, 8, 23), 46},
        {"no pixels", Frame(SANE_FRAME_GRAY, 0, 2, 8), 0},
        {"negative width", Frame(SANE_FRAME_GRAY, -5, 2, 8), 0},
        {"no lines", Frame(SANE_FRAME_GRAY, 8, 0, 8), 0},
        {"negative height", Frame(SANE_FRAME_GRAY, 8, -2, 8), 0},
        {"depth 12", Frame(SANE_FRAME_GRAY, 8, 2, 12), 24},
        {"absurd width", Frame(SANE_FRAME_GRAY, 1 << 30, 1, 8), 0},
        {"more lines than announced", Frame(SANE_FRAME_GRAY, 8, 2, 8), 24},
        {"one byte too many", Frame(SANE_FRAME_GRAY, 8, 2, 8), 17},
        {"announced picture above the bound", Frame(SANE_FRAME_RGB, 1000, 1000, 8), 0, 1 << 20},
        {"hand scanner growing past the bound", Frame(SANE_FRAME_RGB, 1000, -1, 8), 3000 * 400, 1 << 20},
        {"no data", Frame(SANE_FRAME_GRAY, 8, 2, 8), 0},
        {"half a line", Frame(SANE_FRAME_GRAY, 8, 2, 8), 5},
    };
    for (const Case& c : cases) {
        SaneImageBuilder b(0, 75, 75, c.maxBytes);
        const std::vector<uint8_t> data(c.bytes, 0x55);
        const bool ok = b.BeginFrame(c.first) && b.Add(data.data(), data.size()) && b.EndFrame();
        EXPECT_FALSE(ok) << c.name;
        EXPECT_FALSE(b.Finish()) << c.name;
        EXPECT_FALSE(b.Error().empty()) << c.name;
    }
}

TEST(SaneImageBuilder, RefusesFramesThatDoNotBelongTogether) {
    struct Case {
        const char* name;
        SANE_Parameters second;
    };
    const Case cases[] = {
        {"the same colour twice", Frame(SANE_FRAME_RED, 4, 2, 8)},
        {"another width", Frame(SANE_FRAME_GREEN, 5, 2, 8)},
        {"another depth", Frame(SANE_FRAME_GREEN, 4, 2, 16)},
        {"another height", Frame(SANE_FRAME_GREEN, 4, 3, 8)},
        {"a grey frame", Frame(SANE_FRAME_GRAY, 4, 2, 8)},
    };
    for (const Case& c : cases) {
        SaneImageBuilder b(0, 75, 75);
        const std::vector<uint8_t> data(8, 1);
        ASSERT_TRUE(b.BeginFrame(Frame(SANE_FRAME_RED, 4, 2, 8, kFitting, false)) && b.Add(data.data(), 8) && b.EndFrame());
        EXPECT_FALSE(b.BeginFrame(c.second)) << c.name;
    }
    // a later frame longer than the first
    SaneImageBuilder b(0, 75, 75);
    const std::vector<uint8_t> data(12, 1);
    ASSERT_TRUE(b.BeginFrame(Frame(SANE_FRAME_RED, 4, -1, 8, kFitting, false)) && b.Add(data.data(), 8) && b.EndFrame());
    ASSERT_TRUE(b.BeginFrame(Frame(SANE_FRAME_GREEN, 4, -1, 8, kFitting, false)));
    EXPECT_FALSE(b.Add(data.data(), 12));
    // and a three-pass scan missing a colour is no picture
    SaneImageBuilder partial(0, 75, 75);
    ASSERT_TRUE(partial.BeginFrame(Frame(SANE_FRAME_RED, 4, 2, 8)) && partial.Add(data.data(), 8) && partial.EndFrame());
    EXPECT_FALSE(partial.Finish());
}

// Option constraints: what a value must be to be set, and a word list as the
// range the resolution capability offers.
TEST(SaneNumbers, RangesAndLists) {
    SaneNumbers range{SaneNumbers::Kind::Range, 50, 1200, 25, {}};
    for (double v : {50.0, 75.0, 1200.0, 75.0005}) EXPECT_TRUE(range.Allows(v)) << v;
    for (double v : {25.0, 60.0, 1225.0, 75.01}) EXPECT_FALSE(range.Allows(v)) << v;
    SaneNumbers any{SaneNumbers::Kind::Range, 0, 215.9, 0, {}};
    EXPECT_TRUE(any.Allows(101.33));
    EXPECT_FALSE(any.Allows(216));

    struct Case {
        std::vector<double> values;
        double lowest, highest, step;
    };
    const Case cases[] = {
        {{75, 150, 300, 600, 1200}, 75, 1200, 75},
        {{1200, 100, 300}, 100, 1200, 100},
        {{150, 200, 300, 400, 600}, 150, 600, 50},
        {{96}, 96, 96, 1},
        {{72.5, 150}, 72.5, 150, 1},  // no whole step reaches both
    };
    for (const Case& c : cases) {
        SaneNumbers list{SaneNumbers::Kind::List, 0, 0, 0, c.values};
        EXPECT_EQ(list.Lowest(), c.lowest);
        EXPECT_EQ(list.Highest(), c.highest);
        EXPECT_EQ(list.ListStep(), c.step) << c.values.size();
        for (double v : c.values) EXPECT_TRUE(list.Allows(v)) << v;
        EXPECT_FALSE(list.Allows(c.lowest + 1));
    }
}

}  // namespace
}  // namespace vlx
