/*
 * Tests the virtual flatbed's parts without a session. The fast row renderer is checked against
 * the test page's per-sample definition, and some known patch colours are checked. It also covers
 * ScanTestPage's handling of brightness, pixel flavour and oversized bitmaps, and the
 * configuration parser's accepted and rejected lines.
 */
#include <gtest/gtest.h>

#include "platform/PackedBitmap.h"
#include "twain/manager/flatbed/FlatbedConfig.h"
#include "twain/manager/flatbed/FlatbedScan.h"
#include "twain/manager/flatbed/TestPage.h"

namespace vlx {
namespace {

// The fast row renderer against the page's straightforward definition, over
// rows of every patch and columns at odd resolutions and offsets.
TEST(TestPage, RendererMatchesTheDefinition) {
    // Odd resolutions and fractional origins make the sample positions fall between whole page
    // units.
    for (double dpi : {37.0, 300.0, 601.0}) {
        for (double origin : {0.0, 0.013, 4.5}) {
            std::vector<int64_t> xs;
            // Positions are collected until they reach 85000, past the rightmost position sampled
            // in HasItsPatches at 79999.
            for (int32_t i = 0; PageSamplePosition(origin, dpi, i) < 85000; ++i)
                xs.push_back(PageSamplePosition(origin, dpi, i));
            const TestPageRenderer renderer(xs);
            std::vector<uint8_t> row(xs.size() * 3);
            // Every 37th row up to 120000 is checked.
            for (int64_t y = 0; y < 120000; y += 37) {
                renderer.RenderRow(y, row.data());
                for (size_t i = 0; i < xs.size(); ++i) {
                    const PageRgb want = TestPageSample(xs[i], y);
                    // The renderer writes three bytes per sample in blue, green, red order, so the
                    // bytes are reversed to build a PageRgb.
                    ASSERT_EQ((PageRgb{row[3 * i + 2], row[3 * i + 1], row[3 * i]}), want)
                        << "dpi " << dpi << " origin " << origin << " x " << xs[i] << " y " << y;
                }
            }
        }
    }
}

TEST(TestPage, HasItsPatches) {
    EXPECT_EQ(TestPageSample(100, 100), (PageRgb{255, 255, 255}));      // margin
    EXPECT_EQ(TestPageSample(3000, 5000), (PageRgb{255, 255, 255}));    // first bar: white
    EXPECT_EQ(TestPageSample(79000, 5000), (PageRgb{0, 0, 0}));         // last bar: black
    EXPECT_EQ(TestPageSample(2500, 30000), (PageRgb{0, 0, 0}));         // ramp start
    EXPECT_EQ(TestPageSample(79999, 30000), (PageRgb{255, 255, 255}));  // ramp end
    EXPECT_EQ(TestPageSample(60000, 92000), (PageRgb{255, 220, 80}));   // disc centre
}

TEST(FlatbedScan, ExposureAndFlavour) {
    FlatbedScanSettings s;
    s.xDpi = s.yDpi = 20;
    s.left = 0.3;
    s.top = 2.6;  // the grey ramp
    s.right = 8;
    s.bottom = 3.5;
    s.pixelType = 1;
    const MemoryBlock plain = ScanTestPage(s);
    s.brightness = 200;
    const MemoryBlock brighter = ScanTestPage(s);
    // Brightness goes back to 0, so the third scan differs from the first only in pixel flavour.
    s.brightness = 0;
    s.pixelFlavor = 1;
    const MemoryBlock vanilla = ScanTestPage(s);
    const auto layout = ValidateDib(plain.data(), plain.size());
    ASSERT_TRUE(layout);
    const uint8_t* a = plain.data() + layout->bitsOffset;
    const uint8_t* b = brighter.data() + layout->bitsOffset;
    const uint8_t* v = vanilla.data() + layout->bitsOffset;
    // Only the first stored row is compared, one byte per pixel at this pixel type.
    for (int32_t i = 0; i < layout->width; ++i) {
        EXPECT_GE(b[i], a[i]);
        EXPECT_EQ(v[i], 255 - a[i]);  // values inverted ...
        // ... and so is the palette: the picture looks the same.
        EXPECT_EQ(DibPalette(vanilla.data())[v[i]].red, DibPalette(plain.data())[a[i]].red);
    }
    // Without one strict increase, the GE checks would also pass if brightness had no effect.
    EXPECT_GT(b[0], a[0]);
}

TEST(FlatbedScan, RefusesBitmapsTooLargeToHold) {
    FlatbedScanSettings s;
    // 30 inches at 30000 dpi is 900000 pixels a side, 8.1e11 pixels in all.
    s.xDpi = s.yDpi = 30000;
    s.right = 30;
    s.bottom = 30;
    EXPECT_FALSE(ScanTestPage(s));
}

TEST(FlatbedConfig, ParsesAndRejects) {
    std::string error;
    // Lines are key = value pairs, # starts a comment even after a value, and list values are
    // separated by commas.
    auto config = ParseFlatbedConfig(
        "# a comment\nbed = 8.5, 14\nxrange = 75,600,25\nhide_range = y\naccept_resolutions = 75, 150\n"
        "offline_queries = 3  # trailing\nreply_type = 0x0101, 6\nfail_transfer = 1\n",
        error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->bedWidth, 8.5);
    EXPECT_EQ(config->xRange.step, 25);
    EXPECT_TRUE(config->hideYRange);
    EXPECT_FALSE(config->hideXRange);
    EXPECT_EQ(config->acceptResolutions, (std::vector<int32_t>{75, 150}));
    EXPECT_EQ(config->offlineQueries, 3);
    EXPECT_EQ(config->replyTypeCap, 0x0101);
    EXPECT_TRUE(config->failTransfer);

    for (const char* bad : {"bed = 8.5", "bed = -1, 3", "xrange = 600,75,1", "pages = 0", "delay_ms = 1e12",
                            "fail_transfer = 2", "no_such_key = 1", "just words", "hide_range = z",
                            "reply_type = 0x0101, 99", "offline_queries = 1.5"}) {
        error.clear();
        EXPECT_FALSE(ParseFlatbedConfig(std::string("pages = 2\n") + bad, error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vlx
