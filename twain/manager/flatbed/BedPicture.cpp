/*
 * Turns an image of 1, 4, 8, 24 or 32 bits per pixel into a top-down buffer of 3-byte BGR pixels,
 * with its resolution in dots per inch. ColumnsFor and RowAt map positions in ten-thousandths of
 * an inch to pixel indices, -1 when off the picture, and RenderRow copies one row of those pixels
 * into a caller's buffer. Positions off the picture render white. Load and FromImage report
 * failure through `error` and an empty result.
 */
#include "twain/manager/flatbed/BedPicture.h"

#include <cmath>
#include <cstring>

#include "image/CImage.h"
#include "platform/PackedBitmap.h"

namespace vlx {

std::optional<BedPicture> BedPicture::Load(const std::string& path, std::string& error) {
    CImage image;
    if (!image.LoadFromFile(path)) {
        error = path + " cannot be read as an image file";
        return std::nullopt;
    }
    return FromImage(image, error);
}

std::optional<BedPicture> BedPicture::FromImage(const CImage& image, std::string& error) {
    const auto layout = image.GetLayout();
    if (!layout) {
        error = "no picture";
        return std::nullopt;
    }
    const int bits = layout->bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        error = "pictures of " + std::to_string(bits) + " bits a pixel cannot be shown";
        return std::nullopt;
    }
    // Computed in 64 bits so the product cannot overflow before the size check; 100000 by 100000
    // pixels is 30,000,000,000 bytes.
    const uint64_t bytes = static_cast<uint64_t>(layout->width) * static_cast<uint64_t>(layout->height) * 3;
    if (bytes > MemoryBlock::kMaxSize) {
        error = "the picture is too large";
        return std::nullopt;
    }
    BedPicture picture;
    picture.width_ = layout->width;
    picture.height_ = layout->height;
    // The resolution is only replaced when the image states a positive one.
    if (image.GetXPelsPerMeter() > 0) picture.xDpi_ = PelsPerMeterToDpi(image.GetXPelsPerMeter());
    if (image.GetYPelsPerMeter() > 0) picture.yDpi_ = PelsPerMeterToDpi(image.GetYPelsPerMeter());
    picture.bgr_.resize(static_cast<size_t>(bytes));
    const uint8_t* base = image.GetDib() + layout->bitsOffset;
    const RgbQuad* palette = image.GetPalette();
    const uint32_t entries = layout->entries;
    for (int32_t y = 0; y < layout->height; ++y) {
        // Source rows are stored bottom-up, so output row y reads source row height-1-y: with
        // height 4, y = 0 reads row 3.
        const uint8_t* row = base + layout->stride * static_cast<size_t>(layout->height - 1 - y);
        uint8_t* out = picture.bgr_.data() + static_cast<size_t>(y) * layout->width * 3;
        for (int32_t x = 0; x < layout->width; ++x, out += 3) {
            if (bits >= 24) {
                // 24- and 32-bit pixels are 3 or 4 bytes apart; the first three bytes are copied,
                // dropping the fourth of a 32-bit pixel.
                std::memcpy(out, row + x * (bits / 8), 3);
                continue;
            }
            // At 4 bits an even x takes the high nibble, an odd x the low one. At 1 bit the most
            // significant bit comes first: x = 10 reads bit 5 of row[1].
            uint32_t index = bits == 8 ? row[x]
                             : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                         : (row[x / 8] >> (7 - x % 8)) & 1;
            // An index beyond the palette renders black.
            const RgbQuad q = index < entries ? palette[index] : RgbQuad{0, 0, 0, 0};
            out[0] = q.blue;
            out[1] = q.green;
            out[2] = q.red;
        }
    }
    return picture;
}

std::vector<int32_t> BedPicture::ColumnsFor(const std::vector<int64_t>& xs) const {
    std::vector<int32_t> columns(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        // With x = 15000 and 300 dpi, floor(15000 * 300 / 10000) gives column 450; a result below
        // 0 or at or beyond the width gives -1.
        const double c = std::floor(static_cast<double>(xs[i]) * xDpi_ / 10000.0);
        columns[i] = c >= 0 && c < width_ ? static_cast<int32_t>(c) : -1;
    }
    return columns;
}

int32_t BedPicture::RowAt(int64_t y) const {
    // Rows are mapped the same way with the vertical resolution.
    const double r = std::floor(static_cast<double>(y) * yDpi_ / 10000.0);
    return r >= 0 && r < height_ ? static_cast<int32_t>(r) : -1;
}

void BedPicture::RenderRow(int32_t row, const std::vector<int32_t>& columns, uint8_t* bgr) const {
    // A row of -1 fills the whole output row with white, 3 bytes per column.
    if (row < 0) {
        std::memset(bgr, 255, columns.size() * 3);
        return;
    }
    const uint8_t* source = bgr_.data() + static_cast<size_t>(row) * width_ * 3;
    for (size_t i = 0; i < columns.size(); ++i, bgr += 3) {
        // Columns marked -1 render as a white pixel.
        if (columns[i] < 0)
            std::memset(bgr, 255, 3);
        else
            std::memcpy(bgr, source + static_cast<size_t>(columns[i]) * 3, 3);
    }
}

}  // namespace vlx
