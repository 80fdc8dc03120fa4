// Quarter turns as block transposes: a small square of pixels is read from
// a few old rows and written to as many new rows. Blocks are walked tile by
// tile so that the old and new rows of a tile stay in the first-level cache,
// and each core fills its own band of new rows (touching that part of the
// new block first, so its pages are mapped by the core that writes them).
#include "image/QuarterTurn.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/ParallelRows.h"

namespace vlx {

namespace {

class Turn {
public:
    explicit Turn(const QuarterTurnJob& job) : job_(job) {}

    const QuarterTurnJob& job() const { return job_; }
    int32_t NewWidth() const { return job_.srcHeight; }
    int32_t OldColumn(int32_t newRow) const { return job_.clockwise ? job_.srcWidth - 1 - newRow : newRow; }
    // The inverse: the new row of an old column.
    int32_t NewRowOf(int32_t oldColumn) const { return OldColumn(oldColumn); }
    const uint8_t* OldRow(int32_t newColumn) const {
        const int32_t y = job_.clockwise ? newColumn : job_.srcHeight - 1 - newColumn;
        return job_.src + job_.srcStride * static_cast<size_t>(y);
    }
    uint8_t* NewRow(int32_t row) const { return job_.dst + job_.dstStride * static_cast<size_t>(row); }
    // The lowest old column of the new rows [row, row + count).
    int32_t LowestOldColumn(int32_t row, int32_t count) const {
        return job_.clockwise ? OldColumn(row + count - 1) : row;
    }

private:
    const QuarterTurnJob& job_;
};

// Pixels of a tile side for the whole-byte depths: a 64 x 64 tile of 24-bit
// pixels is 12 KiB each of old and new rows.
constexpr int32_t kTile = 64;

// One pixel at a time: tile edges that do not fill a block, and whole
// tiles where no vector instructions are at hand.
template <size_t kPixel>
void CopyPixels(const Turn& turn, int32_t rowFirst, int32_t rowLast, int32_t columnFirst, int32_t columnLast) {
    for (int32_t row = rowFirst; row < rowLast; ++row) {
        const size_t in = kPixel * static_cast<size_t>(turn.OldColumn(row));
        uint8_t* out = turn.NewRow(row) + kPixel * static_cast<size_t>(columnFirst);
        for (int32_t c = columnFirst; c < columnLast; ++c, out += kPixel)
            std::memcpy(out, turn.OldRow(c) + in, kPixel);
    }
}

template <size_t kPixel>
void CopyPixelsBand(const Turn& turn, int32_t first, int32_t last) {
    for (int32_t rowTile = first; rowTile < last; rowTile += kTile)
        for (int32_t columnTile = 0; columnTile < turn.NewWidth(); columnTile += kTile)
            CopyPixels<kPixel>(turn, rowTile, std::min(last, rowTile + kTile), columnTile,
                               std::min(turn.NewWidth(), columnTile + kTile));
}

#if defined(__x86_64__)
// 8-bit pixels in 8 x 8 blocks: eight old rows are read at the same eight
// columns and interleaved into eight new rows.
void TransposeBytes8x8(const Turn& turn, int32_t row, int32_t column) {
    const int32_t x = turn.LowestOldColumn(row, 8);
    __m128i r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(turn.OldRow(column + k) + x));
    const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i a2 = _mm_unpacklo_epi8(r[4], r[5]), a3 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    // Each holds two old columns: x + 2i in the low half, x + 2i + 1 in the high.
    const __m128i pairs[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2),
                              _mm_unpacklo_epi32(b1, b3), _mm_unpackhi_epi32(b1, b3)};
    for (int i = 0; i < 8; ++i) {
        const __m128i p = pairs[i / 2];
        const __m128i bytes = (i & 1) ? _mm_unpackhi_epi64(p, p) : p;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(turn.NewRow(turn.NewRowOf(x + i)) + column), bytes);
    }
}

void TurnBytesBandSse2(const Turn& turn, int32_t first, int32_t last) {
    const int32_t newWidth = turn.NewWidth();
    for (int32_t rowTile = first; rowTile < last; rowTile += kTile) {
        const int32_t rowEnd = std::min(last, rowTile + kTile);
        const int32_t rowBlocksEnd = rowTile + (rowEnd - rowTile) / 8 * 8;
        for (int32_t columnTile = 0; columnTile < newWidth; columnTile += kTile) {
            const int32_t columnEnd = std::min(newWidth, columnTile + kTile);
            const int32_t columnBlocksEnd = columnTile + (columnEnd - columnTile) / 8 * 8;
            for (int32_t row = rowTile; row < rowBlocksEnd; row += 8)
                for (int32_t column = columnTile; column < columnBlocksEnd; column += 8)
                    TransposeBytes8x8(turn, row, column);
            CopyPixels<1>(turn, rowTile, rowBlocksEnd, columnBlocksEnd, columnEnd);
            CopyPixels<1>(turn, rowBlocksEnd, rowEnd, columnTile, columnEnd);
        }
    }
}

// 24-bit pixels in 4 x 4 blocks: each old row's four pixels are widened to
// four 32-bit lanes, the lanes transposed, and each new row's four pixels
// narrowed back to twelve bytes. Loads and stores keep to the twelve bytes,
// so no block reads or writes past a row.
__attribute__((target("ssse3"))) inline __m128i LoadRgb4(const uint8_t* p) {
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    uint32_t tail;
    std::memcpy(&tail, p + 8, 4);
    const __m128i twelve = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                              _mm_cvtsi32_si128(static_cast<int>(tail)));
    return _mm_shuffle_epi8(twelve, widen);
}

__attribute__((target("ssse3"))) inline void StoreRgb4(uint8_t* p, __m128i lanes) {
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i twelve = _mm_shuffle_epi8(lanes, narrow);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), twelve);
    const auto tail = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(twelve, 8)));
    std::memcpy(p + 8, &tail, 4);
}

__attribute__((target("ssse3"))) void TurnRgbBandSsse3(const Turn& turn, int32_t first, int32_t last) {
    const int32_t newWidth = turn.NewWidth();
    for (int32_t rowTile = first; rowTile < last; rowTile += kTile) {
        const int32_t rowEnd = std::min(last, rowTile + kTile);
        const int32_t rowBlocksEnd = rowTile + (rowEnd - rowTile) / 4 * 4;
        for (int32_t columnTile = 0; columnTile < newWidth; columnTile += kTile) {
            const int32_t columnEnd = std::min(newWidth, columnTile + kTile);
            const int32_t columnBlocksEnd = columnTile + (columnEnd - columnTile) / 4 * 4;
            for (int32_t row = rowTile; row < rowBlocksEnd; row += 4) {
                const int32_t x = turn.LowestOldColumn(row, 4);
                const size_t in = 3 * static_cast<size_t>(x);
                uint8_t* out[4];
                for (int i = 0; i < 4; ++i) out[i] = turn.NewRow(turn.NewRowOf(x + i));
                for (int32_t column = columnTile; column < columnBlocksEnd; column += 4) {
                    const __m128i r0 = LoadRgb4(turn.OldRow(column) + in), r1 = LoadRgb4(turn.OldRow(column + 1) + in);
                    const __m128i r2 = LoadRgb4(turn.OldRow(column + 2) + in), r3 = LoadRgb4(turn.OldRow(column + 3) + in);
                    const __m128i a0 = _mm_unpacklo_epi32(r0, r1), a1 = _mm_unpackhi_epi32(r0, r1);
                    const __m128i a2 = _mm_unpacklo_epi32(r2, r3), a3 = _mm_unpackhi_epi32(r2, r3);
                    const size_t at = 3 * static_cast<size_t>(column);
                    StoreRgb4(out[0] + at, _mm_unpacklo_epi64(a0, a2));
                    StoreRgb4(out[1] + at, _mm_unpackhi_epi64(a0, a2));
                    StoreRgb4(out[2] + at, _mm_unpacklo_epi64(a1, a3));
                    StoreRgb4(out[3] + at, _mm_unpackhi_epi64(a1, a3));
                }
            }
            CopyPixels<3>(turn, rowTile, rowBlocksEnd, columnBlocksEnd, columnEnd);
            CopyPixels<3>(turn, rowBlocksEnd, rowEnd, columnTile, columnEnd);
        }
    }
}
#endif

// 8 x 8 one-bit pixels held as eight bytes, row 0 in the high byte and
// column 0 in each byte's high bit: the bit matrix transposed in three
// rounds of exchanges (2 x 2, then 4 x 4, then 8 x 8 sub-blocks).
uint64_t TransposeBits8x8(uint64_t m) {
    uint64_t t = (m ^ (m >> 7)) & 0x00AA00AA00AA00AAull;
    m ^= t ^ (t << 7);
    t = (m ^ (m >> 14)) & 0x0000CCCC0000CCCCull;
    m ^= t ^ (t << 14);
    t = (m ^ (m >> 28)) & 0x00000000F0F0F0F0ull;
    m ^= t ^ (t << 28);
    return m;
}

// 8 x 8 four-bit pixels, one row per word, column 0 in the high nibble:
// the off-diagonal halves trade places, then the quarters, then the
// single nibbles.
void TransposeNibbles8x8(uint32_t (&w)[8]) {
    for (int k = 0; k < 4; ++k) {
        const uint32_t t = (w[k] ^ (w[k + 4] >> 16)) & 0x0000FFFFu;
        w[k] ^= t;
        w[k + 4] ^= t << 16;
    }
    for (int k : {0, 1, 4, 5}) {
        const uint32_t t = (w[k] ^ (w[k + 2] >> 8)) & 0x00FF00FFu;
        w[k] ^= t;
        w[k + 2] ^= t << 8;
    }
    for (int k = 0; k < 8; k += 2) {
        const uint32_t t = (w[k] ^ (w[k + 1] >> 4)) & 0x0F0F0F0Fu;
        w[k] ^= t;
        w[k + 1] ^= t << 4;
    }
}

uint32_t LoadBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void StoreBigEndian32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Packed depths in 8 x 8 blocks aligned on whole bytes of both the old and
// the new rows: one byte (1 bit) or four bytes (4 bits) of each. Old rows
// past the picture's height read as zero, so the padding bits of the new
// rows stay clear; old columns past its width, or outside this band, are
// not written. The four-byte reads and writes stay inside the rows, whose
// strides are multiples of four.
void TurnPackedBand(const Turn& turn, int32_t first, int32_t last) {
    const QuarterTurnJob& job = turn.job();
    const bool oneBit = job.bitCount == 1;
    const int32_t newWidth = turn.NewWidth();
    const int32_t oldFirst = job.clockwise ? job.srcWidth - last : first;
    const int32_t oldLast = job.clockwise ? job.srcWidth - first : last;
    constexpr int32_t kTileColumns = 64;
    for (int32_t tile = oldFirst & ~7; tile < oldLast; tile += kTileColumns) {
        const int32_t tileEnd = std::min(oldLast, tile + kTileColumns);
        for (int32_t column = 0; column < newWidth; column += 8) {
            const int rows = static_cast<int>(std::min(8, newWidth - column));
            const uint8_t* in[8];
            for (int k = 0; k < rows; ++k) in[k] = turn.OldRow(column + k);
            for (int32_t x = tile; x < tileEnd; x += 8) {
                const int from = std::max(0, oldFirst - x);
                const int to = static_cast<int>(std::min(8, oldLast - x));
                if (oneBit) {
                    uint64_t m = 0;
                    for (int k = 0; k < rows; ++k) m |= uint64_t{in[k][x >> 3]} << (56 - 8 * k);
                    m = TransposeBits8x8(m);
                    for (int i = from; i < to; ++i)
                        turn.NewRow(turn.NewRowOf(x + i))[column >> 3] = static_cast<uint8_t>(m >> (56 - 8 * i));
                } else {
                    uint32_t w[8] = {};
                    for (int k = 0; k < rows; ++k) w[k] = LoadBigEndian32(in[k] + (x >> 1));
                    TransposeNibbles8x8(w);
                    for (int i = from; i < to; ++i)
                        StoreBigEndian32(turn.NewRow(turn.NewRowOf(x + i)) + (column >> 1), w[i]);
                }
            }
        }
    }
}

}  // namespace

void TurnQuarter(const QuarterTurnJob& job) {
    const Turn turn(job);
    const int32_t newHeight = job.srcWidth;
    ParallelRows(newHeight, job.dstStride, [&](int32_t first, int32_t last) {
        switch (job.bitCount) {
            case 24:
#if defined(__x86_64__)
                if (__builtin_cpu_supports("ssse3")) {
                    TurnRgbBandSsse3(turn, first, last);
                    break;
                }
#endif
                CopyPixelsBand<3>(turn, first, last);
                break;
            case 8:
#if defined(__x86_64__)
                TurnBytesBandSse2(turn, first, last);
#else
                CopyPixelsBand<1>(turn, first, last);
#endif
                break;
            case 1:
            case 4: TurnPackedBand(turn, first, last); break;
            default: break;
        }
    });
}

}  // namespace vlx
