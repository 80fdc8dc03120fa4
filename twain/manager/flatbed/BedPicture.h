#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlx {

class CImage;

// A picture lying on the flatbed's glass: its top-left corner at the bed's
// corner, at its own resolution (75 dpi when the file gives none). The
// flatbed scans it instead of the test page; the bed is white where the
// picture does not reach.
class BedPicture {
public:
    // Reads an image file of any format the program reads. Nothing (and
    // the reason) when it cannot be read.
    static std::optional<BedPicture> Load(const std::string& path, std::string& error);
    // From a picture in memory.
    static std::optional<BedPicture> FromImage(const CImage& image, std::string& error);

    // The picture column under each sampled bed position (ten-thousandths
    // of an inch), -1 outside the picture.
    std::vector<int32_t> ColumnsFor(const std::vector<int64_t>& xs) const;
    // The picture row under a bed position, -1 outside.
    int32_t RowAt(int64_t y) const;
    // One bed row (blue, green, red) for picture row `row` (-1: white).
    void RenderRow(int32_t row, const std::vector<int32_t>& columns, uint8_t* bgr) const;

private:
    int32_t width_ = 0, height_ = 0;
    double xDpi_ = 75, yDpi_ = 75;
    std::vector<uint8_t> bgr_;  // top row first, 3 bytes a pixel
};

}  // namespace vlx
