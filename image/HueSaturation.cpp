// Saturation and hue shift through the hue/lightness/saturation model, in
// double precision as the colour dialogs preview it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "image/CImage.h"
#include "image/ParallelRows.h"
#include "image/ToneTables.h"

namespace vlx {

namespace {

struct HueSaturationChange {
    bool saturate = false;
    bool shiftHue = false;
    double factor = 1.0;  // saturation factor
    double shift = 0.0;   // hue shift, in turns
    double unit[256];     // i / 255
};

inline uint8_t ToByte(double value) {
    const double v = std::floor(value * 255.0 + 0.5);
    return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : static_cast<uint8_t>(v));
}

// One colour as 0x00BBGGRR.
uint32_t ChangeColour(uint32_t colour, const HueSaturationChange& c) {
    const double r = c.unit[colour & 0xFF];
    const double g = c.unit[(colour >> 8) & 0xFF];
    const double b = c.unit[(colour >> 16) & 0xFF];
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    const double l = (max + min) / 2;
    double s = 0.0;
    double h = 0.0;
    const bool grey = max == min;
    if (!grey) {
        const double delta = max - min;
        s = l <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
        const double rc = (max - r) / delta;
        const double gc = (max - g) / delta;
        const double bc = (max - b) / delta;
        if (r == max)
            h = g == min ? 5 + bc : 1 - gc;
        else if (g == max)
            h = b == min ? 1 + rc : 3 - bc;
        else
            h = r == min ? 3 + gc : 5 - rc;
        h = h / 6;
    }
    if (c.saturate) {
        s = s * c.factor;
        s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
    }
    if (c.shiftHue && !grey) {
        h = h + c.shift;
        if (h < 0)
            h = h + 1;
        else if (h > 1)
            h = h - 1;
    }
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    double red = l;
    double green = l;
    double blue = l;
    if (s != 0.0 && !grey) {
        const double x = 6 * h;
        const int sector = static_cast<int>(x);
        const double t = x - sector;
        const double u = m1 + t * (m2 - m1);
        const double v = m2 - t * (m2 - m1);
        switch (sector) {
            case 1: red = v, green = m2, blue = m1; break;
            case 2: red = m1, green = m2, blue = u; break;
            case 3: red = m1, green = v, blue = m2; break;
            case 4: red = u, green = m1, blue = m2; break;
            case 5: red = m2, green = m1, blue = v; break;
            default: red = m2, green = u, blue = m1; break;
        }
    }
    return ToByte(red) | (uint32_t{ToByte(green)} << 8) | (uint32_t{ToByte(blue)} << 16);
}

// Photographs repeat colours a lot, locally and across the page: a small
// direct-mapped memo per thread spares most of the floating-point work.
class ColourMemo {
public:
    static constexpr unsigned kBits = 15;

    explicit ColourMemo(const HueSaturationChange& change)
        : change_(change), slots_(new (std::nothrow) uint64_t[size_t{1} << kBits]) {
        if (slots_)
            for (size_t i = 0; i < (size_t{1} << kBits); ++i) slots_[i] = kEmpty;
    }

    uint32_t operator()(uint32_t colour) {
        if (!slots_) return ChangeColour(colour, change_);
        const uint32_t slot = (colour * 0x9E3779B1u) >> (32 - kBits);
        const uint64_t entry = slots_[slot];
        if ((entry & 0xFFFFFFFFu) == colour) return static_cast<uint32_t>(entry >> 32);
        const uint32_t result = ChangeColour(colour, change_);
        slots_[slot] = colour | (uint64_t{result} << 32);
        return result;
    }

private:
    static constexpr uint64_t kEmpty = 0xFFFFFFFFu;  // no colour has bits 24-31 set
    const HueSaturationChange& change_;
    std::unique_ptr<uint64_t[]> slots_;
};

}  // namespace

bool CImage::AdjustHueSaturation(int saturation, int hue) {
    if (!AcceptsTonalOperation(*this)) return false;
    const auto layout = GetLayout();
    if (!layout) return false;
    if (saturation == 0 && hue == 0) return true;

    HueSaturationChange change;
    change.saturate = saturation != 0;
    change.shiftHue = hue != 0;
    change.factor = saturation > 0 ? 1 + saturation * 4.0 / 100 : 1 + saturation / 100.0;
    change.shift = hue / 100.0;
    // Shifts of a full turn or more are brought back within one turn, so the
    // single wrap-around per colour keeps the hue in 0...1.
    if (hue > 100 || hue < -100) change.shift = std::fmod(change.shift, 1.0);
    for (int i = 0; i < 256; ++i) change.unit[i] = i / 255.0;

    if (layout->bitCount != 24) {
        RgbQuad* palette = GetPalette();
        for (uint32_t i = 0; i < layout->entries; ++i) {
            RgbQuad& e = palette[i];
            const uint32_t out = ChangeColour(
                e.red | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16), change);
            e.red = static_cast<uint8_t>(out);
            e.green = static_cast<uint8_t>(out >> 8);
            e.blue = static_cast<uint8_t>(out >> 16);
        }
        return true;
    }

    uint8_t* const bits = GetDib() + layout->bitsOffset;
    const size_t stride = layout->stride;
    const int32_t width = layout->width;
    ParallelRows(layout->height, stride * 16, [&](int32_t first, int32_t last) {
        ColourMemo memo(change);
        for (int32_t row = first; row < last; ++row) {
            uint8_t* p = bits + stride * static_cast<size_t>(row);
            for (int32_t x = 0; x < width; ++x, p += 3) {
                const uint32_t out = memo(p[2] | (uint32_t{p[1]} << 8) | (uint32_t{p[0]} << 16));
                p[0] = static_cast<uint8_t>(out >> 16);
                p[1] = static_cast<uint8_t>(out >> 8);
                p[2] = static_cast<uint8_t>(out);
            }
        }
    });
    uint32_t colour = 0;
    if (GetTransparentColour(colour)) SetTransparentColour(ChangeColour(colour & 0xFFFFFF, change), true);
    return true;
}

}  // namespace vlx
