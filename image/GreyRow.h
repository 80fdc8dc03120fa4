#pragma once
#include <cstdint>

#include "image/CImage.h"
#include "image/GreyValue.h"

namespace vlx {

// Turns one row of 24-bit pixels grey in place and hands each pixel's grey
// value to `out(x, grey)`. Shared by the grey and black-and-white routes,
// which pack the grey picture in the same pass.
template <class Out>
inline void GreyRow24(uint8_t* p, int32_t width, Out&& out) {
    for (int32_t x = 0; x < width; ++x, p += 3) {
        const uint8_t v = GreyValue(p[2], p[1], p[0]);
        p[0] = p[1] = p[2] = v;
        out(x, v);
    }
}

// The grey values of one row of 24-bit pixels, the row left as it is. The
// routes that pack the grey picture into a new block use this instead of
// the in-place pass, which would only write pixels about to be freed.
inline void GreyValues24(const uint8_t* p, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x, p += 3) out[x] = GreyValue(p[2], p[1], p[0]);
}

// The transparent colour word of a 24-bit picture once it is grey: the grey
// value of the colour, which is also its index once packed to 8 bits.
inline uint32_t GreyTransparentWord(uint32_t word) {
    if ((word & kTransparentDefined) == 0) return word;
    return kTransparentDefined | GreyValue(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF);
}

}  // namespace vlx
