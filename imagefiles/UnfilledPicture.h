#pragma once
#include <cstdint>
#include <optional>

#include "imagefiles/PictureAccess.h"

namespace vlx {

// As BuildPicture (the same header and a zero colour table), but the pixel
// rows are left as the allocator gives them: for a reader that writes every
// byte of every row, padding included, so that a large picture is not
// cleared only to be overwritten.
std::optional<PictureBuild> BuildUnfilledPicture(int64_t width, int64_t height, int bitCount, uint32_t entries,
                                                 int32_t xPelsPerMeter = 0, int32_t yPelsPerMeter = 0);

}  // namespace vlx
