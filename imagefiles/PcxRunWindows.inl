// The PCX window decoder, compiled once per instruction set (see
// PcxRunWindows.cpp and PcxRunWindowsAvx2.cpp): internal linkage, so that
// each file keeps its own copy.
#include <array>
#include <bit>
#include <cstring>

#include <immintrin.h>

#include "imagefiles/PcxRunWindows.h"

namespace vlx {
namespace {

// Bit i set where byte i of the 64 has both top bits set.
inline uint64_t HighPairs(const uint8_t* w) {
#if defined(__AVX2__)
    uint64_t bits = 0;
    for (int i = 0; i < 2; ++i) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 32 * i));
        const auto m = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(v, _mm256_add_epi8(v, v))));
        bits |= uint64_t{m} << (32 * i);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16 * i));
        const auto m = static_cast<uint16_t>(_mm_movemask_epi8(_mm_and_si128(v, _mm_add_epi8(v, v))));
        bits |= uint64_t{m} << (16 * i);
    }
    return bits;
#endif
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

#if defined(__AVX2__)
// Count bytes 0xC1 and 0xC2 among the run counts are runs of one and of two
// pixels: the way a byte that looks like a count is stored, and the
// shortest real run. Dropping the first kind of count, and writing the
// value over the second kind, turns them into plain literals, and most of
// the packets of a photograph go; where the processor packs and permutes
// bytes in one instruction (AVX-512 VBMI and VBMI2).
inline uint64_t ByteEquals(const uint8_t* w, uint8_t value) {
    const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
    const auto low = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)), v)));
    const auto high = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 32)), v)));
    return uint64_t{high} << 32 | low;
}

constexpr std::array<uint8_t, 64> MakeNextBytes() {
    std::array<uint8_t, 64> next{};
    for (unsigned i = 0; i < 64; ++i) next[i] = static_cast<uint8_t>((i + 1) & 63);
    return next;
}
alignas(64) constexpr std::array<uint8_t, 64> kNextBytes = MakeNextBytes();

// The bytes of w[0, 64) whose bit is set in `keep`, with each byte whose bit
// is set in `twos` replaced by the byte after it, packed into `out` with one
// store (so that reading them back is forwarded from it); returns how many.
// Only this function uses 512-bit registers: the rest of the decoder runs
// faster without them.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2"), noinline)) unsigned Compact(
    const uint8_t* w, uint64_t keep, uint64_t twos, uint8_t* out) {
    const __m512i bytes = _mm512_loadu_si512(w);
    const __m512i folded = _mm512_mask_permutexvar_epi8(bytes, twos, _mm512_load_si512(kNextBytes.data()), bytes);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, folded));
    return static_cast<unsigned>(std::popcount(keep));
}
#endif

// The bits of x under the mask, packed low; and the low bits of x spread
// over the mask.
inline uint64_t Pext(uint64_t x, uint64_t mask) {
#if defined(__BMI2__)
    return _pext_u64(x, mask);
#else
    uint64_t out = 0;
    for (unsigned n = 0; mask != 0; mask &= mask - 1, ++n) out |= (x >> std::countr_zero(mask) & 1) << n;
    return out;
#endif
}

inline uint64_t Pdep(uint64_t x, uint64_t mask) {
#if defined(__BMI2__)
    return _pdep_u64(x, mask);
#else
    uint64_t out = 0;
    for (unsigned n = 0; mask != 0; mask &= mask - 1, ++n) out |= (x >> n & 1) << std::countr_zero(mask);
    return out;
#endif
}

// A window as the packet loop reads it: its bytes (the data itself, or the
// window with its short runs made literals), how many, the run counts among
// them, and how far it goes in the data.
struct Window {
    const uint8_t* bytes;
    unsigned size;
    unsigned limit;
    uint64_t marks;
    uint64_t ones;  // dropped counts, by their place in the data
    uint64_t twos;  // counts of two written over, by their place in the data
    uint64_t keep;  // the bytes kept, by their place in the data

    // Where the stream stands when byte i of `bytes` is the next to decode:
    // a packet starts there, or at the dropped count just before it; or,
    // between the two pixels of a run of two, one pixel of it is left.
    void Resume(PcxStream& stream, size_t pos, size_t i) const {
        if (i >= size) {
            stream.pos = pos + limit;
            return;
        }
        if ((ones | twos) == 0) {
            stream.pos = pos + i;
            return;
        }
        auto at = static_cast<size_t>(std::countr_zero(Pdep(uint64_t{1} << i, keep)));
        if (at > 0 && (ones >> (at - 1) & 1)) {
            --at;
        } else if (at > 0 && (twos >> (at - 1) & 1)) {
            stream.pending = 1;
            stream.value = bytes[i];
            ++at;
        }
        stream.pos = pos + at;
    }
};

// How far ahead the data is asked for: a window takes long enough to decode
// that the processor's own prefetching falls behind.
constexpr size_t kPrefetchAhead = 1024;

// `room` has 128 bytes, for the window with its short runs made literals.
template <bool kDropShortRuns>
inline __attribute__((always_inline)) Window Prepare(const uint8_t* w, [[maybe_unused]] uint8_t* room) {
    _mm_prefetch(reinterpret_cast<const char*>(w) + kPrefetchAhead, _MM_HINT_T0);
    const uint64_t counts = RunCounts(HighPairs(w));
    // A count in the last byte has its value in the next window.
    const unsigned limit = 64 - static_cast<unsigned>(counts >> 63);
    const uint64_t inWindow = ~uint64_t{0} >> (64 - limit);
    Window window{w, limit, limit, counts & inWindow, 0, 0, inWindow};
#if defined(__AVX2__)
    if constexpr (kDropShortRuns) {
        window.ones = window.marks & ByteEquals(w, 0xC1);
        window.twos = window.marks & ByteEquals(w, 0xC2);
        if ((window.ones | window.twos) != 0) {
            window.keep = inWindow & ~window.ones;
            window.size = Compact(w, window.keep, window.twos, room);
            window.marks = Pext(window.marks & ~(window.ones | window.twos), window.keep);
            window.bytes = room;
        }
    }
#endif
    return window;
}

template <bool kDropShortRuns>
bool DecodeWindows(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    const uint8_t* const s = stream.data;
    size_t pos = stream.pos;
    size_t d = done;
    if (stream.size - pos < 128) return false;
    // Each window is prepared while the one before it is decoded, so that
    // the packed bytes are in the cache, not still in the store queue, when
    // they are read back.
    alignas(64) uint8_t rooms[2][128] = {};
    Window window = Prepare<kDropShortRuns>(s + pos, rooms[0]);
    for (unsigned next = 1;; next ^= 1) {
        const size_t nextPos = pos + window.limit;
        const bool more = stream.size - nextPos >= 128;
        const Window following = more ? Prepare<kDropShortRuns>(s + nextPos, rooms[next]) : Window{};
        const uint8_t* bytes = window.bytes;
        uint64_t marks = window.marks;
        unsigned from = 0;
        while (marks != 0) {
            const auto at = static_cast<unsigned>(std::countr_zero(marks));
            marks &= marks - 1;
            const size_t literals = at - from;
            const size_t length = bytes[at] - 0xC0u;
            const uint8_t value = bytes[at + 1];
            CopyBlock(out + d, bytes + from, literals);
            FillBlock(out + d + literals, value, length);
            d += literals + length;
            if (d >= count) {
                const size_t before = d - literals - length;
                if (before + literals >= count) {
                    // The line ends among the literals, or just after them.
                    window.Resume(stream, pos, from + (count - before));
                } else {
                    stream.pending = d - count;
                    stream.value = value;
                    window.Resume(stream, pos, at + 2);
                }
                done = count;
                return true;
            }
            from = at + 2;
        }
        const size_t literals = window.size - from;
        CopyBlock(out + d, bytes + from, literals);
        d += literals;
        if (d >= count) {
            window.Resume(stream, pos, from + (count - (d - literals)));
            done = count;
            return true;
        }
        pos = nextPos;
        if (!more) break;
        window = following;
    }
    stream.pos = pos;
    done = d;
    return false;
}

}  // namespace
}  // namespace vlx
