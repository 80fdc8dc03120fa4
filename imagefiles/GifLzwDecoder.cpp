#include "imagefiles/GifLzwDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "imagefiles/ByteRuns.h"
#include "platform/MemoryBlock.h"

namespace vlx {

namespace {

constexpr uint32_t kMaxCodes = 4096;
// Zero bytes after the gathered data, so that a code is one word load.
constexpr size_t kTailPadding = 8;

// The data bytes of consecutive sub-blocks up to their terminator, in one
// block followed by kTailPadding zeros; `pos` moves past the terminator.
// Empty when it cannot be allocated.
MemoryBlock GatherSubBlocks(std::span<const uint8_t> data, size_t& pos, size_t& bytes) {
    size_t end = pos;
    bytes = 0;
    while (end < data.size()) {
        const size_t length = data[end++];
        if (length == 0) break;
        const size_t n = std::min(length, data.size() - end);
        bytes += n;
        end += n;
    }
    MemoryBlock block = MemoryBlock::Allocate(bytes + kTailPadding);
    if (block) {
        uint8_t* out = block.data();
        for (size_t p = pos; p < end;) {
            const size_t length = data[p++];
            if (length == 0) break;
            const size_t n = std::min(length, end - p);
            std::memcpy(out, data.data() + p, n);
            out += n;
            p += n;
        }
    }
    pos = end;
    return block;
}

uint64_t LoadLe64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// A string of the table, by where its first occurrence was written.
struct Place {
    uint32_t row;
    uint16_t x;
    uint16_t length;
};

// The decoder's output: rows of `width` pixels and a cursor over them.
class RowWriter {
public:
    RowWriter(std::span<uint8_t* const> rows, uint32_t width)
        : rows_(rows), width_(width), dst_(rows.empty() ? nullptr : rows[0]) {}

    uint32_t Row() const { return row_; }
    uint32_t X() const { return x_; }

    void PutPixel(uint8_t value) {
        dst_[x_] = value;
        Advance(1);
    }

    // Writes `length` pixels copied from the string written at `from`; when
    // `repeatFirst` its last pixel is the string's first again (a code that
    // names the string being defined). `length` never reaches past the last
    // row.
    void PutString(const Place& from, uint32_t length, bool repeatFirst) {
        const uint32_t sx = from.x;
        if (length == from.length && sx + length <= width_ && x_ + length <= width_) {
            const uint8_t* src = rows_[from.row] + sx;
            uint8_t* dst = dst_ + x_;
            if (length <= 16 && sx + 16 <= width_ && x_ + 16 <= width_) {
                // Sixteen bytes moved at once; what lands past the string is
                // rewritten by the pixels that follow.
                uint8_t chunk[16];
                std::memcpy(chunk, src, 16);
                std::memcpy(dst, chunk, 16);
            } else {
                CopyBytes(dst, src, length - repeatFirst);
            }
            if (repeatFirst) dst[length - 1] = dst[0];
            Advance(length);
            return;
        }
        // Across row ends, or cut short: pixel by pixel, forwards, which
        // also reads the repeated first pixel once it is written.
        uint32_t row = from.row, x = sx;
        for (uint32_t i = 0; i < length; ++i) {
            const uint8_t value = (repeatFirst && i + 1 == from.length) ? rows_[from.row][sx] : rows_[row][x];
            PutPixel(value);
            if (++x == width_) {
                x = 0;
                ++row;
            }
        }
    }

private:
    void Advance(uint32_t n) {
        x_ += n;
        if (x_ == width_) {
            x_ = 0;
            if (++row_ < rows_.size()) dst_ = rows_[row_];
        }
    }

    std::span<uint8_t* const> rows_;
    uint32_t width_;
    uint8_t* dst_;
    uint32_t row_ = 0;
    uint32_t x_ = 0;
};

}  // namespace

size_t LzwDecode(std::span<const uint8_t> data, size_t& pos, int minCodeSize, std::span<uint8_t* const> rows,
                 int32_t width) {
    if (minCodeSize < 1 || minCodeSize > 11 || width < 1 || width > 65535) return 0;
    size_t bytes = 0;
    const MemoryBlock codes = GatherSubBlocks(data, pos, bytes);
    if (!codes) return 0;
    const uint8_t* in = codes.data();
    const uint64_t bitEnd = uint64_t{bytes} * 8;
    uint64_t bitPos = 0;

    const uint32_t clear = 1u << minCodeSize;
    const uint32_t end = clear + 1;
    std::array<Place, kMaxCodes> table;
    uint32_t codeWidth = minCodeSize + 1;
    uint32_t next = clear + 2;
    bool started = false;  // a code has been read since the last clear
    Place previous{};      // where the last code's string was written

    RowWriter out(rows, static_cast<uint32_t>(width));
    const size_t total = static_cast<size_t>(width) * rows.size();
    size_t produced = 0;
    while (produced < total) {
        if (bitPos + codeWidth > bitEnd) break;
        const uint32_t code =
            static_cast<uint32_t>(LoadLe64(in + (bitPos >> 3)) >> (bitPos & 7)) & ((1u << codeWidth) - 1);
        bitPos += codeWidth;
        if (code == clear) {
            codeWidth = minCodeSize + 1;
            next = clear + 2;
            started = false;
            continue;
        }
        if (code == end) break;
        const Place here{out.Row(), static_cast<uint16_t>(out.X()), 1};
        if (code < clear) {
            if (started && next < kMaxCodes) {
                table[next] = Place{previous.row, previous.x, static_cast<uint16_t>(previous.length + 1)};
                if (++next == (1u << codeWidth) && codeWidth < 12) ++codeWidth;
            }
            out.PutPixel(static_cast<uint8_t>(code));
            ++produced;
            previous = here;
            started = true;
            continue;
        }
        if (!started || code > next || (code == next && next >= kMaxCodes)) break;
        const bool repeatFirst = code == next;
        if (next < kMaxCodes) {
            table[next] = Place{previous.row, previous.x, static_cast<uint16_t>(previous.length + 1)};
            if (++next == (1u << codeWidth) && codeWidth < 12) ++codeWidth;
        }
        const Place& from = table[code];
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(from.length, total - produced));
        out.PutString(from, length, repeatFirst);
        produced += length;
        previous = Place{here.row, here.x, from.length};
    }
    return produced;
}

}  // namespace vlx
