// White-border removal: the smallest rectangle holding everything that is
// not background.
#include <cstdint>

#include "image/CImage.h"
#include "image/GreyValue.h"
#include "image/RebuiltDib.h"

namespace vlx {

namespace {

// The palette entry that counts as background: the brightest, the first
// one on ties.
uint32_t BrightestEntry(const RgbQuad* palette, uint32_t entries) {
    // Starting bestGrey at -1 lets entry 0 win on the first pass. With no entries at all, index 0
    // is returned.
    uint32_t best = 0;
    int bestGrey = -1;
    for (uint32_t i = 0; i < entries; ++i) {
        const int grey = GreyValue(palette[i].red, palette[i].green, palette[i].blue);
        // A strict comparison keeps the earliest entry when two share the brightest grey.
        if (grey > bestGrey) {
            bestGrey = grey;
            best = i;
        }
    }
    return best;
}

// First and last column of a row that differ from the background; false
// when the whole row is background.
bool RowExtent24(const uint8_t* row, int32_t width, int32_t& first, int32_t& last) {
    int32_t x = 0;
    while (x < width && (row[3 * x] & row[3 * x + 1] & row[3 * x + 2]) == 0xFF) ++x;
    if (x == width) return false;
    first = x;
    x = width - 1;
    while ((row[3 * x] & row[3 * x + 1] & row[3 * x + 2]) == 0xFF) --x;
    last = x;
    return true;
}

bool RowExtentIndexed(const uint8_t* row, int32_t width, int bits, uint32_t background,
                      int32_t& first, int32_t& last) {
    // 8-bit pixels are read as bytes; 1- and 4-bit pixels go through PackedPixel.
    auto at = [&](int32_t x) { return bits == 8 ? uint32_t{row[x]} : PackedPixel(row, x, bits); };
    int32_t x = 0;
    while (x < width && at(x) == background) ++x;
    if (x == width) return false;
    first = x;
    x = width - 1;
    while (at(x) == background) --x;
    last = x;
    return true;
}

}  // namespace

std::optional<Rect> CImage::FindContentRect() const {
    const auto layout = GetLayout();
    if (!layout) return std::nullopt;
    const int bits = layout->bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return std::nullopt;
    // For 24 bits, background is unused; RowExtent24 tests for white directly.
    const uint32_t background = bits == 24 ? 0 : BrightestEntry(GetPalette(), layout->entries);

    const uint8_t* base = GetBits();
    // left starts past the last column and right before the first, so the first row with content
    // sets both.
    int32_t left = layout->width;
    int32_t right = -1;
    int32_t firstRow = -1;
    int32_t lastRow = -1;
    for (int32_t row = 0; row < layout->height; ++row) {
        const uint8_t* line = base + layout->stride * static_cast<size_t>(row);
        int32_t first = 0;
        int32_t last = 0;
        const bool content = bits == 24 ? RowExtent24(line, layout->width, first, last)
                                        : RowExtentIndexed(line, layout->width, bits,
                                                           background, first, last);
        if (!content) continue;
        if (firstRow < 0) firstRow = row;
        lastRow = row;
        if (first < left) left = first;
        if (last > right) right = last;
    }
    // A picture that is all background has no content rectangle.
    if (firstRow < 0) return std::nullopt;
    // Memory rows count from the bottom, the rectangle's lines from the top.
    return Rect{left, layout->height - 1 - lastRow, right + 1, layout->height - firstRow};
}

bool CImage::RemoveWhiteBorders(bool* cropped) {
    if (cropped) *cropped = false;
    const int bits = GetBitCount();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    const auto content = FindContentRect();
    // Nothing to crop counts as success: either no content was found or it fills the whole
    // picture.
    if (!content || (content->Width() == GetWidth() && content->Height() == GetHeight()))
        return true;
    if (!Crop(*content)) return false;
    if (cropped) *cropped = true;
    return true;
}

}  // namespace vlx
