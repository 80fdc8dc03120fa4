#include "image/HilbertDither.h"

#include <cmath>
#include <vector>

// Built with -ffp-contract=off: the weighted sums must round the same way on
// every build, so no multiply-add is fused.

namespace vlx {
namespace {

enum Direction { Up, Down, Left, Right };

// A curve of order m heading d is four curves of order m - 1 heading
// kSub[d][0..3], joined by the moves kMoves[d][0..2]; order 1 is the three
// moves alone.
constexpr Direction kSub[4][4] = {
    {Left, Up, Up, Right}, {Right, Down, Down, Left}, {Up, Left, Left, Down}, {Down, Right, Right, Up}};
constexpr Direction kMoves[4][3] = {{Down, Right, Up}, {Up, Left, Down}, {Right, Down, Left}, {Left, Up, Right}};

void Step(Direction d, int64_t& x, int64_t& y) {
    switch (d) {
        case Up: --y; break;
        case Down: ++y; break;
        case Left: --x; break;
        case Right: ++x; break;
    }
}

// The positions a curve of order m visits from (x, y), in order; the
// position it ends on is left for the next move.
void TraceCurve(int m, Direction d, int64_t& x, int64_t& y, std::vector<std::pair<int64_t, int64_t>>& out) {
    for (int k = 0; k < 4; ++k) {
        if (m > 1) TraceCurve(m - 1, kSub[d][k], x, y, out);
        if (k == 3) break;
        out.emplace_back(x, y);
        Step(kMoves[d][k], x, y);
    }
}

// One pixel to visit: the byte offset of its source pixel and where its
// index goes (8 bits: byte offset; 4 bits: byte offset * 2, plus 1 for the
// low nibble).
struct PixelRef {
    size_t src, dst;
};

// Error diffusion along the curve. Squares of 16 x 16 lying wholly inside
// the picture are visited from precomputed tables; the rest of the curve is
// walked move by move and its positions inside the picture collected in
// batches. Every pixel depends on the one before through its error alone,
// so the loop that diffuses keeps that chain short.
class HilbertWalk {
public:
    HilbertWalk(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                const IndexTarget& target, const RgbQuad* palette, uint32_t entries,
                NearestColour& nearest, std::vector<uint16_t>& cache)
        : src_(src), srcStride_(srcStride), width_(width), height_(height), target_(target),
          nearest_(nearest) {
        // Fixed evaluation order: the weights from the oldest entry (1/256
        // before scaling) to the newest (1), each divided by their sum.
        const double r = std::pow(256.0, 1.0 / 15.0);
        double sum = 0;
        for (int i = 0; i < 16; ++i) {
            weight_[i] = std::pow(r, i - 15.0);
            sum += weight_[i];
        }
        for (int i = 0; i < 16; ++i) weight_[i] /= sum;
        ratio_ = weight_[14] / weight_[15];
        const double leaving = weight_[0] * ratio_;  // the oldest entry's weight one step on
        for (int e = -255; e <= 255; ++e) {
            // The newest entry's products, the same doubles as weight * error.
            newestProduct_[e + 255] = weight_[15] * static_cast<double>(e);
            leavingProduct_[e + 255] = leaving * static_cast<double>(e);
            int same[16];
            for (int& v : same) v = e;
            uniformCorrection_[e + 255] = ExactSum(same);
        }
        for (int v = 0; v < 256; ++v)
            valueFixed_[v] = std::llround(weight_[15] * static_cast<double>(v) * static_cast<double>(kOne));
        for (uint32_t i = 0; i < entries && i < 256; ++i) {
            paletteRed_[i] = palette[i].red;
            paletteGreen_[i] = palette[i].green;
            paletteBlue_[i] = palette[i].blue;
            paletteFixed_[0][i] = valueFixed_[palette[i].red];
            paletteFixed_[1][i] = valueFixed_[palette[i].green];
            paletteFixed_[2][i] = valueFixed_[palette[i].blue];
        }
        BuildTiles();
        cache.assign(size_t{1} << 18, kEmpty);
        cache_ = cache.data();
        batch_.reserve(kBatch);
    }

    void Run() {
        int order = 0;
        for (uint32_t m = static_cast<uint32_t>(width_ > height_ ? width_ : height_); m != 0; m >>= 1) ++order;
        Curve(order, Up);
        Visit(x_, y_);  // the final position, without moving
        Flush();
    }

private:
    static constexpr size_t kBatch = 1024;
    static constexpr int kTileOrder = 4;
    static constexpr int64_t kTileSide = int64_t{1} << kTileOrder;
    static constexpr int kTileVisits = kTileSide * kTileSide - 1;

    size_t SourceOffset(int64_t x, int64_t y) const {
        return srcStride_ * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
    }
    size_t TargetOffset(int64_t x, int64_t y) const {
        const size_t row = target_.stride * static_cast<size_t>(y);
        if (target_.bitCount == 8) return row + static_cast<size_t>(x);
        return 2 * (row + static_cast<size_t>(x >> 1)) + static_cast<size_t>(x & 1);
    }

    // Each direction's tile as offsets from the top-left corner of its
    // square, and where the curve stands once it is done.
    void BuildTiles() {
        for (int d = 0; d < 4; ++d) {
            std::vector<std::pair<int64_t, int64_t>> path;
            int64_t x = 0, y = 0;
            TraceCurve(kTileOrder, static_cast<Direction>(d), x, y, path);
            tileEnd_[d][0] = x;
            tileEnd_[d][1] = y;
            // Up and Left start at the top-left corner, Down and Right at the bottom-right.
            const int64_t corner = (d == Down || d == Right) ? kTileSide - 1 : 0;
            for (int i = 0; i < kTileVisits; ++i)
                tile_[d][i] = PixelRef{SourceOffset(path[i].first + corner, path[i].second + corner),
                                    TargetOffset(path[i].first + corner, path[i].second + corner)};
        }
    }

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
        if (m == kTileOrder && x0 >= 0 && y0 >= 0 && x0 + side <= width_ && y0 + side <= height_) {
            Flush();
            Diffuse(tile_[d], kTileVisits, SourceOffset(x0, y0), TargetOffset(x0, y0));
            x_ += tileEnd_[d][0];
            y_ += tileEnd_[d][1];
            return;
        }
        for (int k = 0; k < 4; ++k) {
            if (m > 1) Curve(m - 1, kSub[d][k]);
            if (k == 3) break;
            Visit(x_, y_);
            Step(kMoves[d][k], x_, y_);
        }
    }

    void Visit(int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        batch_.push_back(PixelRef{SourceOffset(x, y), TargetOffset(x, y)});
        if (batch_.size() == kBatch) Flush();
    }

    void Flush() {
        Diffuse(batch_.data(), batch_.size(), 0, 0);
        batch_.clear();
    }

    void Diffuse(const PixelRef* visits, size_t count, size_t srcBase, size_t dstBase) {
        if (target_.bitCount == 8) Diffuse<8>(visits, count, srcBase, dstBase);
        else Diffuse<4>(visits, count, srcBase, dstBase);
    }

    static int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

    // trunc(sum of weight[i] * queue[i]), the products added one by one from
    // the oldest entry.
    int ExactSum(const int* queue) const {
        double s = weight_[0] * static_cast<double>(queue[0]);
        for (int i = 1; i < 16; ++i) s += weight_[i] * static_cast<double>(queue[i]);
        return static_cast<int>(s);
    }

    // Adding the 16 products for every pixel would be most of the work, so
    // a running sum is kept instead: each step scales it by the ratio of
    // consecutive weights, takes out the entry that leaves and adds the
    // newest. It follows the exact sum within about 1e-11 (its drift is
    // multiplied by 0.69 at every step). The pixel reads it in fixed point
    // with 32 fractional bits, within 2^-30 of the exact sum, and so
    // truncates the same way unless it lies within 2^-25 of a nonzero
    // integer; those pixels are settled apart. Fixed point keeps short the
    // chain from one pixel's palette index to the next pixel's correction,
    // which is what the diffusion waits for.
    static constexpr int kPoint = 32;
    static constexpr int64_t kOne = int64_t{1} << kPoint;
    static constexpr int64_t kWindow = int64_t{1} << (kPoint - 25);

    static int64_t ToFixed(double v) { return static_cast<int64_t>(v * static_cast<double>(kOne)); }
    static int Truncate(int64_t f) { return static_cast<int>((f + ((f >> 63) & (kOne - 1))) >> kPoint); }
    static int64_t Nearest(int64_t f) { return (f + kOne / 2) >> kPoint; }
    static bool NearStep(int64_t f) {
        return static_cast<uint64_t>((f + kWindow) & (kOne - 1)) < static_cast<uint64_t>(2 * kWindow) &&
               Nearest(f) != 0;
    }

    // The correction of a channel whose sum lies near a nonzero integer k.
    // It truncates to one of the two values around k; when both give the
    // same clamped colour either will do (a channel clipped at 0 or 255
    // keeps coming here with a queue of one repeated error). Otherwise the
    // exact sum decides.
    int Settle(int64_t f, int pixel, const int* queue) const {
        if (!NearStep(f)) return Truncate(f);
        const int k = static_cast<int>(Nearest(f));
        const int low = k > 0 ? k - 1 : k, high = k < 0 ? k + 1 : k;
        if (Clamp(pixel + low) == Clamp(pixel + high)) return low;
        bool uniform = true;
        for (int i = 1; i < 16; ++i) uniform &= queue[i] == queue[0];
        return uniform ? uniformCorrection_[queue[0] + 255] : ExactSum(queue);
    }

    template <int Bits>
    void Diffuse(const PixelRef* visits, size_t count, size_t srcBase, size_t dstBase) {
        // The queues hold every error twice, so that the 16 entries from the
        // oldest (at head) are always contiguous.
        int* const qr = queue_[0];
        int* const qg = queue_[1];
        int* const qb = queue_[2];
        uint8_t* const dst = target_.bits;
        int head = head_;
        double sr = running_[0], sg = running_[1], sb = running_[2];
        int64_t fr = fixed_[0], fg = fixed_[1], fb = fixed_[2];
        for (size_t n = 0; n < count; ++n) {
            const uint8_t* p = src_ + srcBase + visits[n].src;
            // Truncation toward zero; exact unless the sum lies on an
            // integer, which NearStep catches.
            int tr = static_cast<int>((fr >> kPoint) - (fr >> 63));
            int tg = static_cast<int>((fg >> kPoint) - (fg >> 63));
            int tb = static_cast<int>((fb >> kPoint) - (fb >> 63));
            if (__builtin_expect(int{NearStep(fr)} | int{NearStep(fg)} | int{NearStep(fb)}, 0)) {
                tr = Settle(fr, p[2], qr + head);
                tg = Settle(fg, p[1], qg + head);
                tb = Settle(fb, p[0], qb + head);
            }
            const int r = Clamp(p[2] + tr);
            const int g = Clamp(p[1] + tg);
            const int b = Clamp(p[0] + tb);
            uint16_t& cached = cache_[NearestColour::CellKey(r, g, b)];
            if (__builtin_expect(cached == kEmpty, 0)) cached = nearest_.Search(r, g, b);
            const uint32_t index = cached;
            const size_t to = dstBase + visits[n].dst;
            if constexpr (Bits == 8) dst[to] = static_cast<uint8_t>(index);
            else dst[to >> 1] = static_cast<uint8_t>(dst[to >> 1] | (index << ((~to & 1) << 2)));

            const int er = r - paletteRed_[index], eg = g - paletteGreen_[index], eb = b - paletteBlue_[index];
            const int oldR = qr[head], oldG = qg[head], oldB = qb[head];
            qr[head] = qr[head + 16] = er;
            qg[head] = qg[head + 16] = eg;
            qb[head] = qb[head + 16] = eb;
            head = (head + 1) & 15;
            const double ar = sr * ratio_ - leavingProduct_[oldR + 255];
            const double ag = sg * ratio_ - leavingProduct_[oldG + 255];
            const double ab = sb * ratio_ - leavingProduct_[oldB + 255];
            // The newest product as the corrected value's less the palette
            // colour's: the palette's half waits only for the index.
            fr = (ToFixed(ar) + valueFixed_[r]) - paletteFixed_[0][index];
            fg = (ToFixed(ag) + valueFixed_[g]) - paletteFixed_[1][index];
            fb = (ToFixed(ab) + valueFixed_[b]) - paletteFixed_[2][index];
            sr = ar + newestProduct_[er + 255];
            sg = ag + newestProduct_[eg + 255];
            sb = ab + newestProduct_[eb + 255];
        }
        head_ = head;
        running_[0] = sr, running_[1] = sg, running_[2] = sb;
        fixed_[0] = fr, fixed_[1] = fg, fixed_[2] = fb;
    }

    const uint8_t* src_;
    size_t srcStride_;
    int64_t width_, height_;
    IndexTarget target_;
    NearestColour& nearest_;
    // Per cell of 6 bits a channel, the index found for the first colour
    // met in it; 16 bits a cell keep the table at half a megabyte.
    uint16_t* cache_ = nullptr;
    static constexpr uint16_t kEmpty = 0xFFFF;
    int64_t x_ = 0, y_ = 0;
    std::vector<PixelRef> batch_;
    PixelRef tile_[4][kTileVisits];
    int64_t tileEnd_[4][2];
    double weight_[16];
    double newestProduct_[511];
    double leavingProduct_[511];
    int64_t valueFixed_[256];          // weight[15] * v in fixed point, rounded
    int64_t paletteFixed_[3][256] = {};  // the same for each palette colour's channels
    int uniformCorrection_[511];
    int paletteRed_[256] = {}, paletteGreen_[256] = {}, paletteBlue_[256] = {};
    int queue_[3][32] = {};  // errors per channel, oldest at head_
    int head_ = 0;
    double running_[3] = {0, 0, 0};
    int64_t fixed_[3] = {0, 0, 0};  // the running sums in fixed point
    double ratio_ = 0;    // weight[14] / weight[15]
};

}  // namespace

bool DitherHilbert(const uint8_t* src, size_t srcStride, int32_t width, int32_t height,
                   const IndexTarget& target, const RgbQuad* palette, uint32_t entries,
                   NearestColour& nearest) {
    std::vector<uint16_t> cache;
    HilbertWalk walk(src, srcStride, width, height, target, palette, entries, nearest, cache);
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
