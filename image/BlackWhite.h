#pragma once
#include "image/CImage.h"

namespace vlx {

// The black-and-white reduction of a 24-bit picture: the picture turns grey
// in place, then becomes 1 bit per pixel, white where the grey value passes
// the 8 x 8 ordered-dither matrix (`dither` 1) or is at least 128 (0).
bool QuantizeBlackWhite(CImage& image, int dither);

}  // namespace vlx
