// Saturation and hue shift through the hue/lightness/saturation model, in
// double precision.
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

// floor(value x 255 + 0.5) clamped to a byte, without a library call.
inline uint8_t ToByte(double value) {
    const double v = value * 255.0 + 0.5;
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    const auto i = static_cast<int>(v);  // v > 0: truncation is the floor
    return static_cast<uint8_t>(i);
}

// What a colour's brightest and darkest channels alone decide: lightness,
// the changed saturation, the two bounds of the colour back in RGB. The
// table holds it for every (max, min) pair of bytes, so that each pixel
// only works out its hue.
struct LightnessEntry {
    double lightness;
    double m1;
    double m2;
    uint8_t greyByte;  // the colour when it has no hue (or none is left)
    uint8_t m1Byte;
    uint8_t m2Byte;
    bool hued;
};

struct HueSaturationChange {
    bool shiftHue = false;
    double shift = 0.0;  // hue shift, in turns
    double unit[256];    // i / 255
    std::unique_ptr<LightnessEntry[]> pairs;  // [max * 256 + min], max >= min

    bool Prepare(int saturation, int hue) {
        shiftHue = hue != 0;
        shift = hue / 100.0;
        // Shifts of a full turn or more are brought back within one turn, so
        // that the single wrap-around per colour keeps the hue in 0...1.
        if (hue > 100 || hue < -100) shift = std::fmod(shift, 1.0);
        const double factor = saturation > 0 ? 1 + saturation * 4.0 / 100 : 1 + saturation / 100.0;
        for (int i = 0; i < 256; ++i) unit[i] = i / 255.0;
        pairs.reset(new (std::nothrow) LightnessEntry[256 * 256]);
        if (!pairs) return false;
        for (int high = 0; high < 256; ++high)
            for (int low = 0; low <= high; ++low) {
                const double max = unit[high];
                const double min = unit[low];
                const double l = (max + min) / 2;
                double s = 0.0;
                if (high != low) s = l <= 0.5 ? (max - min) / (max + min) : (max - min) / (2 - max - min);
                if (saturation != 0) {
                    s = s * factor;
                    s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
                }
                const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
                const double m1 = 2 * l - m2;
                pairs[high * 256 + low] = {l, m1, m2, ToByte(l), ToByte(m1), ToByte(m2),
                                           high != low && s != 0.0};
            }
        return true;
    }
};

// One colour as 0x00BBGGRR, through hue, lightness and saturation.
uint32_t ChangeColour(uint32_t colour, const HueSaturationChange& c) {
    const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    const uint32_t high = std::max(red, std::max(green, blue));
    const uint32_t low = std::min(red, std::min(green, blue));
    const LightnessEntry& e = c.pairs[high * 256 + low];
    if (!e.hued) return e.greyByte * 0x010101u;

    const double r = c.unit[red], g = c.unit[green], b = c.unit[blue];
    const double max = c.unit[high], min = c.unit[low];
    const double delta = max - min;
    double h;
    if (red == high)
        h = green == low ? 5 + (max - b) / delta : 1 - (max - g) / delta;
    else if (green == high)
        h = blue == low ? 1 + (max - r) / delta : 3 - (max - b) / delta;
    else
        h = red == low ? 3 + (max - g) / delta : 5 - (max - r) / delta;
    h = h / 6;
    if (c.shiftHue) {
        h = h + c.shift;
        if (h < 0)
            h = h + 1;
        else if (h > 1)
            h = h - 1;
    }
    const double x = 6 * h;
    const int sector = static_cast<int>(x);
    const double t = x - sector;
    const uint32_t m1 = e.m1Byte, m2 = e.m2Byte;
    uint32_t rgb[3];  // red, green, blue
    switch (sector) {
        case 1: rgb[0] = ToByte(e.m2 - t * (e.m2 - e.m1)), rgb[1] = m2, rgb[2] = m1; break;
        case 2: rgb[0] = m1, rgb[1] = m2, rgb[2] = ToByte(e.m1 + t * (e.m2 - e.m1)); break;
        case 3: rgb[0] = m1, rgb[1] = ToByte(e.m2 - t * (e.m2 - e.m1)), rgb[2] = m2; break;
        case 4: rgb[0] = ToByte(e.m1 + t * (e.m2 - e.m1)), rgb[1] = m1, rgb[2] = m2; break;
        case 5: rgb[0] = m2, rgb[1] = m1, rgb[2] = ToByte(e.m2 - t * (e.m2 - e.m1)); break;
        default: rgb[0] = m2, rgb[1] = ToByte(e.m1 + t * (e.m2 - e.m1)), rgb[2] = m1; break;
    }
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

}  // namespace

bool CImage::AdjustHueSaturation(int saturation, int hue) {
    if (!AcceptsTonalOperation(*this)) return false;
    const auto layout = GetLayout();
    if (!layout) return false;
    if (saturation == 0 && hue == 0) return true;

    HueSaturationChange change;
    if (!change.Prepare(saturation, hue)) return false;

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
        for (int32_t row = first; row < last; ++row) {
            uint8_t* p = bits + stride * static_cast<size_t>(row);
            for (int32_t x = 0; x < width; ++x, p += 3) {
                const uint32_t out =
                    ChangeColour(p[2] | (uint32_t{p[1]} << 8) | (uint32_t{p[0]} << 16), change);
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
