/*
 * Exercises the software raster, which draws packed device-independent bitmaps onto an in-memory
 * canvas of colour words that keep red in the low byte. Each test builds a bitmap with MakeDib,
 * draws it through StretchDib or DrawDibSmooth, and reads the whole canvas back row by row through
 * Canvas to compare it with the expected colours. The tests cover every bit depth, nearest-pixel
 * stretching and mirroring, And and Or combining, clipping, metric mapping modes and palette
 * bookkeeping. They also check that a malformed bitmap is refused and leaves the canvas untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SoftwareRaster.h"
#include "tests/platform/DibBuilder.h"

namespace vlx {
namespace {

using test::MakeDib;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0x808080, kBack = 0x123456;

// The canvas as rows of colours, top line first.
std::vector<std::vector<uint32_t>> Canvas(const SoftwareRaster& raster) {
    std::vector<std::vector<uint32_t>> rows(size_t(raster.Height()));
    for (int32_t y = 0; y < raster.Height(); ++y)
        for (int32_t x = 0; x < raster.Width(); ++x) rows[size_t(y)].push_back(raster.GetPixel(x, y));
    return rows;
}

// Passes the bitmap on as a pointer and a byte count, with Copy as the default operation.
bool Stretch(SoftwareRaster& raster, const Rect& dest, const Rect& source,
             const std::vector<uint8_t>& dib, RasterOp op = RasterOp::Copy) {
    return raster.StretchDib(dest, source, dib.data(), dib.size(), op);
}

TEST(SoftwareRaster, DecodesEveryDepthThroughItsColourTable) {
    // Each picture shows red green / blue white, drawn 1:1 at (1, 1).
    const std::vector<uint32_t> table = {kRed, kGreen, kBlue, kWhite};
    struct Case {
        int bits;
        std::vector<std::vector<uint32_t>> rows;
        std::vector<uint32_t> table;
    };
    // The 1-bit picture has only two table entries, so its bottom row reads 1, 0 (green, red)
    // instead of blue, white; bl and br switch for that case. The 16-bit words must come out as
    // red, green, blue and white, and the 24- and 32-bit rows hold their colours directly with no
    // table.
    const Case cases[] = {
        {1, {{0, 1}, {1, 0}}, {kRed, kGreen}},
        {4, {{0, 1}, {2, 3}}, table},
        {8, {{0, 1}, {2, 3}}, table},
        {16, {{0x7C00, 0x03E0}, {0x001F, 0x7FFF}}, {}},
        {24, {{kRed, kGreen}, {kBlue, kWhite}}, {}},
        {32, {{kRed, kGreen}, {kBlue, kWhite}}, {}},
    };
    for (const Case& c : cases) {
        SoftwareRaster raster(4, 4, kBack);
        // Rectangles are left, top, right, bottom: here a 2x2 area at (1,1) is fed by the whole
        // 2x2 source, which leaves a one-pixel border of kBack.
        ASSERT_TRUE(Stretch(raster, {1, 1, 3, 3}, {0, 0, 2, 2}, MakeDib(c.bits, c.rows, c.table)));
        const uint32_t tl = kRed, tr = kGreen;
        const uint32_t bl = c.bits == 1 ? kGreen : kBlue, br = c.bits == 1 ? kRed : kWhite;
        const std::vector<std::vector<uint32_t>> expected = {{kBack, kBack, kBack, kBack},
                                                             {kBack, tl, tr, kBack},
                                                             {kBack, bl, br, kBack},
                                                             {kBack, kBack, kBack, kBack}};
        EXPECT_EQ(Canvas(raster), expected) << c.bits << " bits";
    }
}

TEST(SoftwareRaster, StretchesToNearestPixelAndMirrorsInvertedDestinations) {
    const auto dib = MakeDib(24, {{kRed, kGreen}, {kBlue, kWhite}});
    struct Case {
        const char* name;
        Rect dest;
        Rect source;
        std::vector<std::vector<uint32_t>> expected;
    };
    // In "halved" the single destination pixel takes the source's bottom-right pixel, white. In
    // "off the canvas" the copy spans x 3..4 and y -1..0, so only canvas pixel (3,0) is drawn,
    // with the copy's bottom-left blue. In "whole coordinate range" the width and height overflow
    // int32, yet the mapping must hold, and the canvas lies just past the midpoint, so it shows
    // only white.
    const Case cases[] = {
        {"doubled", {0, 0, 4, 2}, {0, 0, 2, 2}, {{kRed, kRed, kGreen, kGreen}, {kBlue, kBlue, kWhite, kWhite}}},
        {"halved", {0, 0, 1, 1}, {0, 0, 2, 2}, {{kWhite, kBack, kBack, kBack}, {kBack, kBack, kBack, kBack}}},
        {"part of source", {0, 0, 1, 2}, {1, 0, 2, 2}, {{kGreen, kBack, kBack, kBack}, {kWhite, kBack, kBack, kBack}}},
        {"mirrored x", {2, 0, 0, 2}, {0, 0, 2, 2}, {{kGreen, kRed, kBack, kBack}, {kWhite, kBlue, kBack, kBack}}},
        {"mirrored y", {0, 2, 2, 0}, {0, 0, 2, 2}, {{kBlue, kWhite, kBack, kBack}, {kRed, kGreen, kBack, kBack}}},
        {"off the canvas", {3, -1, 5, 1}, {0, 0, 2, 2}, {{kBack, kBack, kBack, kBlue}, {kBack, kBack, kBack, kBack}}},
        {"whole coordinate range", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 2, 2},
         {{kWhite, kWhite, kWhite, kWhite}, {kWhite, kWhite, kWhite, kWhite}}},
    };
    for (const Case& c : cases) {
        SoftwareRaster raster(4, 2, kBack);
        ASSERT_TRUE(Stretch(raster, c.dest, c.source, dib));
        EXPECT_EQ(Canvas(raster), c.expected) << c.name;
    }
}

TEST(SoftwareRaster, CombinesWithAndOr) {
    const auto dib = MakeDib(24, {{0x0F0F0F, 0xF0F000}});
    SoftwareRaster raster(2, 1, 0x3C3C3C);
    // And with the 0x3C3C3C canvas: 0x0F0F0F gives 0x0C0C0C and 0xF0F000 gives 0x303000. Or then
    // restores the source bits: 0x0C0C0C | 0x0F0F0F = 0x0F0F0F and 0x303000 | 0xF0F000 = 0xF0F000.
    ASSERT_TRUE(Stretch(raster, {0, 0, 2, 1}, {0, 0, 2, 1}, dib, RasterOp::And));
    EXPECT_EQ(raster.GetPixel(0, 0), 0x0C0C0Cu);
    EXPECT_EQ(raster.GetPixel(1, 0), 0x303000u);
    ASSERT_TRUE(Stretch(raster, {0, 0, 2, 1}, {0, 0, 2, 1}, dib, RasterOp::Or));
    EXPECT_EQ(raster.GetPixel(0, 0), 0x0F0F0Fu);
    EXPECT_EQ(raster.GetPixel(1, 0), 0xF0F000u);
}

TEST(SoftwareRaster, ClipRectLimitsDrawingUntilRemoved) {
    const auto dib = MakeDib(24, {{kRed, kRed, kRed}});
    SoftwareRaster raster(3, 1, kBack);
    // Only column 1 lies inside the clip, so the first copy lands there alone; clearing the clip
    // with nullopt lets the next copy cover all three pixels.
    raster.SetClipRect(Rect{1, 0, 2, 1});
    ASSERT_TRUE(Stretch(raster, {0, 0, 3, 1}, {0, 0, 3, 1}, dib));
    EXPECT_EQ(Canvas(raster), (std::vector<std::vector<uint32_t>>{{kBack, kRed, kBack}}));
    raster.SetClipRect(std::nullopt);
    ASSERT_TRUE(Stretch(raster, {0, 0, 3, 1}, {0, 0, 3, 1}, dib));
    EXPECT_EQ(Canvas(raster), (std::vector<std::vector<uint32_t>>{{kRed, kRed, kRed}}));
}

TEST(SoftwareRaster, MetricModesGrowUpwardsAndScaleByResolution) {
    const auto dib = MakeDib(24, {{kRed, kGreen}, {kBlue, kWhite}});
    // 0.01 inch units at 200 dpi: 1 unit = 2 pixels; the page lies at y < 0.
    SoftwareRaster raster(4, 4, kBack);
    raster.SetMappingMode(MappingMode::LoEnglish, 200);
    // x 1 becomes 2 pixels, and y -2 becomes 4 pixels down, because y grows upward in this mode.
    EXPECT_EQ(raster.ToDevice({1, -2}), (Point{2, 4}));
    // {0,0,2,-2} in page units is device {0,0,4,4}, so each source pixel fills a 2x2 block.
    ASSERT_TRUE(Stretch(raster, {0, 0, 2, -2}, {0, 0, 2, 2}, dib));
    EXPECT_EQ(Canvas(raster), (std::vector<std::vector<uint32_t>>{{kRed, kRed, kGreen, kGreen},
                                                                  {kRed, kRed, kGreen, kGreen},
                                                                  {kBlue, kBlue, kWhite, kWhite},
                                                                  {kBlue, kBlue, kWhite, kWhite}}));
    // Bottom above top on the page is the inverted case in these modes.
    raster.Fill(kBack);
    // Top -2 and bottom 0 put the device top at row 4 and the bottom at row 0, so the picture
    // flips: blue on the first row and red on the last.
    ASSERT_TRUE(Stretch(raster, {0, -2, 2, 0}, {0, 0, 2, 2}, dib));
    EXPECT_EQ(raster.GetPixel(0, 0), kBlue);
    EXPECT_EQ(raster.GetPixel(0, 3), kRed);
    // Clip rectangles are logical too.
    raster.Fill(kBack);
    // The clip {0,0,1,-1} maps to device {0,0,2,2}: pixel (1,1) is inside, while (2,1) and (1,2)
    // are not.
    raster.SetClipRect(Rect{0, 0, 1, -1});
    ASSERT_TRUE(Stretch(raster, {0, 0, 2, -2}, {0, 0, 2, 2}, dib));
    EXPECT_EQ(raster.GetPixel(1, 1), kRed);
    EXPECT_EQ(raster.GetPixel(2, 1), kBack);
    EXPECT_EQ(raster.GetPixel(1, 2), kBack);
}

TEST(SoftwareRaster, RecordsPaletteSelectionAndRestoration) {
    SoftwareRaster raster(1, 1);
    // RgbQuad fields run blue, green, red, reserved, so the second colour's red is 6.
    const RgbQuad colours[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    // SelectPalette returns a token for the palette it replaced; 0 means no palette was selected
    // before.
    const int first = raster.SelectPalette(colours, true);
    const int second = raster.SelectPalette(std::span(colours, 1), false);
    EXPECT_EQ(first, 0);
    EXPECT_NE(second, 0);
    // Restoring in reverse order ends with no palette selected. The log then holds two Selected
    // and two Restored events, and the first restore brings back the palette that the first select
    // put in.
    raster.RestorePalette(second);
    raster.RestorePalette(first);
    EXPECT_EQ(raster.CurrentPalette(), 0);
    const auto& events = raster.PaletteEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, SoftwareRaster::PaletteEvent::Selected);
    EXPECT_TRUE(events[0].background);
    ASSERT_EQ(events[0].colours.size(), 2u);
    EXPECT_EQ(events[0].colours[1].red, 6);
    EXPECT_FALSE(events[1].background);
    EXPECT_EQ(events[2].kind, SoftwareRaster::PaletteEvent::Restored);
    EXPECT_EQ(events[2].palette, events[0].palette);
}

TEST(SoftwareRaster, SmoothDrawingMatchesCopyAndCanBeUnavailable) {
    const auto dib = MakeDib(8, {{0, 1, 1}, {1, 0, 0}}, {kRed, kGrey});
    SoftwareRaster smooth(6, 4, kBack), copy(6, 4, kBack);
    // Smooth drawing of the 3x2 bitmap at double size must match a plain Copy stretch pixel for
    // pixel, and it logs exactly one RealizedBySmooth event.
    ASSERT_TRUE(smooth.DrawDibSmooth({0, 0, 6, 4}, {0, 0, 3, 2}, dib.data(), dib.size(), true));
    ASSERT_TRUE(Stretch(copy, {0, 0, 6, 4}, {0, 0, 3, 2}, dib));
    EXPECT_EQ(Canvas(smooth), Canvas(copy));
    ASSERT_EQ(smooth.PaletteEvents().size(), 1u);
    EXPECT_EQ(smooth.PaletteEvents()[0].kind, SoftwareRaster::PaletteEvent::RealizedBySmooth);

    SoftwareRaster none(6, 4, kBack);
    // Once smoothing is unavailable, DrawDibSmooth reports failure, draws nothing and logs no
    // palette event.
    none.SetSmoothAvailable(false);
    EXPECT_FALSE(none.DrawDibSmooth({0, 0, 6, 4}, {0, 0, 3, 2}, dib.data(), dib.size(), true));
    EXPECT_EQ(Canvas(none), Canvas(SoftwareRaster(6, 4, kBack)));
    EXPECT_TRUE(none.PaletteEvents().empty());
}

TEST(SoftwareRaster, RefusesMalformedBitmapsWithoutDrawing) {
    auto good = MakeDib(8, {{0, 1}, {1, 0}}, {kRed, kGreen});
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
    };
    // Each variant damages one field of a valid 8-bit bitmap: it is one byte short, has bit count
    // 7 at offset 14, has width 0x7FFFFFFF in little-endian bytes 4..7, has compression 1 at
    // offset 16, or keeps only the 40-byte header with no table or pixels.
    auto truncated = good;
    truncated.resize(good.size() - 1);
    auto badBits = good;
    badBits[14] = 7;
    auto hugeWidth = good;
    hugeWidth[4] = 0xFF, hugeWidth[5] = 0xFF, hugeWidth[6] = 0xFF, hugeWidth[7] = 0x7F;
    auto compressed = good;
    compressed[16] = 1;
    const Case cases[] = {{"truncated", truncated}, {"bit count 7", badBits},
                          {"huge width", hugeWidth}, {"compressed", compressed},
                          {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40)}};
    for (const Case& c : cases) {
        SoftwareRaster raster(2, 2, kBack);
        EXPECT_FALSE(Stretch(raster, {0, 0, 2, 2}, {0, 0, 2, 2}, c.dib)) << c.name;
        EXPECT_FALSE(raster.DrawDibSmooth({0, 0, 2, 2}, {0, 0, 2, 2}, c.dib.data(), c.dib.size(), false))
            << c.name;
        // Both drawing paths must refuse every variant and leave the canvas equal to a fresh kBack
        // canvas.
        EXPECT_EQ(Canvas(raster), Canvas(SoftwareRaster(2, 2, kBack))) << c.name;
    }
}

TEST(SoftwareRaster, OversizedCanvasIsEmpty) {
    // A 2^20 by 2^20 canvas is refused at construction and left empty: width 0, reads give 0, and
    // drawing onto it still reports success.
    SoftwareRaster raster(1 << 20, 1 << 20);
    EXPECT_EQ(raster.Width(), 0);
    EXPECT_EQ(raster.GetPixel(0, 0), 0u);
    const auto dib = MakeDib(24, {{kRed}});
    EXPECT_TRUE(Stretch(raster, {0, 0, 1, 1}, {0, 0, 1, 1}, dib));
}

}  // namespace
}  // namespace vlx
