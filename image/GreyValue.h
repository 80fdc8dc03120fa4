#pragma once
#include <cstdint>

namespace vlx {

// The grey level of a colour, trunc(0.299 R + 0.587 G + 0.114 B), computed
// exactly in integers (the naive double evaluation loses one on pure greys).
constexpr uint8_t GreyValue(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<uint8_t>((299u * red + 587u * green + 114u * blue) / 1000u);
}

}  // namespace vlx
