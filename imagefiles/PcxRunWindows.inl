// The PCX window decoder, compiled once per instruction set (see
// PcxRunWindows.cpp and PcxRunWindowsAvx2.cpp): internal linkage, so that
// each file keeps its own copy.
#include <bit>
#include <cstring>

#include <immintrin.h>

#include "imagefiles/PcxRunWindows.h"

namespace vlx {
namespace {

// Bit i set where byte i of the 64 has both top bits set.
inline uint64_t HighPairs(const uint8_t* w) {
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16 * i));
        const auto m = static_cast<uint16_t>(_mm_movemask_epi8(_mm_and_si128(v, _mm_add_epi8(v, v))));
        bits |= uint64_t{m} << (16 * i);
    }
    return bits;
}

// Of the marked bytes, those that are run counts, given that byte 0 starts
// a packet: in each stretch of marked bytes the first is a count, the next
// its value, the next a count again, and so on. A stretch that starts on an
// odd byte has its counts on odd bytes; adding the odd starts to the marks
// clears exactly those stretches.
inline uint64_t RunCounts(uint64_t marked) {
    constexpr uint64_t kEven = 0x5555555555555555ull;
    const uint64_t starts = marked & ~(marked << 1);
    const uint64_t oddStretches = marked & ~(marked + (starts & ~kEven));
    return marked & (kEven ^ oddStretches);
}

// Literals (at most 64) and runs (at most 63) are stored as whole blocks:
// a branch on each length would go either way at random in a photograph.
// What lands past them is rewritten by what follows or lies in the slack.
#if defined(__AVX2__)
inline void CopyBlock(uint8_t* dst, const uint8_t* src, size_t) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)));
}

inline void FillBlock(uint8_t* dst, uint8_t value, size_t) {
    const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), v);
}
#else
// With 16-byte stores, the second half only when needed.
inline void CopyBlock(uint8_t* dst, const uint8_t* src, size_t n) {
    for (size_t i = 0; i < 64; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        if (i == 16 && n <= 32) break;
    }
}

inline void FillBlock(uint8_t* dst, uint8_t value, size_t n) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (size_t i = 0; i < 64; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
        if (i == 16 && n <= 32) break;
    }
}
#endif

bool DecodeWindows(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    const uint8_t* const s = stream.data;
    size_t pos = stream.pos;
    size_t d = done;
    while (stream.size - pos >= 128) {
        const uint8_t* w = s + pos;
        const uint64_t counts = RunCounts(HighPairs(w));
        // A count in the last byte has its value in the next window.
        const unsigned limit = 64 - static_cast<unsigned>(counts >> 63);
        uint64_t marks = counts & (~uint64_t{0} >> (64 - limit));
        unsigned from = 0;
        while (marks != 0) {
            const auto at = static_cast<unsigned>(std::countr_zero(marks));
            marks &= marks - 1;
            const size_t literals = at - from;
            const size_t length = w[at] - 0xC0u;
            const uint8_t value = w[at + 1];
            CopyBlock(out + d, w + from, literals);
            FillBlock(out + d + literals, value, length);
            d += literals + length;
            if (d >= count) {
                const size_t before = d - literals - length;
                if (before + literals >= count) {
                    // The line ends among the literals, or just after them.
                    stream.pos = pos + from + (count - before);
                } else {
                    stream.pending = d - count;
                    stream.value = value;
                    stream.pos = pos + at + 2;
                }
                done = count;
                return true;
            }
            from = at + 2;
        }
        const size_t literals = limit - from;
        CopyBlock(out + d, w + from, literals);
        d += literals;
        if (d >= count) {
            stream.pos = pos + from + (count - (d - literals));
            done = count;
            return true;
        }
        pos += limit;
    }
    stream.pos = pos;
    done = d;
    return false;
}

}  // namespace
}  // namespace vlx
