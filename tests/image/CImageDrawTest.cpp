/*
 * Checks where and how CImage::Draw puts a picture on a SoftwareRaster. The flags choose the
 * placement: growing, shrinking, keeping proportions, centring on each axis, and clipping.
 * GetDrawnRect reads back the rectangle actually covered. The raster records its smooth draws,
 * plain stretches and palette events, so the tests can see which path Draw took for window or
 * printer output, forced stretching, white transparency or a transparent colour. Pixels are
 * compared with the expected picture, and the picture's own bytes are checked to be unchanged
 * after transparent drawing.
 */
#include <gtest/gtest.h>

#include "image/CImage.h"
#include "platform/SoftwareRaster.h"
#include "tests/image/PictureBuilder.h"

namespace vlx {
namespace {

using test::MakePicture;
using test::MakePlain;
using test::Rows;

// kBack is a background that no test picture uses, so a pixel still at kBack was not painted.
constexpr uint32_t kBack = 0x102030, kInk = 0x0000C0;
// Colours are laid out with red in the low byte and blue in the high byte.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// Reads the raster inside area, right and bottom exclusive, into rows from top to bottom, for
// comparison with a Rows literal.
Rows Canvas(const SoftwareRaster& raster, Rect area) {
    Rows rows;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        rows.emplace_back();
        for (int32_t x = area.left; x < area.right; ++x) rows.back().push_back(raster.GetPixel(x, y));
    }
    return rows;
}

TEST(CImageDraw, PlacesThePictureByItsFlags) {
    // Destination 100 x 50 at (10, 20): proportions 2:1.
    constexpr Rect D{10, 20, 110, 70};
    struct Case {
        uint32_t flags;
        int32_t sw, sh;
        Rect expected;
        Rect dest = D;
    };
    // Worked cases in the 100 x 50 destination. With 0x09AD, a 20 x 40 source fits, so it keeps
    // its size and is centred at left 10 + (100 - 20) / 2 = 50 and top 20 + (50 - 40) / 2 = 25.
    // With 0x0BFD, a 40 x 10 source grows by min(100 / 40, 50 / 10) = 2.5 to 100 x 25, with top 20
    // + 12.5 rounded to 33. With DRAW_CENTRE_X, a source 300 wide gets left 10 + (100 - 300) / 2 =
    // -90.
    const Case cases[] = {
        // Preview control: 1:1 at the top-left corner, overflowing when larger.
        {0x0001, 40, 10, {10, 20, 50, 30}},
        {0x0001, 300, 100, {10, 20, 310, 120}},
        {0x0001, 200, 20, {10, 20, 210, 40}},
        // Image window: stretched to fill whatever the source.
        {0x08F1, 40, 10, D},
        {0x08F1, 300, 100, D},
        {0x08F1, 200, 20, D},
        {0x0AF1, 30, 150, D},
        // Stack view and previews: only reduced, proportions kept, centred.
        {0x09AD, 40, 10, {40, 40, 80, 50}},
        {0x09AD, 20, 40, {50, 25, 70, 65}},
        {0x09AD, 300, 100, {10, 29, 110, 62}},
        {0x09AD, 120, 200, {45, 20, 75, 70}},
        {0x09AD, 200, 20, {10, 40, 110, 50}},
        {0x09AD, 30, 150, {55, 20, 65, 70}},
        {0x09AD, 200, 100, D},
        // Printing with ratio: grown or reduced to fit, centred.
        {0x0BFD, 40, 10, {10, 33, 110, 58}},
        {0x0BFD, 20, 40, {48, 20, 73, 70}},
        {0x0BFD, 300, 100, {10, 29, 110, 62}},
        {0x0BFD, 120, 200, {45, 20, 75, 70}},
        {0x0BFD, 200, 20, {10, 40, 110, 50}},
        {0x0BFD, 30, 150, {55, 20, 65, 70}},
        {0x0BFD, 50, 25, D},
        // Single flags.
        {DRAW_CENTRE_X, 40, 10, {40, 20, 80, 30}},
        {DRAW_CENTRE_X, 300, 100, {-90, 20, 210, 120}},
        {DRAW_CENTRE_Y, 40, 10, {10, 40, 50, 50}},
        {DRAW_CENTRE_Y, 300, 100, {10, -5, 310, 95}},
        {DRAW_GROW_X, 40, 10, {10, 20, 110, 30}},
        {DRAW_GROW_X, 300, 100, {10, 20, 310, 120}},
        {DRAW_SHRINK_X, 40, 10, {10, 20, 50, 30}},
        {DRAW_SHRINK_X, 300, 100, {10, 20, 110, 120}},
        {DRAW_GROW_Y, 40, 10, {10, 20, 50, 70}},
        {DRAW_GROW_Y, 300, 100, {10, 20, 310, 120}},
        {DRAW_SHRINK_Y, 40, 10, {10, 20, 50, 30}},
        {DRAW_SHRINK_Y, 300, 100, {10, 20, 310, 70}},
        {DRAW_KEEP_RATIO, 40, 10, {10, 20, 50, 30}},
        {DRAW_KEEP_RATIO, 300, 100, {10, 20, 310, 120}},
        // Ratio on one axis only: the other axis still follows its own flags.
        {0x0130, 40, 10, {10, 20, 110, 30}},
        {0x0130, 300, 100, {10, 20, 110, 120}},
        // A destination without size leaves nothing to draw.
        {0x0BFD, 300, 100, {10, 20, 10, 20}, {10, 20, 10, 20}},
    };
    for (const Case& c : cases) {
        // The trace adds the flags in hex and the source size to any failure inside the loop.
        SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags << std::dec << " source "
                                        << c.sw << "x" << c.sh);
        CImage image = MakePlain(c.sw, c.sh, kInk);
        // At 320 x 160, the raster holds the largest overflow, 300 x 100 at (10, 20), in full.
        SoftwareRaster raster(320, 160, kBack);
        EXPECT_TRUE(image.Draw(raster, c.dest, c.flags));
        const Rect r = image.GetDrawnRect();
        EXPECT_EQ(r, c.expected) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        // An empty drawn rectangle has no pixels to check.
        if (r.IsEmpty()) continue;
        // The picture covers the rectangle it reports and nothing left of it.
        EXPECT_EQ(raster.GetPixel(std::max(r.left, 0), std::max(r.top, 0)), kInk);
        EXPECT_EQ(raster.GetPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), kInk);
        // The pixel just left of the rectangle and the one just below it must still be background;
        // each is checked only when it lies on the raster.
        if (r.left > 0) {
            EXPECT_EQ(raster.GetPixel(r.left - 1, std::max(r.top, 0)), kBack);
        }
        if (r.bottom < raster.Height()) {
            EXPECT_EQ(raster.GetPixel(std::max(r.left, 0), r.bottom), kBack);
        }
    }
}

TEST(CImageDraw, ExtremeDestinationsStayInRange) {
    // The width INT32_MAX - INT32_MIN does not fit in int32; the test requires the drawn
    // rectangle's edges to come out in order all the same.
    constexpr Rect kHuge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    for (uint32_t flags : {0x0001u, 0x08F1u, 0x09ADu, 0x0BFDu, 0x020Cu}) {
        CImage image = MakePlain(3, 2, kInk);
        SoftwareRaster raster(4, 4, kBack);
        EXPECT_TRUE(image.Draw(raster, kHuge, flags)) << flags;
        const Rect r = image.GetDrawnRect();
        EXPECT_LE(r.left, r.right) << flags;
        EXPECT_LE(r.top, r.bottom) << flags;
    }
}

TEST(CImageDraw, ChoosesSmoothDrawingOnlyForPlainWindowOutput) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool printer;
        bool transparent;
        int smooth, stretches;
    };
    // Only the first two cases draw smoothly. A printer, forced plain stretching or white
    // transparency each take one plain stretch. A real transparent colour takes two stretches on a
    // window but one on a printer.
    const Case cases[] = {
        {"window", 0x0001, false, false, 1, 0},
        {"transparency asked, none set", 0x0801, false, false, 1, 0},
        {"plain stretching asked", 0x0201, false, false, 0, 1},
        {"printer", 0x0001, true, false, 0, 1},
        {"white transparency asked", 0x1001, false, false, 0, 1},
        {"transparent colour", 0x0801, false, true, 0, 2},
        {"transparent colour on a printer", 0x0801, true, true, 0, 1},
    };
    for (const Case& c : cases) {
        CImage image = MakePicture(24, {{kRed, kGreen}});
        if (c.transparent) image.SetTransparentColour(kRed, true);
        SoftwareRaster raster(4, 4, kBack);
        raster.SetPrinter(c.printer);
        EXPECT_TRUE(image.Draw(raster, {0, 0, 2, 1}, c.flags)) << c.name;
        EXPECT_EQ(raster.SmoothDrawCount(), c.smooth) << c.name;
        EXPECT_EQ(raster.StretchCount(), c.stretches) << c.name;
        // Pixel (1, 0) is green on every path, including those where red is transparent.
        EXPECT_EQ(raster.GetPixel(1, 0), kGreen) << c.name;
    }
}

TEST(CImageDraw, DrawsNothingWhenTheSmoothServiceIsUnavailable) {
    CImage image = MakePlain(3, 3, kInk);
    SoftwareRaster raster(4, 4, kBack);
    raster.SetSmoothAvailable(false);
    // With the smooth service unavailable, Draw returns false without painting and without
    // touching the palette.
    EXPECT_FALSE(image.Draw(raster, {0, 0, 4, 4}, 0x08F1));
    EXPECT_EQ(Canvas(raster, {0, 0, 4, 4}), Rows(4, std::vector<uint32_t>(4, kBack)));
    EXPECT_TRUE(raster.PaletteEvents().empty());
}

TEST(CImageDraw, EmptyOrSwappedPictureDrawsNothing) {
    CImage empty;
    SoftwareRaster raster(2, 2, kBack);
    EXPECT_FALSE(empty.Draw(raster, {0, 0, 2, 2}, 0x0201));
    // A swapped-out picture has no pixels in memory, so Draw refuses it just as it refuses an
    // empty one; neither draw reaches the raster.
    CImage swapped = MakePlain(2, 2, kInk);
    ASSERT_TRUE(swapped.SwapOut());
    EXPECT_FALSE(swapped.Draw(raster, {0, 0, 2, 2}, 0x0001));
    EXPECT_EQ(raster.StretchCount() + raster.SmoothDrawCount(), 0);
    EXPECT_EQ(raster.GetPixel(0, 0), kBack);
}

TEST(CImageDraw, RealisesTheColourTableAndSelectsThePreviousPaletteBack) {
    const std::vector<uint32_t> table = {kRed, kGreen, kBlue};
    for (uint32_t flags : {0x0201u, 0x0203u, 0x0200u}) {
        CImage image = MakePicture(8, {{0, 1, 2}}, table);
        SoftwareRaster raster(3, 1, kBack);
        ASSERT_TRUE(image.Draw(raster, {0, 0, 3, 1}, flags));
        const auto& events = raster.PaletteEvents();
        // Flags are tested by bit: DRAW_REALIZE_PALETTE selects the table, as a background palette
        // when DRAW_BACKGROUND_PALETTE is set, and restores the earlier palette afterwards.
        if (!(flags & DRAW_REALIZE_PALETTE)) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 2u) << flags;
        EXPECT_EQ(events[0].kind, SoftwareRaster::PaletteEvent::Selected);
        EXPECT_EQ(events[0].background, (flags & DRAW_BACKGROUND_PALETTE) != 0);
        ASSERT_EQ(events[0].colours.size(), 3u);
        // Entry 2 is kBlue, 0xFF0000, so its blue component is 0xFF.
        EXPECT_EQ(events[0].colours[2].blue, 0xFF);
        EXPECT_EQ(events[1].kind, SoftwareRaster::PaletteEvent::Restored);
        EXPECT_EQ(raster.CurrentPalette(), 0);
    }
    // Through the smooth service the palette is realised by the service.
    CImage image = MakePicture(8, {{0, 1, 2}}, table);
    SoftwareRaster raster(3, 1, kBack);
    ASSERT_TRUE(image.Draw(raster, {0, 0, 3, 1}, 0x0001));
    // A single event shows that Draw selects and restores no palette of its own on this path.
    ASSERT_EQ(raster.PaletteEvents().size(), 1u);
    EXPECT_EQ(raster.PaletteEvents()[0].kind, SoftwareRaster::PaletteEvent::RealizedBySmooth);
}

TEST(CImageDraw, ClipsToTheDestinationWhenAsked) {
    // A 6 x 6 picture drawn 1:1 from (1, 1) reaches (7, 7), far past the 2 x 2 destination; (4, 4)
    // lies in that overflow and is painted only without DRAW_CLIP.
    CImage image = MakePlain(6, 6, kInk);
    for (bool clip : {false, true}) {
        SoftwareRaster raster(8, 8, kBack);
        ASSERT_TRUE(image.Draw(raster, {1, 1, 3, 3}, 0x0001u | (clip ? uint32_t{DRAW_CLIP} : 0u)));
        EXPECT_EQ(raster.GetPixel(2, 2), kInk);
        EXPECT_EQ(raster.GetPixel(4, 4), clip ? kBack : kInk);
        EXPECT_EQ(raster.GetPixel(0, 0), kBack);
    }
}

TEST(CImageDraw, NormalisesTheRectangleInPageModes) {
    // In a y-up mode a rectangle given top < bottom would come out upside
    // down; device stretching turns it the right way up first.
    CImage image = MakePicture(24, {{kRed, kGreen}, {kBlue, kWhite}});
    SoftwareRaster raster(2, 2, kBack);
    raster.SetMappingMode(MappingMode::LoEnglish, 100);
    ASSERT_TRUE(image.Draw(raster, {0, -2, 2, 0}, 0x0201));
    EXPECT_EQ(Canvas(raster, {0, 0, 2, 2}), (Rows{{kRed, kGreen}, {kBlue, kWhite}}));
    // The drawn rectangle is reported as it was given, not in its normalised form.
    EXPECT_EQ(image.GetDrawnRect(), (Rect{0, -2, 2, 0}));
}

// Every depth drawn with a transparent colour over a patterned background:
// the two-pass masks must leave the background showing through exactly, the
// white paths must paint it white, and the picture must be unchanged after.
TEST(CImageDraw, TransparencyPassesMatchTheExpectedPicture) {
    // One case per bit depth: the pixels as indices or colours, the table, the transparent index
    // or colour, and the colour expected at each source pixel.
    struct Depth {
        int bits;
        Rows rows;
        std::vector<uint32_t> table;
        uint32_t transparent;  // index or colour
        Rows visible;          // colour of each pixel, 0xFFFFFFFF where transparent
    };
    constexpr uint32_t T = 0xFFFFFFFF;
    // Entry 2 has the colour of the transparent entry 1 but is not transparent.
    const std::vector<uint32_t> table = {kRed, kGreen, kGreen, kBlue};
    const Depth depths[] = {
        {1, {{0, 1, 0}, {1, 1, 0}}, {kRed, kGreen}, 1, {{kRed, T, kRed}, {T, T, kRed}}},
        {4, {{0, 1, 2}, {3, 1, 0}}, table, 1, {{kRed, T, kGreen}, {kBlue, T, kRed}}},
        {8, {{0, 1, 2}, {3, 1, 0}}, table, 1, {{kRed, T, kGreen}, {kBlue, T, kRed}}},
        {24, {{kRed, kGreen, 0x00FF01}, {kBlue, kGreen, kRed}}, {}, kGreen,
         {{kRed, T, 0x00FF01}, {kBlue, T, kRed}}},
    };
    enum Path { TwoPass, WhiteByFlag, Printer };
    // Gives each canvas pixel a different colour, so a pass that paints the wrong pixel or leaves
    // the wrong colour is caught at that pixel.
    auto background = [](int32_t x, int32_t y) { return (0x203040u + 0x0A0B0Cu * uint32_t(x + 8 * y)) & 0xFFFFFFu; };
    for (const Depth& d : depths) {
        for (Path path : {TwoPass, WhiteByFlag, Printer}) {
            SCOPED_TRACE(testing::Message() << d.bits << " bits, path " << path);
            CImage image = MakePicture(d.bits, d.rows, d.table);
            image.SetTransparentColour(d.transparent, true);
            const auto before = test::Bytes(image);
            // Drawn at twice the size, at (1, 1) of a 8 x 6 canvas.
            SoftwareRaster raster(8, 6);
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 8; ++x) raster.SetPixel(x, y, background(x, y));
            raster.SetPrinter(path == Printer);
            const uint32_t flags = 0x08F1u | (path == WhiteByFlag ? uint32_t{DRAW_TRANSPARENT_AS_WHITE} : 0u);
            // {1, 1, 7, 5} is 6 x 4, twice the 3 x 2 picture, so each source pixel covers a 2 x 2
            // block.
            ASSERT_TRUE(image.Draw(raster, {1, 1, 7, 5}, flags));

            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    uint32_t expected = background(x, y);
                    if (x >= 1 && x < 7 && y >= 1 && y < 5) {
                        // Canvas (x, y) maps to source column (x - 1) / 2 and row (y - 1) / 2. For
                        // example (4, 3) reads column 1, row 1, which is transparent at every
                        // depth: it shows the background on the two-pass path and white on the
                        // other two.
                        const uint32_t v = d.visible[size_t((y - 1) / 2)][size_t((x - 1) / 2)];
                        expected = v != T ? v : path == TwoPass ? background(x, y) : kWhite;
                    }
                    EXPECT_EQ(raster.GetPixel(x, y), expected) << x << "," << y;
                }
            // Two-pass drawing takes two stretches; white transparency and printer output take
            // one.
            EXPECT_EQ(raster.StretchCount(), path == TwoPass ? 2 : 1);
            EXPECT_EQ(test::Bytes(image), before);
            EXPECT_EQ(raster.CurrentPalette(), 0);
        }
    }
}

TEST(CImageDraw, TransparentIndexOutsideTheTableDrawsThePicturePlain) {
    // Index 200 lies outside the two-entry table, so no pixel is transparent, and both the
    // two-pass flags and the white flags draw the picture plain.
    CImage image = MakePicture(8, {{0, 1}}, {kRed, kGreen});
    image.SetTransparentColour(200, true);
    const auto before = test::Bytes(image);
    for (uint32_t flags : {0x08F1u, 0x18F1u}) {
        SoftwareRaster raster(2, 1, kBack);
        ASSERT_TRUE(image.Draw(raster, {0, 0, 2, 1}, flags));
        EXPECT_EQ(Canvas(raster, {0, 0, 2, 1}), (Rows{{kRed, kGreen}}));
        EXPECT_EQ(test::Bytes(image), before);
    }
}

}  // namespace
}  // namespace vlx
