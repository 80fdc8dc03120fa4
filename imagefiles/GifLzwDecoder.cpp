#include "imagefiles/GifLzwDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "imagefiles/ByteRuns.h"
#include "platform/MemoryBlock.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vlx {

namespace {

constexpr uint32_t kMaxCodes = 4096;
// Zero bytes after the data read so far: codes are read four to a word load,
// or eight to a 16-byte load, up to seven past the last whole one.
constexpr size_t kTailPadding = 32;

// Strings are copied as whole chunks of this size: a copy reads and writes
// up to kChunk - 1 bytes past the string's end. The bytes it leaves there
// are rewritten by the strings that follow; the bytes it reads there may be
// those of the next row up in memory, or the bytes that pad the row.
constexpr uint32_t kChunk = 64;

// A table entry is one word: the offset of the string's first occurrence
// from the lowest row (low half) and its length (high half). The length
// carries kExact when the string cannot be copied as chunks: it runs across
// a row end, or lies too close to the end of the highest row for a chunk's
// reading to stay in the rows.
// The sum is longer than any row, so one comparison sends those strings,
// and the strings that would be written too close to a row end, to the
// exact path.
constexpr uint32_t kExact = 1u << 16;
// With kExact: a string that runs across a row end, and a literal whose
// byte has not been written yet (or a code with no string).
constexpr uint32_t kCrosses = 1u << 17;
constexpr uint32_t kUnwritten = 1u << 18;

constexpr uint64_t MakeEntry(uint64_t offset, uint32_t length) { return offset | uint64_t{length} << 32; }

// The data bytes of the sub-blocks, a stretch at a time, in a buffer with
// zeros after them so that a code is one word load.
class SubBlockStream {
public:
    SubBlockStream(std::span<const uint8_t> data, size_t pos) : data_(data), pos_(pos) { Fill(0); }

    const uint8_t* Bytes() const { return buffer_; }
    int64_t BitEnd() const { return static_cast<int64_t>(staged_) * 8; }
    bool Ended() const { return ended_; }

    // Drops the bytes before `from` and appends those of the next
    // sub-blocks.
    void Fill(size_t from) {
        std::memmove(buffer_, buffer_ + from, staged_ - from);
        staged_ -= from;
        while (!ended_ && staged_ < kStretch) {
            if (pos_ >= data_.size() || data_[pos_] == 0) {
                ended_ = true;
                if (pos_ < data_.size()) ++pos_;
                break;
            }
            const size_t length = data_[pos_++];
            const size_t n = std::min(length, data_.size() - pos_);
            CopyBytes(buffer_ + staged_, data_.data() + pos_, n);
            staged_ += n;
            pos_ += n;
        }
        std::memset(buffer_ + staged_, 0, kTailPadding);
    }

    // Where the data continues after the block terminator (or the end of the
    // data), whatever was read.
    size_t Finish() {
        while (!ended_) {
            if (pos_ >= data_.size() || data_[pos_] == 0) {
                ended_ = true;
                if (pos_ < data_.size()) ++pos_;
                break;
            }
            pos_ += 1 + std::min<size_t>(data_[pos_], data_.size() - pos_ - 1);
        }
        return pos_;
    }

private:
    static constexpr size_t kStretch = 4096;
    std::span<const uint8_t> data_;
    size_t pos_;
    size_t staged_ = 0;
    bool ended_ = false;
    uint8_t buffer_[kStretch + 255 + kTailPadding];
};

[[gnu::always_inline]] inline uint64_t LoadLe64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// Thirty-two bytes held in vector registers (two on processors without
// 32-byte ones).
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void CopyChunk(uint8_t* dst, const uint8_t* src) {
    Bytes32 a, b;
    std::memcpy(&a, src, 32);
    std::memcpy(&b, src + 32, 32);
    std::memcpy(dst, &a, 32);
    std::memcpy(dst + 32, &b, 32);
}

// Codes read ahead at a time.
constexpr uint32_t kBatch = 256;

// `count` codes of `bits` bits from bit `bitPos` of `in` (rounded up to a
// multiple of four), four to a word.
[[gnu::always_inline]] inline void ReadCodes(const uint8_t* in, uint64_t bitPos, uint32_t bits, uint32_t count,
                                             uint16_t* out) {
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    for (uint32_t i = 0; i < count; i += 4, bitPos += 4 * bits) {
        uint64_t word = LoadLe64(in + (bitPos >> 3)) >> (bitPos & 7);
        out[i] = static_cast<uint16_t>(word & mask);
        word >>= bits;
        out[i + 1] = static_cast<uint16_t>(word & mask);
        word >>= bits;
        out[i + 2] = static_cast<uint16_t>(word & mask);
        word >>= bits;
        out[i + 3] = static_cast<uint16_t>(word & mask);
    }
}

#if defined(__x86_64__)
// The same eight at a time in 32-byte registers: the sixteen bytes that hold
// eight codes are spread to one 32-bit lane per code, shifted and masked.
// `count` is rounded up to a multiple of eight.
[[gnu::target("avx2")]] void ReadCodesWide(const uint8_t* in, uint64_t bitPos, uint32_t bits, uint32_t count,
                                          uint16_t* out) {
    alignas(32) uint8_t spread[32];
    alignas(32) uint32_t shifts[8];
    // Eight codes take `bits` bytes: where each starts in them stays the
    // same from one eight to the next.
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t bit = static_cast<uint32_t>(bitPos & 7) + i * bits;
        shifts[i] = bit & 7;
        for (uint32_t k = 0; k < 4; ++k) spread[4 * i + k] = static_cast<uint8_t>(k < 3 ? (bit >> 3) + k : 0x80);
    }
    const __m256i spreadLanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(spread));
    const __m256i shiftLanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(shifts));
    const __m256i mask = _mm256_set1_epi32(static_cast<int>((1u << bits) - 1));
    const uint8_t* p = in + (bitPos >> 3);
    for (uint32_t i = 0; i < count; i += 8, p += bits) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m256i codes = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), spreadLanes);
        codes = _mm256_and_si256(_mm256_srlv_epi32(codes, shiftLanes), mask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi32(_mm256_castsi256_si128(codes), _mm256_extracti128_si256(codes, 1)));
    }
}
#endif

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

// Exactly [dst, dst + n) from [src, src + n), which do not overlap: in
// 32-byte chunks, the last one overlapping the one before.
[[gnu::always_inline]] inline void CopyExact(uint8_t* dst, const uint8_t* src, size_t n) {
    if (n < 32) {
        CopyBytes(dst, src, n);
        return;
    }
    Bytes32 last;
    std::memcpy(&last, src + n - 32, 32);
    for (size_t i = 0; i + 32 < n; i += 32) {
        Bytes32 chunk;
        std::memcpy(&chunk, src + i, 32);
        std::memcpy(dst + i, &chunk, 32);
    }
    std::memcpy(dst + n - 32, &last, 32);
}

// Copies `count` pixels from `src` to `dst`, each moving across row ends,
// exactly: nothing is written past the last pixel.
[[gnu::always_inline]] inline void CopyStretch(uint8_t* const* rows, uint32_t width, Source& src, Cursor& dst, uint32_t count) {
    while (count > 0) {
        const uint32_t n = std::min({count, src.run, width - dst.x});
        CopyExact(rows[dst.row] + dst.x, src.at, n);
        count -= n;
        src.at += n;
        src.run -= n;
        if ((dst.x += n) == width) dst = Cursor{dst.row + 1, 0};
        if (src.run == 0 && count > 0) src = Source{rows[src.row + 1], width, src.row + 1};
    }
}

// What strings off the fast path need: fixed for the whole picture.
struct Frame {
    uint8_t* base;
    uint8_t* const* rowStarts;
    uint64_t* table;
    uint32_t* rowOf;
    uint32_t width;
    uint32_t rowCount;
    size_t total;
    uint32_t clear;
    uint64_t rowsEnd;  // offset of the end of the highest row
};

// Whether chunks copied from a string at `at` of `length` pixels would read
// past the end of the highest row.
[[gnu::always_inline]] inline bool ReadsPastRows(const Frame& f, uint64_t at, uint32_t length) {
    return at + length + kChunk > f.rowsEnd;
}

// Where the next pixel goes after such a string: its offset, the pixels
// left in its row and the row, or in place of the row why the batch ends.
struct Step {
    uint64_t at;
    uint32_t room;
    uint32_t row;
};
constexpr uint32_t kCleared = 0xFFFFFFFF;  // a clear code
constexpr uint32_t kEnded = 0xFFFFFFFE;    // the end code
constexpr uint32_t kFilled = 0xFFFFFFFD;   // the picture's last pixel written

// A code the fast path does not take: a string near or across a row end, a
// literal's first occurrence, a clear or end code.
[[gnu::always_inline]] inline Step SlowString(const Frame& f, uint32_t code, uint64_t entry, uint32_t next, uint32_t row,
                                  uint64_t at, uint32_t room) {
    uint8_t* const base = f.base;
    const uint32_t w = f.width;
    const uint32_t length = static_cast<uint32_t>(entry >> 32);
    const uint32_t stringLength = length & (kExact - 1);
    if (!(length & (kCrosses | kUnwritten)) && stringLength < room) {
        // Near a row end, in one row, like its first occurrence: copied
        // exactly. The last pixel apart, as it may be the one set after the
        // last string.
        const uint8_t* const src = base + static_cast<uint32_t>(entry);
        uint8_t* const dst = base + at;
        CopyExact(dst, src, stringLength - 1);
        dst[stringLength - 1] = src[stringLength - 1];
        dst[stringLength] = src[0];
        f.table[next] = MakeEntry(at, stringLength + 1 + (ReadsPastRows(f, at, stringLength + 1) ? kExact : 0));
        return Step{at + stringLength, room - stringLength, row};
    }
    if (code == f.clear) return Step{at, room, kCleared};
    if (code == f.clear + 1) return Step{at, room, kEnded};

    // A string across a row end, to or from, or a literal's first
    // occurrence: copied exactly, a stretch at a time.
    const Cursor start{row, w - room};
    Cursor after = start;
    if (length & kUnwritten) {
        base[at] = static_cast<uint8_t>(code);
        after = room == 1 ? Cursor{row + 1, 0} : Cursor{row, start.x + 1};
    } else {
        const uint8_t* const source = base + static_cast<uint32_t>(entry);
        Source src{source, stringLength, 0};
        if (length & kCrosses) {
            // Defined here, with its row.
            src.row = f.rowOf[code];
            src.run = w - static_cast<uint32_t>(source - f.rowStarts[src.row]);
        }
        const size_t produced = size_t{row} * w + start.x;
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(stringLength, f.total - produced));
        // The last pixel apart: it may be the one set after the last
        // string, which the first pixel overwrites with its own value.
        CopyStretch(f.rowStarts, w, src, after, n - 1);
        CopyStretch(f.rowStarts, w, src, after, 1);
    }
    const uint32_t defined = stringLength + 1;
    if (code < f.clear) {
        // Later occurrences of the literal copy this one, unless the one
        // they copy now does better.
        const bool exact = ReadsPastRows(f, at, 1);
        if (!exact || (length & kUnwritten)) f.table[code] = MakeEntry(at, exact ? 1 | kExact : 1);
    }
    const bool crosses = start.x + defined > w;
    f.table[next] = MakeEntry(at, crosses                          ? defined | kExact | kCrosses
                                  : ReadsPastRows(f, at, defined) ? defined | kExact
                                                                  : defined);
    f.rowOf[next] = row;
    if (after.row == f.rowCount) return Step{at, room, kFilled};
    f.rowStarts[after.row][after.x] = base[at];
    return Step{static_cast<uint64_t>(f.rowStarts[after.row] - base) + after.x, w - after.x, after.row};
}

// Called out of line, so that the fast path has the registers to itself; one
// copy for each instruction set, as changing sets on every call would cost
// more than the string.
[[gnu::noinline]] Step SlowStringPortable(const Frame& f, uint32_t code, uint64_t entry, uint32_t next,
                                          uint32_t row, uint64_t at, uint32_t room) {
    return SlowString(f, code, entry, next, row, at, room);
}

#if defined(__x86_64__)
[[gnu::noinline, gnu::target("avx2,bmi,bmi2")]] Step SlowStringWide(const Frame& f, uint32_t code, uint64_t entry,
                                                                    uint32_t next, uint32_t row, uint64_t at,
                                                                    uint32_t room) {
    return SlowString(f, code, entry, next, row, at, room);
}
#endif

// The decoder, compiled once for every processor and once for those with
// 32-byte registers (`kWide`), which also read the codes with them.
template <bool kWide>
[[gnu::always_inline]] inline size_t Decode(std::span<const uint8_t> data, size_t& pos, int minCodeSize,
                                            std::span<uint8_t* const> rows, int32_t width) {
    if (minCodeSize < 1 || minCodeSize > 11 || width < 1 || width > 65535 || rows.empty()) return 0;
    // Strings are found by their offset from the lowest row.
    const auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end());
    uint8_t* const base = *lowest;
    const size_t highestRow = static_cast<size_t>(*highest - base);
    if (highestRow > 0xFFFFFFFFu - 2 * 65536u) return 0;
    SubBlockStream stream(data, pos);
    // The entries, one slot past the last code where a full table puts the
    // string it no longer keeps, and the rows the strings start in.
    MemoryBlock tableBlock = MemoryBlock::Allocate((sizeof(uint64_t) + sizeof(uint32_t)) * (kMaxCodes + 1));
    if (!tableBlock) {
        pos = stream.Finish();
        return 0;
    }
    uint64_t* const table = reinterpret_cast<uint64_t*>(tableBlock.data());
    uint32_t* const rowOf = reinterpret_cast<uint32_t*>(table + kMaxCodes + 1);
    const uint8_t* const in = stream.Bytes();
    int64_t bitEnd = stream.BitEnd();

    const uint32_t clear = 1u << minCodeSize;
    for (uint32_t c = 0; c <= clear + 1; ++c) table[c] = MakeEntry(0, 1 | kExact | kUnwritten);

    // The code the next string gets. After a clear code it stands one
    // lower: the code that follows defines nothing.
    uint32_t next = clear + 1;
    uint32_t bits = minCodeSize + 1;

    const uint32_t w = static_cast<uint32_t>(width);
    const Frame frame{base,
                      rows.data(),
                      table,
                      rowOf,
                      w,
                      static_cast<uint32_t>(rows.size()),
                      size_t{w} * rows.size(),
                      clear,
                      uint64_t{highestRow} + w};
    // The cursor lives in locals: stores through byte pointers would make
    // the compiler reload it from memory after every pixel otherwise.
    uint32_t row = 0;
    uint64_t at = static_cast<uint64_t>(rows[0] - base);  // offset of the next pixel
    uint32_t room = w;                                     // pixels left in its row
    uint64_t bitPos = 0;
    uint16_t batch[kBatch + 8];
    // Codes are read a batch at a time, all of one width: up to the next
    // width change, the end of the data read so far or the batch's size. A
    // clear code drops the rest of its batch.
    //
    // The pixel after each string is set to the string's first pixel until
    // the next string overwrites it: a code that names the string being
    // defined (the last string and its first pixel) then reads all of its
    // pixels from where the last string was written.
    for (;;) {
        const uint32_t limit = bits < 12 ? 1u << bits : kMaxCodes;
        // Whole codes left in the data read so far, counted exactly only
        // when there are fewer than a batch of them.
        const auto codesLeft = [&] {
            const uint64_t left = static_cast<uint64_t>(bitEnd) > bitPos ? bitEnd - bitPos : 0;
            return left >= uint64_t{kBatch} * bits ? kBatch : static_cast<uint32_t>(left / bits);
        };
        uint32_t available = codesLeft();
        if (available < kBatch && !stream.Ended()) {
            stream.Fill(bitPos >> 3);
            bitPos &= 7;
            bitEnd = stream.BitEnd();
            available = codesLeft();
        }
        // Each code makes the string of the code before it part of the
        // table, while there is room.
        const uint32_t grows = next < kMaxCodes;
        const uint32_t count = grows ? std::min(available, limit - next) : available;
        if (count == 0) break;
#if defined(__x86_64__)
        if constexpr (kWide)
            ReadCodesWide(in, bitPos, bits, count, batch);
        else
#endif
            ReadCodes(in, bitPos, bits, count, batch);
        const uint16_t* const batchEnd = batch + count;
        const uint16_t* c = batch;
        for (; c != batchEnd; ++c) {
            const uint32_t code = *c;
            next += grows;
            if (code >= next) [[unlikely]]
                goto stop;  // not in the table yet
            const uint64_t entry = table[code];
            const uint32_t length = static_cast<uint32_t>(entry >> 32);
            if (length + kChunk < room) [[likely]] {
                // The string and the chunks' overrun stay in the row, with a
                // pixel to spare for the string that the next code defines.
                const uint8_t* const src = base + static_cast<uint32_t>(entry);
                uint8_t* const dst = base + at;
                CopyChunk(dst, src);
                if (length > kChunk) [[unlikely]] {
                    uint32_t i = kChunk;
                    do {
                        CopyChunk(dst + i, src + i);
                        i += kChunk;
                    } while (i < length);
                }
                dst[length] = src[0];
                table[next] = MakeEntry(at, length + 1);
                at += length;
                room -= length;
                continue;
            }
#if defined(__x86_64__)
            const Step step = kWide ? SlowStringWide(frame, code, entry, next, row, at, room)
                                    : SlowStringPortable(frame, code, entry, next, row, at, room);
#else
            const Step step = SlowStringPortable(frame, code, entry, next, row, at, room);
#endif
            if (step.row >= kFilled) [[unlikely]] {
                if (step.row == kCleared) break;
                if (step.row == kEnded) goto stop;
                pos = stream.Finish();
                return frame.total;
            }
            at = step.at;
            room = step.room;
            row = step.row;
        }
        if (c != batchEnd) {
            // A clear code: the table empties, the width starts over.
            bitPos += (c - batch + 1) * bits;
            next = clear + 1;
            bits = minCodeSize + 1;
            continue;
        }
        bitPos += count * bits;
        if (next == limit && bits < 12) ++bits;
    }
stop:
    pos = stream.Finish();
    return size_t{row} * w + (w - room);
}

size_t DecodePortable(std::span<const uint8_t> data, size_t& pos, int minCodeSize, std::span<uint8_t* const> rows,
                      int32_t width) {
    return Decode<false>(data, pos, minCodeSize, rows, width);
}

#if defined(__x86_64__)
[[gnu::target("avx2,bmi,bmi2")]] size_t DecodeWide(std::span<const uint8_t> data, size_t& pos, int minCodeSize,
                                                  std::span<uint8_t* const> rows, int32_t width) {
    return Decode<true>(data, pos, minCodeSize, rows, width);
}

bool HasWideRegisters() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    return has;
}
#endif

}  // namespace

size_t LzwDecode(std::span<const uint8_t> data, size_t& pos, int minCodeSize, std::span<uint8_t* const> rows,
                 int32_t width) {
#if defined(__x86_64__)
    if (HasWideRegisters()) return DecodeWide(data, pos, minCodeSize, rows, width);
#endif
    return DecodePortable(data, pos, minCodeSize, rows, width);
}

size_t LzwDecodePortable(std::span<const uint8_t> data, size_t& pos, int minCodeSize,
                         std::span<uint8_t* const> rows, int32_t width) {
    return DecodePortable(data, pos, minCodeSize, rows, width);
}

}  // namespace vlx
