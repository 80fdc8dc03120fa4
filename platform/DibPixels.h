#pragma once
#include <cstdint>

#include "platform/PackedBitmap.h"

namespace vlx {

// Colour (0x00BBGGRR) of pixel x of one row of a packed bitmap of any
// accepted depth: palette pictures through their colour table (an index
// past the table reads black), 16 bits as 5-5-5, 24 and 32 bits directly.
uint32_t DibPixelColour(const uint8_t* line, int32_t x, const DibLayout& layout,
                        const RgbQuad* table);

// Row `row` of the picture counted from the top line.
inline const uint8_t* DibTopDownRow(const uint8_t* dib, const DibLayout& layout, int32_t row) {
    return dib + layout.bitsOffset + static_cast<size_t>(layout.height - 1 - row) * layout.stride;
}

}  // namespace vlx
