#pragma once
#include <cstddef>
#include <cstdint>

namespace vlx {

// Trades pixel i of `a` with pixel count - 1 - i of `b`, for every i below
// `count`, for 1- or 3-byte pixels. The two runs must not overlap. One row
// against its opposite is a half turn of both; the left half of a row
// against its right half is a mirror.
void SwapReversed(uint8_t* a, uint8_t* b, int32_t count, size_t pixelBytes);

}  // namespace vlx
