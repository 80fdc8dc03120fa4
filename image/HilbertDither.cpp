#include "image/HilbertDither.h"

#include <cmath>
#include <vector>

// Built with -ffp-contract=off: the weighted sums must round the same way on
// every build, so no multiply-add is fused.

namespace vlx {
namespace {

using Vec4 = double __attribute__((vector_size(32)));  // red, green, blue, unused

enum Direction { Up, Down, Left, Right };

inline void PutIndex(const IndexTarget& t, int32_t x, int32_t y, uint8_t index) {
    uint8_t* row = t.bits + t.stride * static_cast<size_t>(y);
    if (t.bitCount == 8) row[x] = index;
    else row[x >> 1] = static_cast<uint8_t>(row[x >> 1] | ((x & 1) ? index : index << 4));
}

class HilbertWalk {
public:
    HilbertWalk(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                const IndexTarget& target, const RgbQuad* palette, uint32_t entries,
                NearestColour& nearest, int32_t* cache)
        : src_(src), srcStride_(srcStride), width_(width), height_(height), target_(target),
          nearest_(nearest), cache_(cache) {
        const double r = std::pow(256.0, 1.0 / 15.0);
        double sum = 0;
        for (int i = 0; i < 16; ++i) {
            weight_[i] = std::pow(r, i - 15.0);
            sum += weight_[i];
        }
        for (int i = 0; i < 16; ++i) weight_[i] /= sum;
        for (int i = 0; i < 768; ++i) clamp_[i] = static_cast<uint8_t>(i < 256 ? 0 : (i < 512 ? i - 256 : 255));
        for (uint32_t i = 0; i < entries && i < 256; ++i) {
            paletteRed_[i] = palette[i].red;
            paletteGreen_[i] = palette[i].green;
            paletteBlue_[i] = palette[i].blue;
        }
        for (Vec4& e : queue_) e = Vec4{0, 0, 0, 0};
    }

    void Run() {
        int order = 0;
        for (uint32_t m = static_cast<uint32_t>(width_ > height_ ? width_ : height_); m != 0; m >>= 1) ++order;
        Curve(order, Up);
        Visit();
    }

private:
    // Curve of order m heading `d` from the current position. Its 4^m
    // positions fill a 2^m square; one lying wholly outside the picture is
    // crossed without visiting anything.
    void Curve(int m, Direction d) {
        const int64_t side = int64_t{1} << m;
        int64_t x0 = x_, y0 = y_;
        if (d == Down || d == Right) {
            x0 -= side - 1;
            y0 -= side - 1;
        }
        if (x0 >= width_ || y0 >= height_ || x0 + side <= 0 || y0 + side <= 0) {
            switch (d) {
                case Up: x_ += side - 1; break;
                case Down: x_ -= side - 1; break;
                case Left: y_ += side - 1; break;
                case Right: y_ -= side - 1; break;
            }
            return;
        }
        if (m == 1) {
            switch (d) {
                case Up: Move(Down); Move(Right); Move(Up); break;
                case Down: Move(Up); Move(Left); Move(Down); break;
                case Left: Move(Right); Move(Down); Move(Left); break;
                case Right: Move(Left); Move(Up); Move(Right); break;
            }
            return;
        }
        switch (d) {
            case Up:
                Curve(m - 1, Left); Move(Down); Curve(m - 1, Up); Move(Right);
                Curve(m - 1, Up); Move(Up); Curve(m - 1, Right);
                break;
            case Down:
                Curve(m - 1, Right); Move(Up); Curve(m - 1, Down); Move(Left);
                Curve(m - 1, Down); Move(Down); Curve(m - 1, Left);
                break;
            case Left:
                Curve(m - 1, Up); Move(Right); Curve(m - 1, Left); Move(Down);
                Curve(m - 1, Left); Move(Left); Curve(m - 1, Down);
                break;
            case Right:
                Curve(m - 1, Down); Move(Left); Curve(m - 1, Right); Move(Up);
                Curve(m - 1, Right); Move(Right); Curve(m - 1, Up);
                break;
        }
    }

    void Move(Direction d) {
        Visit();
        switch (d) {
            case Up: --y_; break;
            case Down: ++y_; break;
            case Left: --x_; break;
            case Right: ++x_; break;
        }
    }

    void Visit() {
        if (x_ < 0 || y_ < 0 || x_ >= width_ || y_ >= height_) return;
        const int32_t x = static_cast<int32_t>(x_), y = static_cast<int32_t>(y_);
        const uint8_t* p = src_ + srcStride_ * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
        // Oldest entry first, newest last.
        Vec4 sum = {0, 0, 0, 0};
        for (int i = 0; i < 16; ++i) sum = sum + weight_[i] * queue_[(head_ + i) & 15];
        const int r = clamp_[p[2] + static_cast<int>(sum[0]) + 256];
        const int g = clamp_[p[1] + static_cast<int>(sum[1]) + 256];
        const int b = clamp_[p[0] + static_cast<int>(sum[2]) + 256];
        int32_t& cached = cache_[NearestColour::CellKey(r, g, b)];
        if (cached < 0) cached = nearest_.Find(r, g, b);
        const int index = cached;
        PutIndex(target_, x, y, static_cast<uint8_t>(index));
        queue_[head_] = Vec4{static_cast<double>(r - paletteRed_[index]),
                             static_cast<double>(g - paletteGreen_[index]),
                             static_cast<double>(b - paletteBlue_[index]), 0};
        head_ = (head_ + 1) & 15;
    }

    const uint8_t* src_;
    size_t srcStride_;
    int64_t width_, height_;
    IndexTarget target_;
    NearestColour& nearest_;
    int32_t* cache_;
    int64_t x_ = 0, y_ = 0;
    double weight_[16];
    uint8_t clamp_[768];
    int paletteRed_[256] = {}, paletteGreen_[256] = {}, paletteBlue_[256] = {};
    Vec4 queue_[16];
    int head_ = 0;  // the oldest entry
};

}  // namespace

bool DitherHilbert(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                   const IndexTarget& target, const RgbQuad* palette, uint32_t entries,
                   NearestColour& nearest) {
    std::vector<int32_t> cache(size_t{1} << 18, -1);
    HilbertWalk walk(src, srcStride, width, height, target, palette, entries, nearest, cache.data());
    walk.Run();
    return true;
}

void MapNearest(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                const IndexTarget& target, NearestColour& nearest) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = src + srcStride * static_cast<size_t>(y);
        uint8_t* out = target.bits + target.stride * static_cast<size_t>(y);
        if (target.bitCount == 8) {
            for (int32_t x = 0; x < width; ++x, p += 3) out[x] = nearest.Find(p[2], p[1], p[0]);
        } else {
            for (int32_t x = 0; x < width; ++x, p += 3) {
                const uint8_t index = nearest.Find(p[2], p[1], p[0]);
                out[x >> 1] = static_cast<uint8_t>(out[x >> 1] | ((x & 1) ? index : index << 4));
            }
        }
    }
}

}  // namespace vlx
