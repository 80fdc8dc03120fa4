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
// Strings up to this long are copied as whole chunks when the rows have room.
constexpr uint32_t kChunkedCopy = 64;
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

// Where the next pixel goes: row and column of the output.
struct Cursor {
    uint32_t row;
    uint32_t x;
};

// Writes `length` pixels copied from the string written at `from` across
// row ends, a stretch at a time; when `repeatFirst` the string's last pixel
// is its first again (a code that names the string being defined). The
// copied pixels all lie before `at`, and `length` never reaches past the
// last row.
Cursor CopyAcrossRows(uint8_t* const* rows, uint32_t width, const Place& from, uint32_t length, bool repeatFirst,
                      Cursor at) {
    const bool repeat = repeatFirst && length == from.length;
    Cursor src{from.row, from.x};
    for (uint32_t left = length - repeat; left > 0;) {
        const uint32_t n = std::min({left, width - src.x, width - at.x});
        CopyBytes(rows[at.row] + at.x, rows[src.row] + src.x, n);
        left -= n;
        if ((src.x += n) == width) src = Cursor{src.row + 1, 0};
        if ((at.x += n) == width) at = Cursor{at.row + 1, 0};
    }
    if (repeat) {
        rows[at.row][at.x] = rows[from.row][from.x];
        if (++at.x == width) at = Cursor{at.row + 1, 0};
    }
    return at;
}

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

    // The cursor lives in locals: stores through byte pointers would make
    // the compiler reload it from memory after every pixel otherwise.
    uint8_t* const* const rowStarts = rows.data();
    const uint32_t rowCount = static_cast<uint32_t>(rows.size());
    const uint32_t w = static_cast<uint32_t>(width);
    uint32_t row = 0, x = 0;
    uint8_t* dst = rowCount > 0 ? rowStarts[0] : nullptr;
    const size_t total = size_t{w} * rowCount;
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
        const Place here{row, static_cast<uint16_t>(x), 1};
        uint32_t length = 1;
        if (code < clear) {
            if (started && next < kMaxCodes) {
                table[next] = Place{previous.row, previous.x, static_cast<uint16_t>(previous.length + 1)};
                if (++next == (1u << codeWidth) && codeWidth < 12) ++codeWidth;
            }
            dst[x] = static_cast<uint8_t>(code);
            previous = here;
        } else {
            if (!started || code > next || (code == next && next >= kMaxCodes)) break;
            const bool repeatFirst = code == next;
            if (next < kMaxCodes) {
                table[next] = Place{previous.row, previous.x, static_cast<uint16_t>(previous.length + 1)};
                if (++next == (1u << codeWidth) && codeWidth < 12) ++codeWidth;
            }
            const Place from = table[code];
            length = static_cast<uint32_t>(std::min<size_t>(from.length, total - produced));
            previous = Place{here.row, here.x, from.length};
            if (length == from.length && from.x + length <= w && x + length <= w) {
                const uint8_t* src = rowStarts[from.row] + from.x;
                uint8_t* out = dst + x;
                if (length <= kChunkedCopy && from.x + kChunkedCopy <= w && x + kChunkedCopy <= w) {
                    // Moved as whole 16-byte chunks: what lands past the
                    // string is rewritten by the pixels that follow, and the
                    // string's own pixels, all before the cursor, are not
                    // touched by the stores.
                    for (uint32_t i = 0; i < kChunkedCopy; i += 16) {
                        uint8_t chunk[16];
                        std::memcpy(chunk, src + i, 16);
                        std::memcpy(out + i, chunk, 16);
                    }
                } else {
                    CopyBytes(out, src, length - repeatFirst);
                }
                if (repeatFirst) out[length - 1] = out[0];
            } else {
                const Cursor at = CopyAcrossRows(rowStarts, w, from, length, repeatFirst, Cursor{row, x});
                produced += length;
                row = at.row;
                x = at.x;
                if (row < rowCount) dst = rowStarts[row];
                started = true;
                continue;
            }
        }
        produced += length;
        started = true;
        x += length;
        if (x == w) {
            x = 0;
            if (++row < rowCount) dst = rowStarts[row];
        }
    }
    return produced;
}

}  // namespace vlx
