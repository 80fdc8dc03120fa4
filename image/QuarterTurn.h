#pragma once
#include <cstddef>
#include <cstdint>

namespace vlx {

// A picture's pixels and the zero-filled block that receives them turned
// by a quarter. Rows are memory rows (row 0 at the bottom). With W x H the
// old size, new row r holds old column (clockwise ? W - 1 - r : r), and new
// column c comes from old row (clockwise ? c : H - 1 - c): a clockwise turn
// puts old (x, y) at new (y, W - 1 - x), a counter-clockwise one at
// new (H - 1 - y, x).
struct QuarterTurnJob {
    const uint8_t* src = nullptr;
    size_t srcStride = 0;
    int32_t srcWidth = 0;
    int32_t srcHeight = 0;
    uint8_t* dst = nullptr;  // H x W pixels, zero-filled
    size_t dstStride = 0;
    int bitCount = 24;  // 1, 4, 8 or 24
    bool clockwise = false;
};

// Fills every new row, the work split between the cores by bands of new
// rows. Padding bits and bytes of the new rows stay clear.
void TurnQuarter(const QuarterTurnJob& job);

}  // namespace vlx
