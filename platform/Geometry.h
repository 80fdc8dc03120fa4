#pragma once
#include <cstdint>

namespace vlx {

// A rectangle in device or logical units: left/top inclusive, right/bottom
// exclusive when normalised. Coordinates may be inverted (right < left) where
// a mapping mode or a mirror asks for it.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr int32_t Width() const { return right - left; }
    constexpr int32_t Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

}  // namespace vlx
