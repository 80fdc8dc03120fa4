#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "imagefiles/BmpRlePackets.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

// Decodes Windows RLE8 (or RLE4) pixel data starting at data[pos] into the
// bottom-up picture being built: runs, absolute runs, end of row, end of
// bitmap and the delta escape; skipped pixels are 0. Pixels past a row's
// padding wrap to the next row, pixels that fall in the padding are dropped,
// nothing is written past the last row. False when the data ends before the
// end-of-bitmap escape or the last row.
//
// `cleared`: the picture's rows are zero-filled already. Otherwise they are
// taken as the allocator left them and every byte is written, padding
// included. `kernel` picks the inner loop (the result is the same).
bool DecodeBmpRle(std::span<const uint8_t> data, size_t pos, bool fourBits, PictureBuild& picture,
                  bool cleared = true, RleKernel kernel = RleKernel::Best);

}  // namespace vlx
