/*
 * Checks that QtDeviceContext, painting through a QPainter onto a QImage, gives exactly the pixels
 * the software raster gives for the same drawing. ExpectSameAsRaster seeds both with the same
 * patterned background and runs one drawing callback on each. It then compares every pixel after
 * turning Qt's colour into the raster's word with red in the low byte. The cases cover all bit
 * depths, stretching, mirroring, And and Or, clipping, a metric mapping mode, a refused bitmap and
 * palette tokens on a printer context.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "platform/SoftwareRaster.h"
#include "platform/qt/QtDeviceContext.h"
#include "tests/platform/DibBuilder.h"

namespace vlx {
namespace {

using test::MakeDib;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// The background changes from pixel to pixel and is masked to 24 bits, so a draw that misses or
// shifts pixels shows up as a mismatch rather than blending into a flat colour.
uint32_t Background(int x, int y) { return (0x304050u + 0x0B0A09u * uint32_t(x + 11 * y)) & 0xFFFFFFu; }

// Runs the same drawing on the software raster and on a QPainter over an
// image at `dpi`, and compares every pixel.
void ExpectSameAsRaster(const char* name, int width, int height,
                        const std::function<void(DeviceContext&)>& draw,
                        MappingMode mode = MappingMode::Text, int dpi = 96) {
    SoftwareRaster raster(width, height);
    raster.SetMappingMode(mode, dpi);
    QImage image(width, height, QImage::Format_RGB32);
    // Dots per metre from dpi, rounded: 96 dpi gives 3780. dc.SetMappingMode below takes no dpi,
    // so this resolution is what ties the Qt scale to the raster's.
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = Background(x, y);
            raster.SetPixel(x, y, c);
            // The colour word's low byte is red, passed first to qRgb.
            image.setPixel(x, y, qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int(c >> 16)));
        }
    {
        QPainter painter(&image);
        QtDeviceContext dc(painter);
        dc.SetMappingMode(mode);
        draw(dc);
    }
    draw(raster);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb q = image.pixel(x, y);
            const uint32_t got = uint32_t(qRed(q)) | (uint32_t(qGreen(q)) << 8) | (uint32_t(qBlue(q)) << 16);
            // ASSERT returns from the helper at the first differing pixel instead of reporting the
            // whole image.
            ASSERT_EQ(got, raster.GetPixel(x, y)) << name << " at " << x << "," << y;
        }
}

TEST(QtDeviceContext, DrawsEveryDepthLikeTheSoftwareRaster) {
    const std::vector<uint32_t> table = {kRed, kGreen, kBlue, kWhite};
    struct Case {
        int bits;
        std::vector<std::vector<uint32_t>> rows;
        std::vector<uint32_t> table;
    };
    const Case cases[] = {
        {1, {{0, 1, 1}, {1, 0, 1}}, {kRed, kGreen}},
        {4, {{0, 1, 2}, {3, 2, 1}}, table},
        {8, {{0, 1, 2}, {3, 2, 1}}, table},
        {16, {{0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x1234, 0}}, {}},
        {24, {{kRed, kGreen, 0x123456}, {kBlue, kWhite, 0x654321}}, {}},
        {32, {{kRed, kGreen, 0x123456}, {kBlue, kWhite, 0x654321}}, {}},
    };
    for (const Case& c : cases) {
        const auto dib = MakeDib(c.bits, c.rows, c.table);
        // Destination {1,1,4,3} is 3x2, so the bitmap is drawn 1:1 at (1,1) with background all
        // round on the 8x6 canvas.
        ExpectSameAsRaster("depth", 8, 6, [&](DeviceContext& dc) {
            EXPECT_TRUE(dc.StretchDib({1, 1, 4, 3}, {0, 0, 3, 2}, dib.data(), dib.size(), RasterOp::Copy));
        });
    }
}

TEST(QtDeviceContext, StretchesMirrorsCombinesAndClipsLikeTheSoftwareRaster) {
    const auto dib = MakeDib(24, {{kRed, kGreen, 0x0F0F0F}, {kBlue, kWhite, 0xF0F000}});
    auto stretch = [&](Rect dest, Rect source, RasterOp op) {
        return [=, &dib](DeviceContext& dc) {
            EXPECT_TRUE(dc.StretchDib(dest, source, dib.data(), dib.size(), op));
        };
    };
    ExpectSameAsRaster("tripled", 12, 8, stretch({1, 1, 10, 7}, {0, 0, 3, 2}, RasterOp::Copy));
    ExpectSameAsRaster("part", 12, 8, stretch({2, 0, 6, 4}, {1, 0, 3, 2}, RasterOp::Copy));
    ExpectSameAsRaster("mirrored x", 12, 8, stretch({10, 1, 1, 7}, {0, 0, 3, 2}, RasterOp::Copy));
    ExpectSameAsRaster("mirrored y", 12, 8, stretch({1, 7, 10, 1}, {0, 0, 3, 2}, RasterOp::Copy));
    ExpectSameAsRaster("and", 12, 8, stretch({0, 0, 6, 4}, {0, 0, 3, 2}, RasterOp::And));
    ExpectSameAsRaster("or", 12, 8, stretch({0, 0, 6, 4}, {0, 0, 3, 2}, RasterOp::Or));
    ExpectSameAsRaster("off the edge", 12, 8, stretch({-3, -2, 6, 4}, {0, 0, 3, 2}, RasterOp::Copy));
    // The clip is set for one draw and cleared for the next, which checks that clearing takes
    // effect partway through a drawing.
    ExpectSameAsRaster("clipped", 12, 8, [&](DeviceContext& dc) {
        dc.SetClipRect(Rect{2, 1, 5, 6});
        EXPECT_TRUE(dc.StretchDib({0, 0, 9, 6}, {0, 0, 3, 2}, dib.data(), dib.size(), RasterOp::Copy));
        dc.SetClipRect(std::nullopt);
        EXPECT_TRUE(dc.StretchDib({9, 6, 12, 8}, {0, 0, 3, 2}, dib.data(), dib.size(), RasterOp::Copy));
    });
    // 0.01 inch at 200 dpi: 2 pixels a unit, y up.
    ExpectSameAsRaster("page mode", 12, 8, stretch({0, 0, 3, -2}, {0, 0, 3, 2}, RasterOp::Copy),
                       MappingMode::LoEnglish, 200);
}

TEST(QtDeviceContext, RefusesMalformedBitmaps) {
    auto dib = MakeDib(24, {{kRed}});
    dib[14] = 7;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QtDeviceContext dc(painter);
    // Bit count 7 at offset 14 makes the bitmap invalid. Both drawing calls must refuse it and
    // leave the black image untouched, which is checked after painter.end().
    EXPECT_FALSE(dc.StretchDib({0, 0, 2, 2}, {0, 0, 1, 1}, dib.data(), dib.size(), RasterOp::Copy));
    EXPECT_FALSE(dc.DrawDibSmooth({0, 0, 2, 2}, {0, 0, 1, 1}, dib.data(), dib.size(), false));
    painter.end();
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(QtDeviceContext, PaletteTokensSelectBackThePreviousPalette) {
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    // The second argument marks the context as a printer.
    QtDeviceContext dc(painter, true);
    EXPECT_TRUE(dc.IsPrinter());
    const RgbQuad colours[1] = {{1, 2, 3, 0}};
    // The first selection returns 0, meaning no earlier palette; the second returns a different
    // token for the palette it replaced.
    const int first = dc.SelectPalette(colours, false);
    const int second = dc.SelectPalette(colours, true);
    EXPECT_EQ(first, 0);
    EXPECT_NE(second, first);
}

}  // namespace
}  // namespace vlx
