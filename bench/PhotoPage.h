/*
 * Builds a fixed 24-bit A4 test picture and writes 24-bit pictures as binary PPM. Random is a
 * small shift-xor generator. Its fixed seed makes MakePhotoPage draw the same values in the same
 * order on every run. Clouds turns a grid of those values into a smooth field, and MakePhotoPage
 * combines four such fields, per-pixel noise and fourteen blended boxes into a bottom-up DIB.
 * WritePpm reads that DIB starting from its last stored row, so the PPM begins with the picture's
 * top line.
 */
#pragma once
// A photographic-like A4 page for benchmarks: smooth colour washes, grainy
// and finely striped areas and sharp-edged blocks, the same on every run.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/CImage.h"

namespace vlx::bench {

// A4 in pixels at `dpi`.
inline int32_t A4Width(int dpi) { return static_cast<int32_t>(8.2677 * dpi + 0.5); }
// 11.6929 inches rounded to the nearest pixel: at 300 dpi, 3507.87 gives 3508 rows.
inline int32_t A4Height(int dpi) { return static_cast<int32_t>(11.6929 * dpi + 0.5); }

class Random {
public:
    // The seed must not be 0: shifting and xoring 0 gives 0, so Next would then return 0 forever.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // Returns bits 16 to 47 of the 64-bit state, leaving out its lowest 16 bits.
        return static_cast<uint32_t>(state_ >> 16);
    }
    // The low 24 bits divided by 2^24 give a value in [0, 1) that never reaches 1.
    double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }

private:
    uint64_t state_;
};

// A smooth random field: a coarse grid of random values, interpolated.
class Clouds {
public:
    // Two extra rows and columns let At read grid index cells_ + 1 when u or v is exactly 1, so a
    // field of 6 cells holds 8 x 8 values.
    Clouds(int cells, Random& random) : cells_(cells), grid_((cells + 2) * (cells + 2)) {
        for (double& v : grid_) v = random.Unit();
    }
    double At(double u, double v) const {  // u, v in 0...1
        const double x = u * cells_, y = v * cells_;
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        double fx = x - ix, fy = y - iy;
        // Smoothstep easing: fx 0.25 becomes 0.15625 and 0.5 stays 0.5, which removes visible
        // kinks at the grid lines.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto g = [&](int a, int b) { return grid_[b * (cells_ + 2) + a]; };
        const double top = g(ix, iy) + (g(ix + 1, iy) - g(ix, iy)) * fx;
        const double bottom = g(ix, iy + 1) + (g(ix + 1, iy + 1) - g(ix, iy + 1)) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int cells_;
    std::vector<double> grid_;
};

// The page at `dpi`, 24 bits, with that resolution in its header.
inline CImage MakePhotoPage(int dpi) {
    const int32_t width = A4Width(dpi), height = A4Height(dpi);
    const int32_t ppm = DpiToPelsPerMeter(dpi);
    CImage page;
    page.AttachDib(CreateDib(width, height, 24, 0, ppm, ppm), Colour24);
    // Everything below draws from this one generator in a fixed order: the four grids, then the
    // boxes, then one value per pixel. Moving, adding or removing any draw changes the whole page.
    Random random(20240501);
    const Clouds red(6, random), green(5, random), blue(7, random), texture(9, random);
    struct Box { double x0, y0, x1, y1; uint8_t r, g, b; };
    std::vector<Box> boxes;
    for (int i = 0; i < 14; ++i) {
        const double x = random.Unit() * 0.8, y = random.Unit() * 0.8;
        // x0 and y0 stay below 0.8 and each side is 0.05 to 0.2, so every box ends before the page
        // edge at 1.0.
        boxes.push_back({x, y, x + 0.05 + random.Unit() * 0.15, y + 0.05 + random.Unit() * 0.15,
                         static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()),
                         static_cast<uint8_t>(random.Next())});
    }
    uint8_t* bits = page.GetBits();
    const size_t stride = page.GetLayout()->stride;
    std::vector<double> stripes(width);
    for (int32_t x = 0; x < width; ++x) stripes[x] = std::sin(x * 0.9) * 10;
    for (int32_t y = 0; y < height; ++y) {
        // DIB rows are stored bottom-up, so y 0, the picture's top, lands in the last stored row.
        uint8_t* p = bits + stride * static_cast<size_t>(height - 1 - y);
        const double v = double(y) / height;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const double u = double(x) / width;
            double r = 30 + 200 * red.At(u, v), g = 30 + 200 * green.At(u, v), b = 30 + 200 * blue.At(u, v);
            const double grain = texture.At(u, v);
            if (grain > 0.55) {  // textured: grain and fine stripes
                // The stripe term grows with the excess over 0.55. Since grain stays below 1, it
                // reaches at most about 10 x 0.45 x 4 = 18 levels on top of the ±20 grain.
                const double n = int(random.Next() % 41) - 20 + stripes[x] * (grain - 0.55) * 4;
                r += n;
                g += n * 0.8;
                b += n * 1.1;
            } else {
                const double n = int(random.Next() % 5) - 2;
                r += n;
                g += n;
                b += n;
            }
            // Boxes are applied in list order, each pulling the pixel three quarters of the way to
            // its colour, so overlapping boxes end closest to the later box's colour.
            for (const Box& box : boxes)
                if (u >= box.x0 && u < box.x1 && v >= box.y0 && v < box.y1) {
                    r = (r + box.r * 3) / 4;
                    g = (g + box.g * 3) / 4;
                    b = (b + box.b * 3) / 4;
                }
            // Channels start between 30 and 230, and noise can push them outside 0..255. Clamping
            // prevents wrap-around, and the cast truncates the fraction.
            auto clamp = [](double c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
            p[0] = clamp(b);
            p[1] = clamp(g);
            p[2] = clamp(r);
        }
    }
    return page;
}

// Writes a 24-bit picture as a binary PPM (top line first), for the
// programs we compare with.
inline bool WritePpm(const CImage& image, const char* path) {
    // The deleter closes the file on every return, including the early failures.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wb"), std::fclose);
    if (!file) return false;
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    std::fprintf(file.get(), "P6\n%d %d\n255\n", width, height);
    std::vector<uint8_t> line(3 * static_cast<size_t>(width));
    const size_t stride = image.GetLayout()->stride;
    // Expects 24-bit bottom-up rows. Starting at the last stored row writes the top line first,
    // and each stored B,G,R pixel is swapped into PPM's R,G,B order.
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* p = image.GetBits() + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < width; ++x) {
            line[3 * x] = p[3 * x + 2];
            line[3 * x + 1] = p[3 * x + 1];
            line[3 * x + 2] = p[3 * x];
        }
        if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size()) return false;
    }
    return std::fflush(file.get()) == 0;
}

}  // namespace vlx::bench
