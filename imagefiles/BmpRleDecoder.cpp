#include "imagefiles/BmpRleDecoder.h"

#include <algorithm>
#include <cstring>

#include "imagefiles/ByteRuns.h"

namespace vlx {

namespace {

// 4-bit rows hold two pixels a byte, the first in the high nibble. Every
// pixel is written once on a zero-filled row: nibbles that share a byte with
// pixels outside the range are or-ed in, whole bytes are stored.

// Pixels [a, b) from `pattern`: its high nibble for even positions, its low
// nibble for odd ones.
void FillNibbles(uint8_t* row, int32_t a, int32_t b, uint8_t pattern) {
    if (a & 1) row[a++ >> 1] |= pattern & 0x0F;
    const int32_t bytes = (b - a) / 2;
    FillBytes(row + (a >> 1), pattern, static_cast<size_t>(bytes));
    a += 2 * bytes;
    if (a < b) row[a >> 1] |= pattern & 0xF0;
}

// Pixels [a, a + count) from the nibbles of `src` starting at nibble k.
void CopyNibbles(uint8_t* row, int32_t a, const uint8_t* src, int32_t k, int32_t count) {
    const int32_t b = a + count;
    if (((a ^ k) & 1) == 0) {
        if (a & 1) row[a++ >> 1] |= src[k++ >> 1] & 0x0F;
        const int32_t bytes = (b - a) / 2;
        CopyBytes(row + (a >> 1), src + (k >> 1), static_cast<size_t>(bytes));
        a += 2 * bytes;
        k += 2 * bytes;
        if (a < b) row[a >> 1] |= src[k >> 1] & 0xF0;
        return;
    }
    for (; a < b; ++a, ++k) {
        const uint8_t nibble = (k & 1) ? (src[k >> 1] & 0x0F) : (src[k >> 1] >> 4);
        row[a >> 1] |= (a & 1) ? nibble : static_cast<uint8_t>(nibble << 4);
    }
}

uint8_t SwapNibbles(uint8_t v) { return static_cast<uint8_t>(v << 4 | v >> 4); }

template <bool kFour>
class RleDecoder {
public:
    explicit RleDecoder(PictureBuild& picture)
        : pic_(picture),
          width_(picture.layout.width),
          height_(picture.layout.height),
          capacity_(static_cast<int32_t>(std::min<size_t>(picture.layout.stride * (kFour ? 2 : 1), INT32_MAX))),
          row_(picture.RowFromBottom(0)) {}

    bool Decode(std::span<const uint8_t> d, size_t p) {
        const uint8_t* data = d.data();
        const size_t size = d.size();
        // The fast paths keep the cursor in locals: stores through byte
        // pointers would make the compiler reload members after each one.
        int32_t x = x_;
        uint8_t* row = row_;
        const int32_t width = width_;
        // Only the escapes and the slow paths move to another row.
        for (;;) {
            if (p + 2 > size) return false;
            const uint8_t n = data[p], v = data[p + 1];
            p += 2;
            if constexpr (!kFour) {
                if (n > 0 && n <= kRunStore && x + kRunStore <= width) {
                    Overwrite(row + x, v);
                    x += n;
                    continue;
                }
                if (n == 0 && v >= 3 && v <= kCopyStore && x + kCopyStore <= width && p + kCopyStore <= size) {
                    Overwrite(row + x, data + p);
                    x += v;
                    p += (v + 1u) & ~1u;
                    continue;
                }
            }
            x_ = x;
            if (n > 0) {
                if (int64_t{x_} + n <= width_) {
                    // A run inside the row.
                    if constexpr (kFour) FillNibbles(row_, x_, x_ + n, (x_ & 1) ? SwapNibbles(v) : v);
                    else FillBytes(row_ + x_, v, n);
                    x_ += n;
                } else {
                    Run(v, n);
                }
            } else if (v == 0) {
                ClearAhead();
                NextRow(1);
            } else if (v == 1) {
                ClearAhead();
                return true;
            } else if (v == 2) {
                if (p + 2 > size) return false;
                ClearAhead();
                const uint8_t dx = data[p], dy = data[p + 1];
                p += 2;
                const int64_t moved = int64_t{x_} + dx;
                NextRow(dy + static_cast<int32_t>(moved / width_));
                x_ = static_cast<int32_t>(moved % width_);
            } else {
                const size_t bytes = kFour ? (v + 1u) / 2 : v;
                if (p + bytes > size) return false;
                Absolute(data + p, v);
                p += (bytes + 1) & ~size_t{1};
            }
            if (y_ >= height_) return true;
            x = x_;
            row = row_;
        }
    }

private:
    // 8-bit runs of up to kRunStore pixels are stored as kRunStore bytes,
    // absolute runs of up to kCopyStore pixels as kCopyStore bytes, when the
    // row has room: the bytes past the run are rewritten by the pixels that
    // follow, or cleared by ClearAhead() when an escape leaves them blank.
    // So the kRunStore - 1 bytes after the cursor may hold stray values, and
    // nothing beyond them.
    static constexpr int32_t kRunStore = 64;
    static constexpr int32_t kCopyStore = 16;
    static void Overwrite(uint8_t* dst, uint8_t value) { std::memset(dst, value, kRunStore); }
    static void Overwrite(uint8_t* dst, const uint8_t* src) {
        uint8_t chunk[kCopyStore];
        std::memcpy(chunk, src, kCopyStore);
        std::memcpy(dst, chunk, kCopyStore);
    }
    void ClearAhead() {
        if constexpr (!kFour)
            if (x_ < width_) FillBytes(row_ + x_, 0, static_cast<size_t>(std::min(kRunStore, width_ - x_)));
    }

    void NextRow(int32_t rows) {
        x_ = 0;
        y_ = static_cast<int32_t>(std::min<int64_t>(int64_t{y_} + rows, height_));
        if (y_ < height_) row_ = pic_.RowFromBottom(y_);
    }

    // Walks `count` pixels from the cursor, wrapping at the end of the
    // row's padding; `place(a, b, k)` gets each stretch [a, b) of the row
    // that lies within the width, k being the index of its first pixel.
    template <typename Place>
    void Walk(int32_t count, Place place) {
        for (int32_t k = 0; k < count;) {
            if (x_ >= capacity_) {
                NextRow(1);
                if (y_ >= height_) return;
            }
            const int32_t span = std::min(count - k, capacity_ - x_);
            if (x_ < width_) place(x_, std::min(x_ + span, width_), k);
            x_ += span;
            k += span;
        }
    }

    void Run(uint8_t v, int32_t count) {
        Walk(count, [&](int32_t a, int32_t b, int32_t k) {
            if constexpr (kFour) FillNibbles(row_, a, b, ((a + k) & 1) ? SwapNibbles(v) : v);
            else FillBytes(row_ + a, v, static_cast<size_t>(b - a));
        });
    }

    void Absolute(const uint8_t* src, int32_t count) {
        if (int64_t{x_} + count <= width_) {
            if constexpr (kFour) CopyNibbles(row_, x_, src, 0, count);
            else CopyBytes(row_ + x_, src, static_cast<size_t>(count));
            x_ += count;
            return;
        }
        Walk(count, [&](int32_t a, int32_t b, int32_t k) {
            if constexpr (kFour) CopyNibbles(row_, a, src, k, b - a);
            else CopyBytes(row_ + a, src + k, static_cast<size_t>(b - a));
        });
    }

    PictureBuild& pic_;
    const int32_t width_;
    const int32_t height_;
    const int32_t capacity_;  // pixels a row holds with its padding
    uint8_t* row_;
    int32_t x_ = 0;
    int32_t y_ = 0;
};

}  // namespace

bool DecodeBmpRle(std::span<const uint8_t> data, size_t pos, bool fourBits, PictureBuild& picture) {
    if (fourBits) return RleDecoder<true>(picture).Decode(data, pos);
    return RleDecoder<false>(picture).Decode(data, pos);
}

}  // namespace vlx
