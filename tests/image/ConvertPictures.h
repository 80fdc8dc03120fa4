/*
 * Builds reproducible 24-bit test pictures, with red in the low byte, green in the next and blue
 * in the third. A linear congruential generator, seeded once per MakePicture call, supplies the
 * noise and the grain. Noise and photo content advance it once per pixel, row by row, so the same
 * size, content and seed give the same picture on every run.
 */
#pragma once
#include <cmath>
#include <cstdint>

#include "image/CImage.h"

namespace vlx::testing {

// Small deterministic generator, so that every run sees the same pictures.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        // The low 8 bits are dropped, leaving 24 bits: one byte each for the noise's red, green
        // and blue.
        return state_ >> 8;
    }

private:
    uint32_t state_;
};

enum class Content { Noise, Photo, FewColours };

// A 24-bit picture: uniform noise, photograph-like (smooth shading, soft
// shapes and a fine grain), or a handful of flat colours in blocks.
inline CImage MakePicture(int32_t width, int32_t height, Content content, uint32_t seed = 1) {
    CImage image;
    image.AttachDib(CreateDib(width, height, 24, 0), Colour24);
    Lcg rng(seed);
    const uint8_t few[5][3] = {{20, 40, 200}, {230, 230, 30}, {0, 0, 0}, {255, 255, 255}, {140, 20, 90}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            int r, g, b;
            if (content == Content::Noise) {
                const uint32_t v = rng.Next();
                r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
            } else if (content == Content::Photo) {
                const double fx = x / 37.0, fy = y / 53.0;
                // Grain lies in -4..4 and is added to all three channels before they are clamped
                // to 0..255.
                const int grain = static_cast<int>(rng.Next() % 9) - 4;
                r = static_cast<int>(128 + 90 * std::sin(fx + 0.3 * fy) + 30 * std::cos(fy * 2.1)) + grain;
                g = static_cast<int>(110 + 80 * std::sin(fy * 1.3 - fx * 0.4) + 25 * std::sin(fx * 3.0)) + grain;
                b = static_cast<int>(100 + 70 * std::cos(fx * 0.7 + fy * 0.9) + 40 * std::sin(fx * fy * 0.05)) + grain;
                r = r < 0 ? 0 : (r > 255 ? 255 : r);
                g = g < 0 ? 0 : (g > 255 ? 255 : g);
                b = b < 0 ? 0 : (b > 255 ? 255 : b);
            } else {
                // The colour changes every 3 columns and every 2 rows along diagonals: (3,0) and
                // (0,2) both pick entry 1.
                const uint8_t* c = few[((x / 3) + (y / 2)) % 5];
                r = c[0], g = c[1], b = c[2];
            }
            image.SetPixel(x, y, static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                                     (static_cast<uint32_t>(b) << 16));
        }
    return image;
}

}  // namespace vlx::testing
