#include "imagefiles/BmpRleDecoder.h"

#include <algorithm>
#include <cstring>

#include "imagefiles/ByteRuns.h"

namespace vlx {

namespace {

// One cursor over the rows as a single line of pixels, so that runs and
// wraps need no row arithmetic (the padding picks up the pixels that fall in
// it and is cleared at the end). Runs and short absolute runs go through
// the inner loops of BmpRlePackets, the rest packet by packet here. Skipped
// pixels are cleared here: all of them on rows the allocator left as they
// were, only the stray bytes of whole-chunk stores on cleared rows. Cursors
// count pixels: bytes for 8-bit data, nibbles (the first of a byte in its
// high half) for 4-bit data.
template <int kBits>
class RleDecoder {
public:
    RleDecoder(PictureBuild& picture, bool cleared, RleKernel kernel)
        : bits_(picture.block.data() + picture.layout.bitsOffset),
          width_(static_cast<size_t>(picture.layout.width)),
          stride_(picture.layout.stride),
          capacity_(picture.layout.stride * (8 / kBits)),
          end_(capacity_ * static_cast<size_t>(picture.layout.height)),
          cleared_(cleared),
          kernel_(kernel) {}

    bool Decode(std::span<const uint8_t> d, size_t p) {
        if (!Packets(d, p)) return false;
        if (c_ < end_) Clear(end_);
        // Padding behind the cursor may hold pixels that fell in it; past
        // the cursor all is clear by now.
        const size_t used = (width_ * kBits + 7) / 8;  // bytes holding pixels
        if (capacity_ == width_) return true;
        const size_t rows = (std::min(c_, end_) + capacity_ - 1) / capacity_;
        for (size_t row = 0; row < rows; ++row) {
            uint8_t* const r = bits_ + row * stride_;
            if (kBits == 4 && (width_ & 1)) r[used - 1] &= 0xF0;
            if (stride_ > used) std::memset(r + used, 0, stride_ - used);
        }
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
                if (end_ - row_ <= capacity_) return true;
                row_ += capacity_;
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
                if (rows >= (end_ - row_) / capacity_) return true;
                row_ += rows * capacity_;
                MoveTo(row_ + moved % width_);
            } else {
                const size_t bytes = (v * size_t{kBits} + 7) / 8;
                if (p + bytes > size) return false;
                Put(0, data + p, v);
                p += (bytes + 1) & ~size_t{1};
                if (c_ > end_) return true;
            }
        }
    }

    void Fast(const uint8_t* data, size_t size, size_t& p) {
        if (size < kRlePacketRead || p > size - kRlePacketRead) return;
        if constexpr (kBits == 8) {
            if (end_ < kRle8PacketReach || c_ > end_ - kRle8PacketReach) return;
            Rle8Stream stream{data + p, data + size - kRlePacketRead, bits_ + c_, bits_ + end_ - kRle8PacketReach};
            DecodeRle8Packets(stream, kernel_);
            p = static_cast<size_t>(stream.src - data);
            c_ = static_cast<size_t>(stream.dst - bits_);
        } else {
            constexpr size_t kReach = 2 * kRle4PacketReach;
            if (end_ < kReach || c_ > end_ - kReach) return;
            Rle4Stream stream{data + p, data + size - kRlePacketRead, bits_, c_, end_ - kReach,
                              row_, capacity_, end_ - capacity_};
            DecodeRle4Packets(stream, kernel_);
            p = static_cast<size_t>(stream.src - data);
            c_ = stream.q;
            row_ = stream.row;
        }
    }

    // Pixels [c_, c_ + count) from `src`, or from `value` when it is null
    // (alternating its two nibbles for 4-bit data), as far as the picture
    // reaches.
    void Put(uint8_t value, const uint8_t* src, size_t count) {
        const size_t n = c_ < end_ ? std::min(count, end_ - c_) : 0;
        if constexpr (kBits == 8) {
            if (src) CopyBytes(bits_ + c_, src, n);
            else FillBytes(bits_ + c_, value, n);
        } else {
            for (size_t k = 0; k < n; ++k) {
                const uint8_t pair = src ? src[k >> 1] : value;
                const uint8_t pixel = (k & 1) ? pair & 0x0F : pair >> 4;
                uint8_t& byte = bits_[(c_ + k) >> 1];
                byte = ((c_ + k) & 1) ? static_cast<uint8_t>((byte & 0xF0) | pixel)
                                      : static_cast<uint8_t>((byte & 0x0F) | (pixel << 4));
            }
        }
        c_ += count;
    }

    // The cursor's row is the one of the last pixel put: a run that ends on
    // the row's end leaves the cursor on that row, the next pixel wraps.
    void Settle() {
        if (c_ > row_ + capacity_) row_ += (c_ - row_ - 1) / capacity_ * capacity_;
    }

    // Skipped pixels are 0 (and so are the stray bytes of whole-chunk
    // stores that fall among them).
    void MoveTo(size_t target) {
        Clear(target);
        c_ = target;
    }

    // Clears pixels [c_, upTo) where they may hold anything (stray bytes lie
    // within a packet's reach of the cursor); whole bytes from the cursor's,
    // but the pixel before an odd cursor.
    void Clear(size_t upTo) {
        constexpr size_t kReach = kBits == 8 ? kRle8PacketReach : 2 * kRle4PacketReach;
        const size_t stop = cleared_ ? std::min(upTo, c_ + kReach) : upTo;
        if (stop <= c_) return;
        size_t from = c_;
        if constexpr (kBits == 4) {
            if (from & 1) bits_[from++ >> 1] &= 0xF0;
            from >>= 1;
        }
        const size_t to = (stop * kBits + 7) / 8;
        if (to > from) std::memset(bits_ + from, 0, to - from);
    }

    uint8_t* const bits_;
    const size_t width_;     // pixels
    const size_t stride_;    // bytes
    const size_t capacity_;  // pixels a row holds with its padding
    const size_t end_;       // pixels in all rows
    const bool cleared_;     // rows zero-filled before decoding
    const RleKernel kernel_;
    size_t c_ = 0;    // the cursor, in pixels from the bottom row's start
    size_t row_ = 0;  // start of the cursor's row
};

}  // namespace

bool DecodeBmpRle(std::span<const uint8_t> data, size_t pos, bool fourBits, PictureBuild& picture, bool cleared,
                  RleKernel kernel) {
    if (fourBits) return RleDecoder<4>(picture, cleared, kernel).Decode(data, pos);
    return RleDecoder<8>(picture, cleared, kernel).Decode(data, pos);
}

}  // namespace vlx
