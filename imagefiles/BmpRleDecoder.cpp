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

// 4-bit pixels: a row cursor (x_, y_) over rows of nibbles.
class Rle4Decoder {
public:
    explicit Rle4Decoder(PictureBuild& picture)
        : pic_(picture),
          width_(picture.layout.width),
          height_(picture.layout.height),
          capacity_(static_cast<int32_t>(std::min<size_t>(picture.layout.stride * 2, INT32_MAX))),
          row_(picture.RowFromBottom(0)) {}

    bool Decode(std::span<const uint8_t> d, size_t p) {
        const uint8_t* data = d.data();
        const size_t size = d.size();
        for (;;) {
            if (p + 2 > size) return false;
            const uint8_t n = data[p], v = data[p + 1];
            p += 2;
            if (n > 0) {
                if (int64_t{x_} + n <= width_) {
                    // A run inside the row.
                    FillNibbles(row_, x_, x_ + n, (x_ & 1) ? SwapNibbles(v) : v);
                    x_ += n;
                } else {
                    Run(v, n);
                }
            } else if (v == 0) {
                NextRow(1);
            } else if (v == 1) {
                return true;
            } else if (v == 2) {
                if (p + 2 > size) return false;
                const uint8_t dx = data[p], dy = data[p + 1];
                p += 2;
                const int64_t moved = int64_t{x_} + dx;
                NextRow(dy + static_cast<int32_t>(moved / width_));
                x_ = static_cast<int32_t>(moved % width_);
            } else {
                const size_t bytes = (v + 1u) / 2;
                if (p + bytes > size) return false;
                Absolute(data + p, v);
                p += (bytes + 1) & ~size_t{1};
            }
            if (y_ >= height_) return true;
        }
    }

private:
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
            FillNibbles(row_, a, b, ((a + k) & 1) ? SwapNibbles(v) : v);
        });
    }

    void Absolute(const uint8_t* src, int32_t count) {
        if (int64_t{x_} + count <= width_) {
            CopyNibbles(row_, x_, src, 0, count);
            x_ += count;
            return;
        }
        Walk(count, [&](int32_t a, int32_t b, int32_t k) { CopyNibbles(row_, a, src, k, b - a); });
    }

    PictureBuild& pic_;
    const int32_t width_;
    const int32_t height_;
    const int32_t capacity_;  // pixels a row holds with its padding
    uint8_t* row_;
    int32_t x_ = 0;
    int32_t y_ = 0;
};

// 8-bit pixels: one cursor over the rows as a single line of bytes, so that
// runs and wraps need no row arithmetic (the padding picks up the pixels
// that fall in it and is cleared at the end). Runs and short absolute runs
// go through DecodeRle8Packets, the rest packet by packet here. Skipped
// pixels are cleared here: all of them on rows the allocator left as they
// were, only the stray bytes of whole-chunk stores on cleared rows.
class Rle8Decoder {
public:
    Rle8Decoder(PictureBuild& picture, bool cleared, Rle8Kernel kernel)
        : bits_(picture.block.data() + picture.layout.bitsOffset),
          width_(static_cast<size_t>(picture.layout.width)),
          stride_(picture.layout.stride),
          end_(picture.layout.stride * static_cast<size_t>(picture.layout.height)),
          cleared_(cleared),
          kernel_(kernel) {}

    bool Decode(std::span<const uint8_t> d, size_t p) {
        if (!Packets(d, p)) return false;
        if (c_ < end_) Clear(end_);
        // Padding behind the cursor may hold pixels that fell in it; past
        // the cursor all is clear by now.
        if (stride_ > width_)
            for (size_t row = 0; row < std::min(c_, end_); row += stride_)
                std::memset(bits_ + row + width_, 0, stride_ - width_);
        return true;
    }

private:
    // True at the end of the bitmap or of the picture, false when the data
    // ends first.
    bool Packets(std::span<const uint8_t> d, size_t p) {
        const uint8_t* const data = d.data();
        const size_t size = d.size();
        for (;;) {
            Fast(data, size, p);
            if (p + 2 > size) return false;
            const uint8_t n = data[p], v = data[p + 1];
            p += 2;
            if (n > 0) {
                Put(v, nullptr, n);
                if (c_ > end_) return true;
            } else if (v == 0) {
                Settle();
                if (end_ - row_ <= stride_) return true;
                row_ += stride_;
                MoveTo(row_);
            } else if (v == 1) {
                return true;
            } else if (v == 2) {
                if (p + 2 > size) return false;
                const uint8_t dx = data[p], dy = data[p + 1];
                p += 2;
                Settle();
                const size_t moved = c_ - row_ + dx;
                const size_t rows = dy + moved / width_;
                if (rows >= (end_ - row_) / stride_) return true;
                row_ += rows * stride_;
                MoveTo(row_ + moved % width_);
            } else {
                if (p + v > size) return false;
                Put(0, data + p, v);
                p += (v + 1u) & ~1u;
                if (c_ > end_) return true;
            }
        }
    }

    void Fast(const uint8_t* data, size_t size, size_t& p) {
        if (size < kRle8PacketRead || p > size - kRle8PacketRead) return;
        if (end_ < kRle8PacketReach || c_ > end_ - kRle8PacketReach) return;
        Rle8Stream stream{data + p, data + size - kRle8PacketRead, bits_ + c_, bits_ + end_ - kRle8PacketReach};
        DecodeRle8Packets(stream, kernel_);
        p = static_cast<size_t>(stream.src - data);
        c_ = static_cast<size_t>(stream.dst - bits_);
    }

    // Pixels [c_, c_ + count) from `src`, or `value` when it is null, as far
    // as the picture reaches.
    void Put(uint8_t value, const uint8_t* src, size_t count) {
        const size_t n = c_ < end_ ? std::min(count, end_ - c_) : 0;
        if (src) CopyBytes(bits_ + c_, src, n);
        else FillBytes(bits_ + c_, value, n);
        c_ += count;
    }

    // The cursor's row is the one of the last pixel put: a run that ends on
    // the row's end leaves the cursor on that row, the next pixel wraps.
    void Settle() {
        if (c_ > row_ + stride_) row_ += (c_ - row_ - 1) / stride_ * stride_;
    }

    // Skipped pixels are 0 (and so are the stray bytes of whole-chunk
    // stores that fall among them).
    void MoveTo(size_t target) {
        Clear(target);
        c_ = target;
    }

    // Clears [c_, upTo) where it may hold anything: stray bytes lie within
    // kRle8PacketReach of the cursor.
    void Clear(size_t upTo) {
        const size_t stop = cleared_ ? std::min(upTo, c_ + kRle8PacketReach) : upTo;
        std::memset(bits_ + c_, 0, stop - c_);
    }

    uint8_t* const bits_;
    const size_t width_;
    const size_t stride_;
    const size_t end_;
    const bool cleared_;  // rows zero-filled before decoding
    const Rle8Kernel kernel_;
    size_t c_ = 0;    // the cursor, in bytes from the bottom row's start
    size_t row_ = 0;  // start of the cursor's row
};

}  // namespace

bool DecodeBmpRle(std::span<const uint8_t> data, size_t pos, bool fourBits, PictureBuild& picture, bool cleared,
                  Rle8Kernel kernel) {
    if (fourBits) return Rle4Decoder(picture).Decode(data, pos);
    return Rle8Decoder(picture, cleared, kernel).Decode(data, pos);
}

}  // namespace vlx
