/*
 * Checks CImage's tonal operations against per-pixel definitions from the reference namespace.
 * ToneCases pairs each operation with the colour change it should make. The first two tests apply
 * reference::ChangeColours to a copy of a random picture and compare the whole block, transparent
 * word included, with SameBlock. The remaining tests pin hand-worked values, greys mixed among
 * colours, hue shifts past a full turn, and refusal on an empty picture, a 32-bit picture or a bad
 * gamma.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "PixelOpsReference.h"
#include "TestPictures.h"
#include "image/CImage.h"

namespace vlx {
namespace {

using testing::RandomPicture;
using testing::SameBlock;

// One operation under test: a label for failure messages, the call on a picture (it returns
// whether it was applied), and the reference change the result must equal.
struct ToneCase {
    std::string name;
    std::function<bool(CImage&)> apply;
    reference::ColourChange expected;
};

// Built afresh on each call. Both matching tests walk the same list, so a case added here is
// checked on 24-bit and on palette pictures.
std::vector<ToneCase> ToneCases() {
    using namespace reference;
    std::vector<ToneCase> cases;
    // Amounts lie on both sides of zero, and some are beyond ±100.
    for (int n : {-150, -100, -30, 1, 50, 90})
        cases.push_back({"brightness " + std::to_string(n), [n](CImage& i) { return i.AdjustBrightness(n); },
                         PerByte([n](int64_t v) { return Brightness(v, n); })});
    for (int n : {-250, -101, -40, 7, 60})
        cases.push_back({"contrast " + std::to_string(n), [n](CImage& i) { return i.AdjustContrast(n); },
                         PerByte([n](int64_t v) { return Contrast(v, n); })});
    for (double g : {0.45, 2.2, 5.0})
        cases.push_back({"gamma " + std::to_string(g), [g](CImage& i) { return i.AdjustGamma(g); },
                         PerByte([g](int64_t v) { return Gamma(v, g); })});
    // The third argument, 4000000000, is above INT32_MAX, so both sides must take it as unsigned.
    cases.push_back({"colour balance", [](CImage& i) { return i.AdjustColourBalance(1500, 800, 4000000000u); },
                     [](uint32_t c) { return ColourBalance(c, 1500, 800, 4000000000u); }});
    for (auto [s, h] : {std::pair{40, 0}, {-100, 0}, {-60, 0}, {0, 25}, {0, -75}, {25, 100}, {-20, -100}, {100, 33}})
        cases.push_back({"hue/saturation " + std::to_string(s) + " " + std::to_string(h),
                         [s, h](CImage& i) { return i.AdjustHueSaturation(s, h); },
                         [s, h](uint32_t c) { return HueSaturation(c, s, h); }});
    // v is a byte value, so 255 - v stays in 0..255.
    cases.push_back({"negative", [](CImage& i) { return i.Negative(); },
                     PerByte([](int64_t v) { return 255 - v; })});
    // Index 7 is outside 0..3 and still must match the reference.
    for (int c : {0, 1, 2, 3, 7})
        cases.push_back({"channel " + std::to_string(c), [c](CImage& i) { return i.UseChannel(c); },
                         [c](uint32_t colour) { return Channel(colour, c); }});
    return cases;
}

// Every tonal operation against its one-pixel-at-a-time definition, on
// awkward sizes (the largest one is split between threads), with a
// transparent colour that must follow its pixels.
TEST(ToneOps, MatchReferenceOn24BitPictures) {
    // Odd widths give rows with padding. At 24 bits, width 3 takes 9 bytes, padded to 12, and
    // width 517 takes 1551 bytes, padded to 1552.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {3, 1}, {2, 2}, {7, 5}, {517, 301}};
    for (const ToneCase& c : ToneCases()) {
        // The seed restarts for each case, so every case is run on the same five pictures.
        uint32_t seed = 1;
        for (auto [w, h] : sizes) {
            CImage image = RandomPicture(w, h, 24, seed++);
            image.SetTransparentColour(0x00C08040, true);
            // The copy is taken before the operation runs, so the operation and the reference
            // start from identical blocks.
            CImage expected(image);
            reference::ChangeColours(expected, c.expected);
            ASSERT_TRUE(c.apply(image)) << c.name;
            EXPECT_TRUE(SameBlock(image, expected)) << c.name << " at " << w << "x" << h;
        }
    }
}

// Palette pictures: only the palette changes, the pixels (and so a
// transparent index) stay as they are.
TEST(ToneOps, PalettePicturesChangeOnlyTheirPalette) {
    for (int bits : {1, 4, 8}) {
        for (const ToneCase& c : ToneCases()) {
            CImage image = RandomPicture(9, 3, bits, 77);
            // On palette pictures the transparent word holds an index, not a colour.
            image.SetTransparentColour(1, true);
            CImage expected(image);
            reference::ChangeColours(expected, c.expected);
            // Set again after ChangeColours, so the expected transparent word is index 1, as the
            // operation must leave it.
            expected.SetTransparentColour(1, true);
            ASSERT_TRUE(c.apply(image)) << c.name;
            EXPECT_TRUE(SameBlock(image, expected)) << c.name << " at " << bits << " bits";
        }
    }
}

// Values worked out by hand, so that the reference itself is checked.
TEST(ToneOps, HandWorkedValues) {
    // Worked example, brightness +50: 0x80 doubles to 256 and clips to 0xFF, 0x7F becomes 0xFE,
    // and 0x10 becomes 0x20. Contrast -200 matches 256 - v clipped: 0xFF becomes 0x01, 0x00
    // becomes 0xFF, and 0x80 stays.
    struct Case {
        const char* name;
        std::function<bool(CImage&)> apply;
        uint32_t in, out;  // 0x00BBGGRR
    } cases[] = {
        {"brightness +50 doubles", [](CImage& i) { return i.AdjustBrightness(50); }, 0x807F10, 0xFFFE20},
        {"brightness -100 is black", [](CImage& i) { return i.AdjustBrightness(-100); }, 0xFFFFFF, 0},
        {"contrast -200 inverts", [](CImage& i) { return i.AdjustContrast(-200); }, 0x00FF80, 0xFF0180},
        {"gamma 2.2 maps 128 to 186", [](CImage& i) { return i.AdjustGamma(2.2); }, 0x808080, 0xBABABA},
        {"hue half a turn: red to cyan", [](CImage& i) { return i.AdjustHueSaturation(0, 50); }, 0x0000FF, 0xFFFF00},
        {"no saturation: red to grey", [](CImage& i) { return i.AdjustHueSaturation(-100, 0); }, 0x0000FF, 0x808080},
        {"hue leaves greys alone", [](CImage& i) { return i.AdjustHueSaturation(0, 40); }, 0x5A5A5A, 0x5A5A5A},
        {"grey of pure grey 128", [](CImage& i) { return i.UseChannel(9); }, 0x808080, 0x808080},
        {"blue channel", [](CImage& i) { return i.UseChannel(2); }, 0x302010, 0x303030},
        {"balance saturates", [](CImage& i) { return i.AdjustColourBalance(3000, 1000, 500); }, 0x406090, 0x2060FF},
    };
    for (const Case& c : cases) {
        CImage image;
        // A 1x1 24-bit picture, so GetPixel reads back exactly the one value the operation
        // produced.
        ASSERT_TRUE(image.AttachDib(CreateDib(1, 1, 24, 0), Colour24));
        image.SetPixel(0, 0, c.in);
        ASSERT_TRUE(c.apply(image)) << c.name;
        EXPECT_EQ(image.GetPixel(0, 0), c.out) << c.name;
    }
}

// Greys (which keep no hue) among colours, in every position of a run of
// pixels handled together, and a run of greys only.
TEST(ToneOps, HueSaturationOnGreysAmongColours) {
    // Greys (0x808080, 0x404040, white, black and others) are spread among saturated and mixed
    // colours.
    const uint32_t row[] = {0x808080, 0x0000FF, 0x20A040, 0x404040, 0xFFFFFF, 0x000000, 0x10E0F0,
                            0x7F7F7F, 0x00FF00, 0x123456, 0xC0C0C0, 0x3F3F3F, 0x0A0A0A, 0x505050, 0xFF00FF};
    CImage image;
    ASSERT_TRUE(image.AttachDib(CreateDib(15, 2, 24, 0), Colour24));
    for (int32_t x = 0; x < 15; ++x) {
        image.SetPixel(x, 0, row[x]);
        // The second row is the first shifted by five. Grey 0x808080 sits at x = 0 in row 0 and at
        // x = 10 in row 1, so each grey lands at two positions within a run.
        image.SetPixel(x, 1, row[(x + 5) % 15]);
    }
    // Saturation -100 turns every colour grey. The other pairs shift hue both ways.
    for (auto [s, h] : {std::pair{30, 18}, {-100, 40}, {60, -90}}) {
        CImage changed(image), expected(image);
        reference::ChangeColours(expected, [s, h](uint32_t c) { return reference::HueSaturation(c, s, h); });
        ASSERT_TRUE(changed.AdjustHueSaturation(s, h));
        EXPECT_TRUE(SameBlock(changed, expected)) << s << " " << h;
    }
}

// A hue of 50 is half a turn (red to cyan above), so 350 is three full turns plus the same half
// turn. Channels may differ by 1 for rounding.
TEST(ToneOps, HueShiftsOfMoreThanATurnWrapAround) {
    CImage once = RandomPicture(16, 16, 24, 5);
    CImage wrapped(once);
    ASSERT_TRUE(once.AdjustHueSaturation(0, 50));
    ASSERT_TRUE(wrapped.AdjustHueSaturation(0, 350));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            for (int ch = 0; ch < 24; ch += 8)
                EXPECT_NEAR(double((once.GetPixel(x, y) >> ch) & 0xFF),
                            double((wrapped.GetPixel(x, y) >> ch) & 0xFF), 1.0);
}

TEST(ToneOps, RefuseWhatTheyCannotApply) {
    CImage empty;
    EXPECT_FALSE(empty.AdjustBrightness(10));
    EXPECT_FALSE(empty.Negative());
    EXPECT_FALSE(empty.UseChannel(0));

    // A 32-bit picture with ColourUnknown, which every tonal operation must refuse.
    CImage deep;
    ASSERT_TRUE(deep.AttachDib(CreateDib(3, 2, 32, 0), ColourUnknown));
    // Marks a byte, so the check after the three calls shows that a refused operation left the
    // bits untouched.
    deep.GetBits()[0] = 7;
    EXPECT_FALSE(deep.AdjustContrast(10));
    EXPECT_FALSE(deep.AdjustHueSaturation(10, 10));
    EXPECT_FALSE(deep.Negative());
    EXPECT_EQ(deep.GetBits()[0], 7);

    CImage image = RandomPicture(3, 3, 24, 9);
    const CImage before(image);
    // Gamma 0 and NaN must be refused, and SameBlock then confirms that nothing was written.
    EXPECT_FALSE(image.AdjustGamma(0.0));
    EXPECT_FALSE(image.AdjustGamma(std::nan("")));
    EXPECT_TRUE(SameBlock(image, before));
}

}  // namespace
}  // namespace vlx
