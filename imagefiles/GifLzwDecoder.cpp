#include "imagefiles/GifLzwDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "imagefiles/ByteRuns.h"
#include "platform/MemoryBlock.h"

namespace vlx {

namespace {

constexpr uint32_t kMaxCodes = 4096;
// Zero bytes after the gathered data, so that a code is one word load.
constexpr size_t kTailPadding = 8;

// Strings are copied as whole chunks of this size: a copy reads and writes
// up to kChunk - 1 bytes past the string's end. The bytes it leaves there
// are rewritten by the strings that follow.
constexpr uint32_t kChunk = 64;

// A table entry is one word: the offset of the string's first occurrence
// from the lowest row (low half) and its length (high half). The length
// carries kExact when the string cannot be copied as chunks: it runs across
// a row end or too close to one for a chunk's reading to stay in the row.
// The sum is longer than any row, so one comparison sends those strings,
// and the strings that would be written too close to a row end, to the
// exact path.
constexpr uint32_t kExact = 1u << 16;
// With kExact: a literal whose byte has not been written yet.
constexpr uint32_t kUnwritten = 1u << 17;

constexpr uint64_t MakeEntry(uint64_t offset, uint32_t length) { return offset | uint64_t{length} << 32; }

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

// Sixteen bytes held in a vector register.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

void CopyChunk(uint8_t* dst, const uint8_t* src) {
    Bytes16 a, b, c, d;
    std::memcpy(&a, src, 16);
    std::memcpy(&b, src + 16, 16);
    std::memcpy(&c, src + 32, 16);
    std::memcpy(&d, src + 48, 16);
    std::memcpy(dst, &a, 16);
    std::memcpy(dst + 16, &b, 16);
    std::memcpy(dst + 32, &c, 16);
    std::memcpy(dst + 48, &d, 16);
}

// Where the next pixel goes: row and column of the output.
struct Cursor {
    uint32_t row;
    uint32_t x;
};

// Where a string is read from: its next pixel, how many follow in the same
// row, and the row (for strings that run across a row end).
struct Source {
    const uint8_t* at;
    uint32_t run;
    uint32_t row;
};

// Copies `count` pixels from `src` to `dst`, each moving across row ends,
// exactly: nothing is written past the last pixel.
void CopyStretch(uint8_t* const* rows, uint32_t width, Source& src, Cursor& dst, uint32_t count) {
    while (count > 0) {
        const uint32_t n = std::min({count, src.run, width - dst.x});
        CopyBytes(rows[dst.row] + dst.x, src.at, n);
        count -= n;
        src.at += n;
        src.run -= n;
        if ((dst.x += n) == width) dst = Cursor{dst.row + 1, 0};
        if (src.run == 0 && count > 0) src = Source{rows[src.row + 1], width, src.row + 1};
    }
}

}  // namespace

size_t LzwDecode(std::span<const uint8_t> data, size_t& pos, int minCodeSize, std::span<uint8_t* const> rows,
                 int32_t width) {
    if (minCodeSize < 1 || minCodeSize > 11 || width < 1 || width > 65535 || rows.empty()) return 0;
    // Strings are found by their offset from the lowest row.
    uint8_t* const base = *std::min_element(rows.begin(), rows.end());
    if (static_cast<size_t>(*std::max_element(rows.begin(), rows.end()) - base) > 0xFFFFFFFFu - 2 * 65536u) return 0;
    size_t bytes = 0;
    const MemoryBlock codes = GatherSubBlocks(data, pos, bytes);
    // The entries, one slot past the last code where a full table puts the
    // string it no longer keeps, and the rows the strings start in.
    MemoryBlock tableBlock = MemoryBlock::Allocate((sizeof(uint64_t) + sizeof(uint32_t)) * (kMaxCodes + 1));
    if (!codes || !tableBlock) return 0;
    uint64_t* const table = reinterpret_cast<uint64_t*>(tableBlock.data());
    uint32_t* const rowOf = reinterpret_cast<uint32_t*>(table + kMaxCodes + 1);
    const uint8_t* const in = codes.data();
    const int64_t bitEnd = static_cast<int64_t>(bytes) * 8;

    const uint32_t clear = 1u << minCodeSize;
    const uint32_t end = clear + 1;
    for (uint32_t c = 0; c <= end; ++c) table[c] = MakeEntry(0, 1 | kExact | kUnwritten);

    uint32_t codeWidth = 0, widthLimit = 0;
    uint64_t mask = 0;
    int64_t lastStart = 0;  // a code starting past this bit would end past the data
    // The code the next string gets. After a clear code it stands one
    // lower: the code that follows defines nothing.
    uint32_t next = 0;
    auto reset = [&] {
        codeWidth = minCodeSize + 1;
        mask = (uint64_t{1} << codeWidth) - 1;
        widthLimit = 1u << codeWidth;
        lastStart = bitEnd - codeWidth;
        next = clear + 1;
    };
    reset();

    // The cursor lives in locals: stores through byte pointers would make
    // the compiler reload it from memory after every pixel otherwise.
    uint8_t* const* const rowStarts = rows.data();
    const uint32_t rowCount = static_cast<uint32_t>(rows.size());
    const uint32_t w = static_cast<uint32_t>(width);
    const size_t total = size_t{w} * rowCount;
    uint32_t row = 0;
    uint64_t at = static_cast<uint64_t>(rowStarts[0] - base);  // offset of the next pixel
    uint64_t room = w;                                         // pixels left in its row
    uint64_t bitPos = 0;
    // The pixel after each string is set to the string's first pixel until
    // the next string overwrites it: a code that names the string being
    // defined (the last string and its first pixel) then reads all of its
    // pixels from where the last string was written.
    for (;;) {
        if (static_cast<int64_t>(bitPos) > lastStart) [[unlikely]]
            break;
        const uint32_t code = static_cast<uint32_t>(LoadLe64(in + (bitPos >> 3)) >> (bitPos & 7) & mask);
        bitPos += codeWidth;
        // The string defined by the last code joins the table.
        if (++next >= widthLimit) [[unlikely]] {
            if (codeWidth < 12) {
                ++codeWidth;
                mask = (uint64_t{1} << codeWidth) - 1;
                widthLimit = codeWidth < 12 ? 1u << codeWidth : kMaxCodes;
                lastStart = bitEnd - codeWidth;
            } else {
                next = kMaxCodes;  // full: strings are no longer kept
            }
        }
        if (code >= next) [[unlikely]]
            break;
        const uint64_t entry = table[code];
        const uint32_t length = static_cast<uint32_t>(entry >> 32);
        if (length + kChunk < room) [[likely]] {
            // The string and the chunks' overrun stay in the row, with a
            // pixel to spare for the string that the next code defines.
            const uint8_t* const src = base + static_cast<uint32_t>(entry);
            uint8_t* const dst = base + at;
            CopyChunk(dst, src);
            for (uint32_t i = kChunk; i < length; i += kChunk) CopyChunk(dst + i, src + i);
            dst[length] = src[0];
            table[next] = MakeEntry(at, length + 1);
            at += length;
            room -= length;
            continue;
        }
        if (code == clear) {
            reset();
            continue;
        }
        if (code == end) break;

        // A string near or across a row end, or a literal's first
        // occurrence: copied exactly, a stretch at a time.
        const uint32_t stringLength = length & (kExact - 1);
        const Cursor start{row, w - static_cast<uint32_t>(room)};
        Cursor after = start;
        if (length & kUnwritten) {
            base[at] = static_cast<uint8_t>(code);
            after = room == 1 ? Cursor{row + 1, 0} : Cursor{row, start.x + 1};
        } else {
            const uint8_t* const source = base + static_cast<uint32_t>(entry);
            Source src{source, stringLength, 0};
            if (length & kExact) {
                // Defined here, with its row.
                src.row = rowOf[code];
                src.run = w - static_cast<uint32_t>(source - rowStarts[src.row]);
            }
            const size_t produced = size_t{row} * w + start.x;
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(stringLength, total - produced));
            // The last pixel apart: it may be the one set after the last
            // string, which the first pixel overwrites with its own value.
            CopyStretch(rowStarts, w, src, after, n - 1);
            CopyStretch(rowStarts, w, src, after, 1);
        }
        const uint32_t defined = stringLength + 1;
        const bool fits = start.x + defined + kChunk <= w;
        if (code < clear && (fits || (length & kUnwritten))) {
            // Later occurrences of the literal copy this one.
            table[code] = MakeEntry(at, fits ? 1 : 1 | kExact);
            rowOf[code] = row;
        }
        table[next] = MakeEntry(at, fits ? defined : defined | kExact);
        rowOf[next] = row;
        if (after.row == rowCount) return total;
        rowStarts[after.row][after.x] = base[at];
        row = after.row;
        at = static_cast<uint64_t>(rowStarts[row] - base) + after.x;
        room = w - after.x;
    }
    return size_t{row} * w + (w - room);
}

}  // namespace vlx
