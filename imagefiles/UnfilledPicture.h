#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "imagefiles/PictureAccess.h"

namespace vlx {

// As BuildPicture (the same header and a zero colour table), but the pixel
// rows are left as the allocator gives them: for a reader that writes every
// byte of every row, padding included, so that a large picture is not
// cleared only to be overwritten.
// Blocks from this size up come from the system already cleared, page by
// page as they are first touched, so a zero-filled picture costs nothing
// more; below it they come from the heap, where clearing is a pass of its
// own.
inline constexpr size_t kZeroedBySystemBytes = size_t{32} << 20;

std::optional<PictureBuild> BuildUnfilledPicture(int64_t width, int64_t height, int bitCount, uint32_t entries,
                                                 int32_t xPelsPerMeter = 0, int32_t yPelsPerMeter = 0);

}  // namespace vlx
