/*
 * Tests CImage's mirrors, turns, content-rectangle search, white-border removal and cropping at 1,
 * 4, 8 and 24 bits. Orientation is checked against hand-drawn pictures of the letter F. Every size
 * and depth is also compared byte for byte with reference implementations through SameBlock,
 * including pictures large enough to be split into bands. At and Page take lines counted from the
 * top and turn them into GetPixel rows, which count from the bottom.
 */
#include <gtest/gtest.h>

#include "PixelOpsReference.h"
#include "TestPictures.h"
#include "image/CImage.h"

namespace vlx {
namespace {

using testing::LetterF;
using testing::RandomPicture;
using testing::SameBlock;

// Pixel at (column, line counted from the top).
uint32_t At(const CImage& image, int32_t x, int32_t line) {
    return image.GetPixel(x, image.GetHeight() - 1 - line);
}

// The 'F' after each operation, drawn from the top as '#' (ink) and '.'.
std::vector<std::string> Drawing(const CImage& image) {
    // Ink is taken as 0x0000FF at 24 bits and as palette index 1 otherwise; every other value
    // draws as '.'.
    const uint32_t ink = image.GetBitCount() == 24 ? 0x0000FFu : 1u;
    std::vector<std::string> lines;
    for (int32_t line = 0; line < image.GetHeight(); ++line) {
        std::string s;
        for (int32_t x = 0; x < image.GetWidth(); ++x) s += At(image, x, line) == ink ? '#' : '.';
        lines.push_back(s);
    }
    return lines;
}

// The expected drawings are written out by hand: a turn the wrong way, a
// flip on the wrong axis or a red/blue swap cannot pass them.
TEST(GeometryOps, LetterFComesOutAsDrawn) {
    using Lines = std::vector<std::string>;
    // Each case calls a member function through apply or, when apply is null, Rotate with the
    // given rotation.
    struct Case {
        const char* name;
        bool (CImage::*apply)();
        // Rotate(1) turns counter-clockwise and Rotate(3) clockwise, as the drawings show: the F,
        // 5 wide and 7 tall, becomes 7 wide and 5 tall.
        int rotation;
        Lines expected;
    } cases[] = {
        {"mirror horizontal", &CImage::MirrorHorizontal, 0,
         {"#####", "....#", ".####", "....#", "....#", "....#", "....."}},
        {"mirror vertical", &CImage::MirrorVertical, 0,
         {".....", "#....", "#....", "#....", "####.", "#....", "#####"}},
        {"counter-clockwise", nullptr, 1, {"#......", "#.#....", "#.#....", "#.#....", "######."}},
        {"half turn", nullptr, 2, {".....", "....#", "....#", "....#", ".####", "....#", "#####"}},
        {"clockwise", nullptr, 3, {".######", "....#.#", "....#.#", "....#.#", "......#"}},
    };
    // Each depth and case starts from a fresh LetterF, so no result feeds the next case.
    for (int bits : {1, 4, 8, 24}) {
        for (const Case& c : cases) {
            CImage image = LetterF(bits);
            ASSERT_TRUE(c.apply ? (image.*c.apply)() : image.Rotate(c.rotation)) << c.name;
            EXPECT_EQ(Drawing(image), c.expected) << c.name << " at " << bits << " bits";
        }
    }
}

// Mirrors and turns against the reference, on odd widths that end inside
// a byte, one-pixel strips, and a picture large enough to be banded and
// split between threads; padding bytes included.
TEST(GeometryOps, MatchReferenceAtEveryDepth) {
    // Covers single pixels, rows that end inside a byte at 1 and 4 bits, and a 611 x 497 picture
    // for banding.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {3, 1}, {1, 4}, {2, 2}, {8, 6}, {13, 5}, {9, 33}, {611, 497}};
    // The seed rises with each picture, so each depth and size gets different content.
    uint32_t seed = 11;
    for (int bits : {1, 4, 8, 24})
        for (auto [w, h] : sizes) {
            const CImage source = RandomPicture(w, h, bits, seed++);
            // The operations work on copies, so source stays untouched for the reference calls.
            CImage flipped(source), mirrored(source);
            ASSERT_TRUE(flipped.MirrorVertical());
            ASSERT_TRUE(mirrored.MirrorHorizontal());
            EXPECT_TRUE(SameBlock(flipped, reference::MirrorVertical(source))) << bits << " " << w << "x" << h;
            EXPECT_TRUE(SameBlock(mirrored, reference::MirrorHorizontal(source))) << bits << " " << w << "x" << h;
            for (int type : {1, 2, 3}) {
                CImage turned(source);
                ASSERT_TRUE(turned.Rotate(type));
                EXPECT_TRUE(SameBlock(turned, reference::Rotate(source, type)))
                    << "turn " << type << " " << bits << " " << w << "x" << h;
            }
        }
}

// Packed pictures big enough for the new rows to be split between cores,
// where a band can start in the middle of an old byte.
TEST(GeometryOps, BandedPackedTurnsMatchReference) {
    // Widths are odd and not multiples of 8 or 2, so at these depths new rows built from old
    // columns start inside a byte.
    const struct {
        int bits;
        int32_t width, height;
    } cases[] = {{1, 2101, 1003}, {1, 2203, 1031}, {4, 701, 1101}, {4, 733, 1093}};
    uint32_t seed = 90;
    for (const auto& c : cases) {
        const CImage source = RandomPicture(c.width, c.height, c.bits, seed++);
        for (int type : {1, 3}) {
            CImage turned(source);
            ASSERT_TRUE(turned.Rotate(type));
            EXPECT_TRUE(SameBlock(turned, reference::Rotate(source, type)))
                << "turn " << type << " " << c.bits << " " << c.width << "x" << c.height;
        }
    }
}

// Whatever a file left in the bits past each row's last pixel must not
// show up in a mirrored or turned picture.
TEST(GeometryOps, PaddingBitsDoNotLeakIn) {
    for (int bits : {1, 4, 8, 24})
        for (auto [w, h] : {std::pair<int32_t, int32_t>{13, 5}, {1, 3}, {37, 70}}) {
            const CImage clean = RandomPicture(w, h, bits, 7);
            CImage dirty(clean);
            const auto layout = dirty.GetLayout();
            // Every bit from the last pixel to the end of the stride is set: at 1 bit and width 13
            // with a 4-byte stride, that is bits 13 to 31 of each row.
            for (int32_t row = 0; row < h; ++row) {
                uint8_t* line = dirty.GetBits() + layout->stride * static_cast<size_t>(row);
                for (size_t bit = static_cast<size_t>(w) * bits; bit < layout->stride * 8; ++bit)
                    line[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
            }
            // The reference runs on clean, so a set padding bit moved into a pixel makes the
            // comparison fail.
            CImage mirrored(dirty);
            ASSERT_TRUE(mirrored.MirrorHorizontal());
            EXPECT_TRUE(SameBlock(mirrored, reference::MirrorHorizontal(clean))) << bits << " " << w;
            for (int type : {1, 2, 3}) {
                CImage turned(dirty);
                ASSERT_TRUE(turned.Rotate(type));
                EXPECT_TRUE(SameBlock(turned, reference::Rotate(clean, type))) << type << " " << bits << " " << w;
            }
        }
}

TEST(GeometryOps, QuarterTurnsKeepThePhysicalSize) {
    CImage image = RandomPicture(10, 3, 24, 3);  // made at 3000 x 6000 pixels per metre
    ASSERT_TRUE(image.Rotate(1));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 10);
    // A quarter turn swaps the horizontal and vertical resolutions along with the width and
    // height.
    EXPECT_EQ(image.GetXPelsPerMeter(), 6000);
    EXPECT_EQ(image.GetYPelsPerMeter(), 3000);
    // sizeImage is rewritten for the new shape: 3 pixels of 3 bytes is 9, padded to 12 per row,
    // times 10 rows.
    EXPECT_EQ(ReadInfoHeader(image.GetDib()).sizeImage, 12u * 10u);
}

TEST(GeometryOps, TurnsUndoEachOther) {
    for (int bits : {1, 4, 8, 24}) {
        const CImage source = RandomPicture(11, 6, bits, 21);
        CImage there(source), around(source);
        // Rotate(1) followed by Rotate(3), and four Rotate(1) calls, must both return the source's
        // exact bytes.
        ASSERT_TRUE(there.Rotate(1) && there.Rotate(3));
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(around.Rotate(1));
        EXPECT_TRUE(SameBlock(there, source)) << bits;
        EXPECT_TRUE(SameBlock(around, source)) << bits;
    }
}

TEST(GeometryOps, RefuseWhatTheyCannotApply) {
    CImage empty;
    EXPECT_FALSE(empty.MirrorVertical());
    EXPECT_FALSE(empty.MirrorHorizontal());
    EXPECT_FALSE(empty.Rotate(1));

    CImage deep;
    // A 32-bit picture is refused by the horizontal mirror and the turns, which leave its width at
    // 3, but the vertical mirror accepts it.
    ASSERT_TRUE(deep.AttachDib(CreateDib(3, 2, 32, 0), ColourUnknown));
    EXPECT_FALSE(deep.MirrorHorizontal());
    EXPECT_FALSE(deep.Rotate(2));
    EXPECT_EQ(deep.GetWidth(), 3);
    EXPECT_TRUE(deep.MirrorVertical());

    CImage image = RandomPicture(4, 3, 24, 1);
    const CImage before(image);
    // 0, 4 and -1 fall outside 1..3; the refused calls leave the bytes as they were.
    for (int type : {0, 4, -1}) EXPECT_FALSE(image.Rotate(type));
    EXPECT_TRUE(SameBlock(image, before));
}

// A white page with a few marks, drawn from the top.
CImage Page(int bits, const std::vector<std::pair<int32_t, int32_t>>& marks, int32_t w = 12, int32_t h = 9) {
    CImage image;
    image.AttachDib(CreateDib(w, h, bits, 0), ColourTypeFromBitCount(bits));
    uint32_t paper = 0xFFFFFF, ink = 0x000000;
    if (bits <= 8) {
        // The brightest entry is the background, wherever it sits.
        const uint32_t last = image.GetPaletteEntries() - 1;
        // Every entry starts dark grey, then the last becomes near-white and entry 0 black, so
        // paper and ink are indices rather than colours.
        for (uint32_t i = 0; i <= last; ++i) image.GetPalette()[i] = RgbQuad{40, 40, 40, 0};
        image.GetPalette()[last] = RgbQuad{250, 250, 250, 0};
        image.GetPalette()[0] = RgbQuad{0, 0, 0, 0};
        paper = last;
        ink = 0;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.SetPixel(x, y, paper);
    // Marks are given as (x, line from the top).
    for (auto [x, line] : marks) image.SetPixel(x, h - 1 - line, ink);
    return image;
}

TEST(ContentRect, FindsTheMarksAtEveryDepth) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> marks;
        // Rect holds left, top, right and bottom, with right and bottom exclusive: the mark at
        // (3,2) gives {3,2,4,3}, and no marks gives nullopt.
        std::optional<Rect> expected;
    } cases[] = {
        {{}, std::nullopt},
        {{{3, 2}}, Rect{3, 2, 4, 3}},
        {{{3, 2}, {10, 7}, {5, 1}}, Rect{3, 1, 11, 8}},
        {{{0, 0}, {11, 8}}, Rect{0, 0, 12, 9}},
        {{{11, 0}}, Rect{11, 0, 12, 1}},
    };
    for (int bits : {1, 4, 8, 24})
        for (const Case& c : cases)
            EXPECT_EQ(Page(bits, c.marks).FindContentRect(), c.expected) << bits;
}

TEST(ContentRect, NearWhiteIsContentIn24Bits) {
    CImage image = Page(24, {});
    // One value below white counts as content, so at 24 bits only 0xFFFFFF is treated as
    // background here.
    image.SetPixel(4, 4, 0xFFFFFE);
    EXPECT_EQ(image.FindContentRect(), (Rect{4, 4, 5, 5}));
}

TEST(ContentRect, RemovingWhiteBordersCropsToTheMarks) {
    for (int bits : {1, 4, 8, 24}) {
        CImage image = Page(bits, {{3, 2}, {9, 6}});
        bool cropped = false;
        ASSERT_TRUE(image.RemoveWhiteBorders(&cropped));
        EXPECT_TRUE(cropped);
        ASSERT_EQ(image.GetWidth(), 7) << bits;
        ASSERT_EQ(image.GetHeight(), 5) << bits;
        constexpr uint32_t ink = 0;  // black, and palette index 0
        EXPECT_EQ(At(image, 0, 0), ink);
        EXPECT_EQ(At(image, 6, 4), ink);
        // Point (1,1) of the crop is (4,3) of the page, which is paper.
        EXPECT_NE(At(image, 1, 1), ink);
        EXPECT_EQ(ReadInfoHeader(image.GetDib()).sizeImage, image.GetLayout()->imageBytes);

        // A blank page, and one marked in opposite corners, both succeed with cropped false and
        // their bytes unchanged.
        for (auto untouched : {Page(bits, {}), Page(bits, {{0, 0}, {11, 8}})}) {
            const CImage before(untouched);
            ASSERT_TRUE(untouched.RemoveWhiteBorders(&cropped));
            EXPECT_FALSE(cropped);
            EXPECT_TRUE(SameBlock(untouched, before));
        }
    }
}

TEST(Crop, KeepsTheRectangleAndRefusesOthers) {
    for (int bits : {1, 4, 8, 24}) {
        const CImage source = RandomPicture(13, 7, bits, 4);
        CImage image(source);
        ASSERT_TRUE(image.Crop(Rect{2, 1, 11, 5}));
        ASSERT_EQ(image.GetWidth(), 9);
        ASSERT_EQ(image.GetHeight(), 4);
        for (int32_t line = 0; line < 4; ++line)
            for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(At(image, x, line), At(source, x + 2, line + 1)) << bits;
        EXPECT_EQ(image.GetXPelsPerMeter(), source.GetXPelsPerMeter());

        CImage other(source);
        // These are refused: zero width, a negative left, right past 13, bottom past 7, and left
        // beyond right.
        for (Rect bad : {Rect{0, 0, 0, 7}, Rect{-1, 0, 5, 5}, Rect{0, 0, 14, 7}, Rect{0, 2, 13, 8}, Rect{5, 3, 4, 6}})
            EXPECT_FALSE(other.Crop(bad));
        // None of the refused crops changes the picture.
        EXPECT_TRUE(SameBlock(other, source));
    }
}

}  // namespace
}  // namespace vlx
