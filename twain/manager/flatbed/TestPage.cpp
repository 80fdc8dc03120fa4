/*
 * Computes the built-in test page's colour at any bed position and draws whole scan rows of it.
 * TestPageSample evaluates one point by finding the horizontal band that y falls in and then the
 * patch column that x falls in. PageSamplePosition turns a pixel index into the page position at
 * that pixel's centre. TestPageRenderer works out once, for a fixed list of sampled x positions,
 * everything that depends only on x, so RenderRow fills a row of blue, green, red bytes with one
 * lookup per column. RowKey lets a caller reuse a row already drawn. Both paths share BandOf, Ink
 * and Photo.
 */
#include "twain/manager/flatbed/TestPage.h"

#include <cmath>
#include <cstring>

namespace vlx {

namespace {

// Patch geometry, in ten-thousandths of an inch.
constexpr int64_t kLeft = 2500, kRight = 80000, kWidth = kRight - kLeft;
// Bands stack top to bottom with 2500-unit (quarter-inch) gaps between them; a y in a gap, or
// above or below all bands, is kNone and comes out white.
constexpr int64_t kBarsTop = 2500, kBarsBottom = 22500;
constexpr int64_t kRampTop = 25000, kRampBottom = 40000;
// kLinesSplit is the midpoint of kLeft..kRight (2500 + 77500 / 2 = 41250): columns left of it get
// vertical lines, columns from it rightwards horizontal lines.
constexpr int64_t kLinesTop = 42500, kLinesBottom = 57500, kLinesSplit = 41250;
// Lines repeat every 200 units (a fiftieth of an inch) and are 100 units thick, so half of each
// period is black.
constexpr int64_t kLinePeriod = 200, kLineWidth = 100;
// A text cell is 0.1 by 0.15 inch, so the 15000-unit band holds ten rows of cells.
constexpr int64_t kTextTop = 60000, kTextBottom = 75000, kCellWidth = 1000, kCellHeight = 1500;
constexpr int64_t kPhotoTop = 77500, kPhotoBottom = 112500, kPhotoHeight = kPhotoBottom - kPhotoTop;
// The disc spans y 82000..102000, inside the photo band.
constexpr int64_t kDiscX = 60000, kDiscY = 92000, kDiscRadius = 10000;

constexpr PageRgb kWhite{255, 255, 255};
constexpr PageRgb kBlack{0, 0, 0};
constexpr PageRgb kInk{32, 32, 64};
// Eight bars of equal width; TestPageSample and the renderer index this as dx * 8 / kWidth, which
// stays in 0..7 because dx < kWidth.
constexpr PageRgb kBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                              {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

// Sixteen letter-like shapes, 5 columns by 7 rows, leftmost column in bit 4.
constexpr uint8_t kGlyphs[16][7] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11},
};

// cellX and cellY index the cell, and gx and gy the subdivision inside it. Cells are split 6 by 9,
// so gx 5 and gy 7..8 are spacing, and each seventh cell across is blank. The glyph varies along
// and across rows: cell (0,0) takes glyph 0, (1,0) glyph 7, and (0,1) glyph 13.
bool Ink(int64_t cellX, int64_t gx, int64_t cellY, int64_t gy) {
    if (gx >= 5 || gy >= 7 || cellX % 7 == 6) return false;  // letter and word spacing
    const uint8_t* glyph = kGlyphs[(cellX * 7 + cellY * 13) % 16];
    return (glyph[gy] >> (4 - gx)) & 1;
}

// u and v are 0..255 page coordinates, and dx, dy are page-unit offsets from the disc centre.
// Inside the disc, green falls with squared distance: 220 at the centre, and about 121 at the rim,
// where d2 is just under 1e8. Outside the disc, u, v and their complement form the gradient.
PageRgb Photo(int64_t u, int64_t v, int64_t dx, int64_t dy) {
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 < kDiscRadius * kDiscRadius)
        return {255, static_cast<uint8_t>(220 - d2 / 1000000), 80};
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(v), static_cast<uint8_t>(255 - (u + v) / 2)};
}

// kBars_ carries an underscore so that it does not clash with the kBars colour table.
enum Band { kNone, kBars_, kRamp, kLines, kText, kPhoto };

// Each band is half-open, [top, bottom).
Band BandOf(int64_t y) {
    if (y >= kBarsTop && y < kBarsBottom) return kBars_;
    if (y >= kRampTop && y < kRampBottom) return kRamp;
    if (y >= kLinesTop && y < kLinesBottom) return kLines;
    if (y >= kTextTop && y < kTextBottom) return kText;
    if (y >= kPhotoTop && y < kPhotoBottom) return kPhoto;
    return kNone;
}

// Writes the colour in blue, green, red byte order, the layout RenderRow produces.
inline void Put(uint8_t* bgr, PageRgb c) {
    bgr[0] = c.b;
    bgr[1] = c.g;
    bgr[2] = c.r;
}

}  // namespace

// Outside kLeft..kRight every y is white. For example, x = 41250 in the bars band gives dx = 38750
// and bar 38750 * 8 / 77500 = 4.
PageRgb TestPageSample(int64_t x, int64_t y) {
    if (x < kLeft || x >= kRight) return kWhite;
    const int64_t dx = x - kLeft;
    switch (BandOf(y)) {
        case kBars_: return kBars[dx * 8 / kWidth];
        case kRamp: {
            // dx tops out at 77499, giving 255 here, so the value fits a byte; dx 0 gives 0.
            const auto v = static_cast<uint8_t>(dx * 256 / kWidth);
            return {v, v, v};
        }
        case kLines:
            if (x < kLinesSplit) return dx % kLinePeriod < kLineWidth ? kBlack : kWhite;
            return (y - kLinesTop) % kLinePeriod < kLineWidth ? kBlack : kWhite;
        case kText: {
            const int64_t dy = y - kTextTop;
            // gx runs 0..5 and gy 0..8; for example, dx = 2350 lies in cell 2 at gx 350 * 6 / 1000
            // = 2.
            return Ink(dx / kCellWidth, dx % kCellWidth * 6 / kCellWidth, dy / kCellHeight,
                       dy % kCellHeight * 9 / kCellHeight)
                       ? kInk
                       : kWhite;
        }
        case kPhoto:
            // u and v both stay in 0..254 because dx < kWidth and y < kPhotoBottom.
            return Photo(dx * 255 / kWidth, (y - kPhotoTop) * 255 / kPhotoHeight, x - kDiscX, y - kDiscY);
        case kNone: break;
    }
    return kWhite;
}

// The centre of pixel `index` lies (index + 0.5) / dpi inches past origin, floored to page units.
// For example, origin 0 at 100 dpi gives 50 for index 0 and 150 for index 1.
int64_t PageSamplePosition(double origin, double dpi, int32_t index) {
    return static_cast<int64_t>(std::floor((origin + (index + 0.5) / dpi) * kPageUnitsPerInch));
}

// Columns outside the patches keep the zeroed fields of Column{}. discFirst_ and discEnd_ span
// from the first to one past the last column strictly within the disc's horizontal extent; both
// stay 0 when no column meets it.
TestPageRenderer::TestPageRenderer(std::vector<int64_t> xs) {
    columns_.reserve(xs.size());
    bool discStarted = false;
    for (size_t i = 0; i < xs.size(); ++i) {
        const int64_t x = xs[i];
        Column c{};
        c.x = x;
        c.inside = x >= kLeft && x < kRight;
        if (c.inside) {
            const int64_t dx = x - kLeft;
            c.bar = static_cast<uint8_t>(dx * 8 / kWidth);
            c.ramp = static_cast<uint8_t>(dx * 256 / kWidth);
            c.leftHalf = x < kLinesSplit;
            c.verticalLine = dx % kLinePeriod < kLineWidth;
            c.cell = static_cast<int32_t>(dx / kCellWidth);
            c.glyph = static_cast<uint8_t>(dx % kCellWidth * 6 / kCellWidth);
            c.u = static_cast<uint8_t>(dx * 255 / kWidth);
            if (x > kDiscX - kDiscRadius && x < kDiscX + kDiscRadius) {
                if (!discStarted) discFirst_ = i;
                discStarted = true;
                discEnd_ = i + 1;
            }
        }
        columns_.push_back(c);
    }
}

// Gap, bar and ramp rows depend on the band alone, and line rows only on whether y hits a
// horizontal line (key 3) or not (key 4). Text and photo rows vary row by row, so they get -1.
int TestPageRenderer::RowKey(int64_t y) const {
    switch (BandOf(y)) {
        case kNone: return 0;
        case kBars_: return 1;
        case kRamp: return 2;
        case kLines: return (y - kLinesTop) % kLinePeriod < kLineWidth ? 3 : 4;
        default: return -1;
    }
}

void TestPageRenderer::RenderRow(int64_t y, uint8_t* bgr) const {
    const size_t n = columns_.size();
    const Band band = BandOf(y);
    // bgr must hold three bytes per column; setting every byte to 255 makes the whole row white.
    if (band == kNone) {
        std::memset(bgr, 255, n * 3);
        return;
    }
    switch (band) {
        case kBars_:
            for (size_t i = 0; i < n; ++i) Put(bgr + 3 * i, columns_[i].inside ? kBars[columns_[i].bar] : kWhite);
            break;
        case kRamp:
            for (size_t i = 0; i < n; ++i) {
                const uint8_t v = columns_[i].inside ? columns_[i].ramp : 255;
                Put(bgr + 3 * i, {v, v, v});
            }
            break;
        case kLines: {
            const bool horizontal = (y - kLinesTop) % kLinePeriod < kLineWidth;
            for (size_t i = 0; i < n; ++i) {
                const Column& c = columns_[i];
                // In the lines band, columns outside the patches stay white whichever half they
                // fall in.
                const bool black = c.inside && (c.leftHalf ? c.verticalLine : horizontal);
                Put(bgr + 3 * i, black ? kBlack : kWhite);
            }
            break;
        }
        case kText: {
            const int64_t dy = y - kTextTop;
            // The cell row and glyph row are the same for the whole row, so they are worked out
            // once here.
            const int64_t cellY = dy / kCellHeight, gy = dy % kCellHeight * 9 / kCellHeight;
            for (size_t i = 0; i < n; ++i) {
                const Column& c = columns_[i];
                Put(bgr + 3 * i, c.inside && Ink(c.cell, c.glyph, cellY, gy) ? kInk : kWhite);
            }
            break;
        }
        case kPhoto: {
            // v is computed once per row, and the gradient is written for every inside column
            // first.
            const int64_t v = (y - kPhotoTop) * 255 / kPhotoHeight;
            const int64_t dy = y - kDiscY;
            for (size_t i = 0; i < n; ++i) {
                const Column& c = columns_[i];
                if (!c.inside) {
                    Put(bgr + 3 * i, kWhite);
                    continue;
                }
                Put(bgr + 3 * i, {c.u, static_cast<uint8_t>(v), static_cast<uint8_t>(255 - (c.u + v) / 2)});
            }
            // Only rows within the disc's vertical extent revisit the disc columns. Photo re-tests
            // the distance, so columns in the span but outside the circle still get the gradient
            // colour.
            if (dy > -kDiscRadius && dy < kDiscRadius)
                for (size_t i = discFirst_; i < discEnd_; ++i)
                    Put(bgr + 3 * i, Photo(columns_[i].u, v, columns_[i].x - kDiscX, dy));
            break;
        }
        case kNone: break;
    }
}

}  // namespace vlx
