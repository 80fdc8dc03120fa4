#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlx {

// The flatbed's built-in test page: colour bars, a grey ramp, fine lines,
// text-like strokes and a photographic region, laid out for an A4 bed and
// defined at every point of the bed, so it can be drawn at any resolution
// and frame. Positions are in ten-thousandths of an inch from the bed's
// top-left corner; the page is white outside its patches.
struct PageRgb {
    uint8_t r, g, b;
    bool operator==(const PageRgb&) const = default;
};

inline constexpr int64_t kPageUnitsPerInch = 10000;

// The page at one point: the straightforward definition.
PageRgb TestPageSample(int64_t x, int64_t y);

// The page position sampled by pixel `index` of a scan starting at `origin`
// inches with `dpi` pixels per inch: the pixel's centre.
int64_t PageSamplePosition(double origin, double dpi, int32_t index);

// Draws rows of the page fast, for a fixed set of sampled columns.
class TestPageRenderer {
public:
    explicit TestPageRenderer(std::vector<int64_t> columns);

    // One row at page position y, as blue, green, red bytes.
    void RenderRow(int64_t y, uint8_t* bgr) const;
    // Rows with the same key >= 0 are identical; -1: a row of its own.
    int RowKey(int64_t y) const;

private:
    struct Column {
        int64_t x;
        bool inside;       // within the patches' width
        uint8_t bar;       // colour bar index
        uint8_t ramp;      // grey ramp value
        bool verticalLine;
        bool leftHalf;     // vertical lines left, horizontal lines right
        uint8_t glyph;     // glyph column (5: gap) and cell for the strokes
        int32_t cell;
        uint8_t u;         // photographic horizontal coordinate
    };
    std::vector<Column> columns_;
    size_t discFirst_ = 0, discEnd_ = 0;  // columns that may meet the disc
};

}  // namespace vlx
