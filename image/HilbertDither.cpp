#include "image/HilbertDither.h"

#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Built with -ffp-contract=off: the weighted sums must round the same way on
// every build, so no multiply-add is fused.

namespace vlx {
namespace {

enum Direction { Up, Down, Left, Right };

// Error diffusion along the curve. The curve is walked recursively and the
// positions inside the picture are collected in batches; each batch is then
// diffused in one tight loop, which keeps the newest error in registers:
// every pixel depends on the one before through that error alone.
class HilbertWalk {
public:
    HilbertWalk(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                const IndexTarget& target, const RgbQuad* palette, uint32_t entries,
                NearestColour& nearest, int16_t* cache)
        : src_(src), srcStride_(srcStride), width_(width), height_(height), target_(target),
          nearest_(nearest), cache_(cache) {
        // Fixed evaluation order: the weights from the oldest entry (1/256
        // before scaling) to the newest (1), each divided by their sum.
        const double r = std::pow(256.0, 1.0 / 15.0);
        double sum = 0;
        for (int i = 0; i < 16; ++i) {
            weight_[i] = std::pow(r, i - 15.0);
            sum += weight_[i];
        }
        for (int i = 0; i < 16; ++i) weight_[i] /= sum;
#if defined(__SSE2__)
        for (int i = 0; i < 16; ++i) pairWeight_[i] = _mm_set1_pd(weight_[i]);
#endif
        // The newest entry's products, the same doubles as weight * error.
        for (int e = -255; e <= 255; ++e) newestProduct_[e + 255] = weight_[15] * static_cast<double>(e);
        for (uint32_t i = 0; i < entries && i < 256; ++i) {
            paletteRed_[i] = palette[i].red;
            paletteGreen_[i] = palette[i].green;
            paletteBlue_[i] = palette[i].blue;
        }
        batch_.reserve(kBatch);
    }

    void Run() {
        int order = 0;
        for (uint32_t m = static_cast<uint32_t>(width_ > height_ ? width_ : height_); m != 0; m >>= 1) ++order;
        Curve(order, Up);
        Move(Up, false);  // the final position, without moving
        Flush();
    }

private:
    static constexpr size_t kBatch = 4096;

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

    // Visits the current position (when inside), then moves.
    void Move(Direction d, bool move = true) {
        if (x_ >= 0 && y_ >= 0 && x_ < width_ && y_ < height_) {
            batch_.push_back(Position{static_cast<int32_t>(x_), static_cast<int32_t>(y_)});
            if (batch_.size() == kBatch) Flush();
        }
        if (!move) return;
        switch (d) {
            case Up: --y_; break;
            case Down: ++y_; break;
            case Left: --x_; break;
            case Right: ++x_; break;
        }
    }

    void Flush() {
        if (target_.bitCount == 8) Diffuse<8>();
        else Diffuse<4>();
        batch_.clear();
    }

    static int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

    template <int Bits>
    void Diffuse() {
        int head = head_;  // the oldest of the 15 entries kept in the queue
        int newestRed = newestRed_, newestGreen = newestGreen_, newestBlue = newestBlue_;
        for (const Position& pos : batch_) {
            const uint8_t* p = src_ + srcStride_ * static_cast<size_t>(pos.y) + 3 * static_cast<size_t>(pos.x);
            // Oldest entry first, newest last. The 15 older entries are
            // kept twice over so that they are always contiguous; red and
            // green sit side by side and are summed in pairs.
            const double* qrg = redGreen_ + 2 * head;
            const double* qb = blue_ + head;
#if defined(__SSE2__)
            __m128d srg = _mm_mul_pd(pairWeight_[0], _mm_load_pd(qrg));
            double sb = weight_[0] * qb[0];
            for (int i = 1; i < 15; ++i) {
                srg = _mm_add_pd(srg, _mm_mul_pd(pairWeight_[i], _mm_load_pd(qrg + 2 * i)));
                sb += weight_[i] * qb[i];
            }
            srg = _mm_add_pd(srg, _mm_set_pd(newestProduct_[newestGreen + 255], newestProduct_[newestRed + 255]));
            sb += newestProduct_[newestBlue + 255];
            const double sr = _mm_cvtsd_f64(srg), sg = _mm_cvtsd_f64(_mm_unpackhi_pd(srg, srg));
#else
            double sr = weight_[0] * qrg[0], sg = weight_[0] * qrg[1], sb = weight_[0] * qb[0];
            for (int i = 1; i < 15; ++i) {
                sr += weight_[i] * qrg[2 * i];
                sg += weight_[i] * qrg[2 * i + 1];
                sb += weight_[i] * qb[i];
            }
            sr += newestProduct_[newestRed + 255];
            sg += newestProduct_[newestGreen + 255];
            sb += newestProduct_[newestBlue + 255];
#endif
            const int r = Clamp(p[2] + static_cast<int>(sr));
            const int g = Clamp(p[1] + static_cast<int>(sg));
            const int b = Clamp(p[0] + static_cast<int>(sb));
            int16_t& cached = cache_[NearestColour::CellKey(r, g, b)];
            if (cached < 0) cached = nearest_.Search(r, g, b);
            const int index = cached;
            uint8_t* row = target_.bits + target_.stride * static_cast<size_t>(pos.y);
            if constexpr (Bits == 8) row[pos.x] = static_cast<uint8_t>(index);
            else row[pos.x >> 1] = static_cast<uint8_t>(row[pos.x >> 1] | ((pos.x & 1) ? index : index << 4));

            // The previous newest entry joins the queue in the oldest one's slot.
            const int slot = (head + 15) & 15;
            redGreen_[2 * slot] = redGreen_[2 * slot + 32] = newestRed;
            redGreen_[2 * slot + 1] = redGreen_[2 * slot + 33] = newestGreen;
            blue_[slot] = blue_[slot + 16] = newestBlue;
            head = (head + 1) & 15;
            newestRed = r - paletteRed_[index];
            newestGreen = g - paletteGreen_[index];
            newestBlue = b - paletteBlue_[index];
        }
        head_ = head;
        newestRed_ = newestRed;
        newestGreen_ = newestGreen;
        newestBlue_ = newestBlue;
    }

    struct Position {
        int32_t x, y;
    };

    const uint8_t* src_;
    size_t srcStride_;
    int64_t width_, height_;
    IndexTarget target_;
    NearestColour& nearest_;
    int16_t* cache_;
    int64_t x_ = 0, y_ = 0;
    std::vector<Position> batch_;
    double weight_[16];
    double newestProduct_[511];
    int paletteRed_[256] = {}, paletteGreen_[256] = {}, paletteBlue_[256] = {};
    alignas(16) double redGreen_[64] = {};  // the 15 older errors, twice: red, green
    double blue_[32] = {};                  // and blue
#if defined(__SSE2__)
    __m128d pairWeight_[16];
#endif
    int head_ = 0;
    int newestRed_ = 0, newestGreen_ = 0, newestBlue_ = 0;
};

}  // namespace

bool DitherHilbert(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                   const IndexTarget& target, const RgbQuad* palette, uint32_t entries,
                   NearestColour& nearest) {
    std::vector<int16_t> cache(size_t{1} << 18, -1);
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
