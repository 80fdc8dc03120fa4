#include "imagefiles/BmpRlePackets.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VLX_RLE_WIDE 1
#endif
#if defined(__x86_64__)
#define VLX_RLE_STAGED 1  // (it keeps 64-bit addresses in vectors)
#endif

namespace vlx {

namespace {

// One 8-bit packet; false in front of one left to the caller. A packet
// costs a couple of cycles, so the common one (a run of at most 64) takes a
// single well-predicted branch.
template <typename Chunks>
[[gnu::always_inline]] inline bool Packet8(const uint8_t*& src, uint8_t*& dst) {
    const uint32_t n = src[0], v = src[1];
    if (n - 1 < 64) [[likely]] {
        Chunks::Run64(dst, static_cast<uint8_t>(v));
    } else if (n != 0) {
        Chunks::Run256(dst, static_cast<uint8_t>(v));
    } else {
        if (v < 3 || v > 64) return false;
        Chunks::Copy64(dst, src + 2);
        dst += v;
        src += 2 + ((v + 1) & ~1u);
        return true;
    }
    dst += n;
    src += 2;
    return true;
}

// No bound checks per packet: the loop first works out how many packets
// surely fit on both sides, then runs that many, two at a time.
template <typename Chunks>
[[gnu::always_inline]] inline void DecodePackets8(Rle8Stream& stream) {
    const uint8_t* src = stream.src;
    uint8_t* dst = stream.dst;
    for (;;) {
        if (src > stream.srcLast || dst > stream.dstLast) break;
        // Every packet takes at least 2 bytes, at most kRlePacketRead, and
        // moves the cursor by at most 255 pixels.
        const size_t packets = std::min(static_cast<size_t>(stream.srcLast - src) / kRlePacketRead,
                                        static_cast<size_t>(stream.dstLast - dst) / 255);
        if (packets < 2) break;
        const uint8_t* const stop = src + 2 * (packets - 1);
        do {
            if (!Packet8<Chunks>(src, dst) || !Packet8<Chunks>(src, dst)) goto done;
        } while (src < stop);
    }
done:
    stream.src = src;
    stream.dst = dst;
}

// One 4-bit packet. Every byte is stored whole: on an odd cursor the first
// byte takes the pixel before it from `pending` (the high nibble of that
// byte, kept in a register), and a packet that ends on an odd cursor leaves
// its last pixel there. Odd and even cursors take the same path.
template <typename Chunks>
[[gnu::always_inline]] inline bool Packet4(const uint8_t*& src, uint8_t* bits, size_t& q, uint32_t& pending) {
    const uint32_t n = src[0], v = src[1];
    const uint32_t odd = q & 1, shift = odd << 2;
    uint8_t* const b = bits + (q >> 1);
    if (n != 0) [[likely]] {
        // On an odd cursor the pair of pixels comes swapped.
        const uint32_t pattern = ((v * 0x101u) >> shift) & 0xFF;
        Chunks::Run128(b, static_cast<uint8_t>(pattern));
        b[0] = static_cast<uint8_t>((pending << 8 | v) >> shift);
        pending = pattern >> 4;
        q += n;
        src += 2;
        return true;
    }
    if (v < 3 || v > 126) return false;
    Chunks::Copy64(b, src + 2, odd);
    const uint32_t first = src[2], last = src[2 + ((v - 1) >> 1)];
    b[0] = static_cast<uint8_t>((pending << 8 | first) >> shift);
    pending = (last >> ((v & 1) << 2)) & 0x0F;
    q += v;
    src += 2 + ((((v + 1) >> 1) + 1) & ~1u);
    return true;
}

template <typename Chunks>
[[gnu::always_inline]] inline void DecodePackets4(Rle4Stream& stream) {
    const uint8_t* src = stream.src;
    size_t q = stream.q;
    uint32_t pending = (q & 1) ? stream.bits[q >> 1] >> 4 : 0;
    for (;;) {
        if (src > stream.srcLast || q > stream.qLast) break;
        const size_t packets = std::min(static_cast<size_t>(stream.srcLast - src) / kRlePacketRead,
                                        (stream.qLast - q) / 255);
        if (packets < 2) break;
        const uint8_t* const stop = src + 2 * (packets - 1);
        do {
            if (!Packet4<Chunks>(src, stream.bits, q, pending) || !Packet4<Chunks>(src, stream.bits, q, pending))
                goto done;
        } while (src < stop);
    }
done:
    stream.src = src;
    stream.q = q;
}

// Plain C++: 16-byte moves that any compiler turns into vector stores.
struct PortableChunks {
    static void Fill(uint8_t* dst, uint8_t value, size_t bytes) {
        uint8_t pattern[16];
        std::memset(pattern, value, sizeof pattern);
        for (size_t i = 0; i < bytes; i += 16) std::memcpy(dst + i, pattern, 16);
    }
    static void Run64(uint8_t* dst, uint8_t value) { Fill(dst, value, 64); }
    static void Run128(uint8_t* dst, uint8_t value) { Fill(dst, value, 128); }
    static void Run256(uint8_t* dst, uint8_t value) { Fill(dst, value, 256); }
    static void Copy64(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 64); }
    // The nibbles of src[0..63], one nibble later when `shift` is set.
    static void Copy64(uint8_t* dst, const uint8_t* src, uint32_t shift) {
        if (!shift) {
            std::memcpy(dst, src, 64);
            return;
        }
        uint8_t out[64];
        for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>((src[i - 1] << 4) | (src[i] >> 4));
        std::memcpy(dst, out, 64);
    }
};

#ifdef VLX_RLE_WIDE
#define VLX_RLE_WIDE_TARGET __attribute__((target("avx512f,avx512bw")))

struct WideChunks {
    VLX_RLE_WIDE_TARGET static void Run64(uint8_t* dst, uint8_t value) {
        _mm512_storeu_si512(dst, _mm512_set1_epi8(static_cast<char>(value)));
    }
    // Long runs are few but come in no order a branch could learn: the same
    // four stores for all of them.
    VLX_RLE_WIDE_TARGET static void Run256(uint8_t* dst, uint8_t value) {
        const __m512i pattern = _mm512_set1_epi8(static_cast<char>(value));
        _mm512_storeu_si512(dst, pattern);
        _mm512_storeu_si512(dst + 64, pattern);
        _mm512_storeu_si512(dst + 128, pattern);
        _mm512_storeu_si512(dst + 192, pattern);
    }
    VLX_RLE_WIDE_TARGET static void Run128(uint8_t* dst, uint8_t value) {
        const __m512i pattern = _mm512_set1_epi8(static_cast<char>(value));
        _mm512_storeu_si512(dst, pattern);
        _mm512_storeu_si512(dst + 64, pattern);
    }
    VLX_RLE_WIDE_TARGET static void Copy64(uint8_t* dst, const uint8_t* src) {
        _mm512_storeu_si512(dst, _mm512_loadu_si512(src));
    }
    VLX_RLE_WIDE_TARGET static void Copy64(uint8_t* dst, const uint8_t* src, uint32_t shift) {
        const __m512i bytes = _mm512_loadu_si512(src);
        const __m512i before = _mm512_loadu_si512(src - 1);
        const __m512i low = _mm512_set1_epi8(0x0F), high = _mm512_set1_epi8(static_cast<char>(0xF0));
        const __m512i shifted = _mm512_or_si512(_mm512_and_si512(high, _mm512_slli_epi16(before, 4)),
                                                _mm512_and_si512(low, _mm512_srli_epi16(bytes, 4)));
        _mm512_storeu_si512(dst, _mm512_mask_blend_epi64(static_cast<__mmask8>(0 - shift), bytes, shifted));
    }
};

// Flattened so that the loops and their stores are compiled together, for
// this target.
[[gnu::flatten]] VLX_RLE_WIDE_TARGET void DecodePackets8Wide(Rle8Stream& stream) {
    DecodePackets8<WideChunks>(stream);
}
[[gnu::flatten]] VLX_RLE_WIDE_TARGET void DecodePackets4Wide(Rle4Stream& stream) {
    DecodePackets4<WideChunks>(stream);
}

#ifdef VLX_RLE_STAGED
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the undefined vectors that some intrinsics start from for
// uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// 4-bit packets in windows of 64 bytes of data, one pixel a byte in a
// staging buffer that is packed into the picture two pixels a byte as it
// fills. Runs and absolute runs then take the same path, a copy of 128
// pixels from a table of runs or from the window's pixels: in a noisy
// picture they follow each other in no order a branch could learn, and a
// branch on the kind of each packet (and on the half of the byte it starts
// in) costs more than all the rest. Which words of a window start packets
// follows from its absolute runs alone, every other packet being one word.
constexpr uint32_t kWindowWords = 32;
constexpr size_t kWindowPixels = kWindowWords * 255;  // at most
// Pixels staged before packing: a small stage packed often (1024) measured
// faster than 4096, and no slower than 256 or 512.
constexpr size_t kStageFlush = 1024;
constexpr size_t kRowEndSkip = 256;                   // skipped pixels an end of row may stage
// Room for two windows started just below the flush mark, the 128 bytes
// the last packet stores and the pixels an end of row skips.
constexpr size_t kStageBytes = kStageFlush + 2 * kWindowPixels + 128 + kRowEndSkip;

// Every run's first 128 pixels, one a byte.
struct RunPixels {
    alignas(64) uint8_t pixels[256][128];
};
constexpr RunPixels MakeRunPixels() {
    RunPixels runs{};
    for (int v = 0; v < 256; ++v)
        for (int i = 0; i < 128; ++i) runs.pixels[v][i] = static_cast<uint8_t>(i & 1 ? v & 0x0F : v >> 4);
    return runs;
}
constexpr RunPixels kRunPixels = MakeRunPixels();

#define VLX_RLE_STAGE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi,bmi2,lzcnt")))

// 64 pixels from 32 bytes, one a byte.
VLX_RLE_STAGE_TARGET inline __m512i ExpandPairs(const uint8_t* pairs) {
    const __m512i x = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs)));
    // (x >> 4 | x << 8) & 0x0F, in one three-way logic operation
    return _mm512_ternarylogic_epi32(_mm512_srli_epi16(x, 4), _mm512_slli_epi16(x, 8), _mm512_set1_epi8(0x0F), 0xA8);
}

// 128 staged pixels into 64 bytes: pairs joined by a multiply-add into
// words, the words narrowed (the narrowing works in 128-bit lanes, put back
// in order by the quadword permute).
VLX_RLE_STAGE_TARGET inline __m512i PackChunk(const uint8_t* pixels) {
    const __m512i weights = _mm512_set1_epi16(0x0110);
    const __m512i low = _mm512_maddubs_epi16(_mm512_loadu_si512(pixels), weights);
    const __m512i high = _mm512_maddubs_epi16(_mm512_loadu_si512(pixels + 64), weights);
    return _mm512_permutexvar_epi64(_mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0), _mm512_packus_epi16(low, high));
}

// `count` staged pixels into (count + 1) / 2 bytes; on an odd count the
// last byte's low half is a stray pixel.
VLX_RLE_STAGE_TARGET inline void PackPixels(uint8_t* out, const uint8_t* pixels, size_t count) {
    size_t i = 0;
    for (; i + 128 <= count; i += 128) _mm512_storeu_si512(out + i / 2, PackChunk(pixels + i));
    if (i < count) {
        const size_t bytes = (count - i + 1) / 2;
        _mm512_mask_storeu_epi8(out + i / 2, (uint64_t{2} << (bytes - 1)) - 1, PackChunk(pixels + i));
    }
}

// The addresses of the pixels of words 8 * G to 8 * G + 7: offsets from
// the run table or the window's pixels.
template <int G>
VLX_RLE_STAGE_TARGET inline void StorePixelsAt(const uint8_t** at, __m512i from, __mmask32 absolute, __m512i runBase,
                                               __m512i windowBase) {
    const __m512i offsets = _mm512_cvtepu16_epi64(_mm512_extracti32x4_epi32(from, G));
    const __m512i bases = _mm512_mask_blend_epi64(static_cast<__mmask8>(absolute >> (8 * G)), runBase, windowBase);
    _mm512_store_si512(at + 8 * G, _mm512_add_epi64(bases, offsets));
}

// What a window holds: the words that start packets (before an escape),
// and where the data goes on (the packet after the window's, or the escape).
struct WindowPlan {
    uint32_t starts;
    uint32_t longRuns;  // runs of more than 128 pixels
    bool stopped;
    const uint8_t* next;
};

// Per word of the window at `src`: where the pixels of its packet come
// from (its own pixels spread into `window`) and their number.
VLX_RLE_STAGE_TARGET inline WindowPlan PlanWindow(const uint8_t* src, uint8_t* window, const uint8_t** pixelsAt,
                                                  uint8_t* counts) {
    const __m512i lowByte = _mm512_set1_epi16(0x00FF), three = _mm512_set1_epi16(3), one = _mm512_set1_epi16(1);
    const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                                           11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // Where an absolute run's pixels start in the window: 4 pixels a word,
    // its header's 4 first.
    const __m512i absoluteFrom = _mm512_set_epi16(128, 124, 120, 116, 112, 108, 104, 100, 96, 92, 88, 84, 80, 76, 72, 68,
                                                  64, 60, 56, 52, 48, 44, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4);
    // Is a word an absolute run (or an escape, or an absolute run too long
    // for the copies), the words it takes.
    const __m512i words = _mm512_loadu_si512(src);
    const __m512i second = _mm512_srli_epi16(words, 8);
    const __mmask32 absolute = _mm512_testn_epi16_mask(words, lowByte);
    const __mmask32 stop =
        _mm512_mask_cmpgt_epu16_mask(absolute, _mm512_sub_epi16(second, three), _mm512_set1_epi16(126 - 3));
    // (Windows of runs alone, paper and text, need not spread their pixels.)
    if (absolute != 0)
        for (int i = 0; i < 4; ++i) _mm512_store_si512(window + 64 * i, ExpandPairs(src + 32 * i));
    const __m512i takes = _mm512_add_epi16(_mm512_srli_epi16(_mm512_add_epi16(second, three), 2), one);
    const __m512i from = _mm512_mask_blend_epi16(absolute, _mm512_slli_epi16(second, 7), absoluteFrom);
    _mm256_store_si256(reinterpret_cast<__m256i*>(counts),
                       _mm512_cvtepi16_epi8(_mm512_mask_blend_epi16(absolute, _mm512_and_si512(words, lowByte), second)));
    const __m512i runBase = _mm512_set1_epi64(reinterpret_cast<intptr_t>(kRunPixels.pixels[0]));
    const __m512i windowBase = _mm512_set1_epi64(reinterpret_cast<intptr_t>(window));
    StorePixelsAt<0>(pixelsAt, from, absolute, runBase, windowBase);
    StorePixelsAt<1>(pixelsAt, from, absolute, runBase, windowBase);
    StorePixelsAt<2>(pixelsAt, from, absolute, runBase, windowBase);
    StorePixelsAt<3>(pixelsAt, from, absolute, runBase, windowBase);
    // The absolute runs in order: a word inside one's pixels that looks
    // like another is skipped; the pixels' words start no packet. Taking
    // every absolute run for a real one, a word is inside one's pixels when
    // it comes before the furthest end of those before it (a running
    // maximum); when no absolute run is inside another, that is the answer,
    // and the next window starts at the end of the last (found from the data
    // itself, the shortest way: the window after waits for it).
    const uint32_t real = absolute & ~stop;
    uint32_t covered = 0;
    if (real != 0) {
        const uint32_t last = 31 - static_cast<uint32_t>(std::countl_zero(real));
        covered = last + 1 + ((src[2 * last + 1] + 3u) >> 2);
    }
    uint32_t stopAt = stop != 0 ? static_cast<uint32_t>(std::countr_zero(stop)) : kWindowWords;
    __m512i ends = _mm512_maskz_add_epi16(real, lanes, takes);
#pragma GCC unroll 5
    for (int shift = 1; shift < 32; shift *= 2)
        ends = _mm512_max_epu16(ends, _mm512_maskz_permutexvar_epi16(
                                          ~__mmask32{0} << shift,
                                          _mm512_sub_epi16(lanes, _mm512_set1_epi16(static_cast<short>(shift))), ends));
    const __mmask32 insideWords = _mm512_cmplt_epu16_mask(
        lanes, _mm512_maskz_permutexvar_epi16(~__mmask32{1}, _mm512_sub_epi16(lanes, one), ends));
    uint64_t inside = insideWords;
    if (absolute & insideWords) [[unlikely]] {
        alignas(64) uint16_t taken[kWindowWords];
        _mm512_store_si512(taken, takes);
        inside = 0;
        covered = 0;
        stopAt = kWindowWords;
        for (uint32_t candidates = absolute; candidates != 0; candidates &= candidates - 1) {
            const uint32_t j = static_cast<uint32_t>(std::countr_zero(candidates));
            if (j < covered) continue;
            if ((stop >> j) & 1) {
                stopAt = j;
                break;
            }
            const uint32_t t = taken[j];
            inside |= ((uint64_t{1} << (t - 1)) - 1) << (j + 1);
            covered = j + t;
        }
    }
    const bool stopped = stopAt < kWindowWords;
    const __mmask32 longRuns = _mm512_mask_cmpgt_epu16_mask(~absolute, _mm512_and_si512(words, lowByte),
                                                            _mm512_set1_epi16(128));
    const auto starts = static_cast<uint32_t>(~inside & ((uint64_t{1} << stopAt) - 1));
    return {starts, starts & longRuns, stopped,
            src + 2 * (stopped ? stopAt : std::max(kWindowWords, covered))};
}

// Two windows' packets, and where the data goes on after them.
struct WindowPair {
    alignas(64) uint8_t windows[2][256];
    alignas(64) const uint8_t* pixelsAt[2 * kWindowWords];
    alignas(64) uint8_t counts[2 * kWindowWords];
    uint64_t starts;
    uint64_t longRuns;
    bool stopped;
    const uint8_t* next;
};

// The pair at `src` (the second window only when the first goes on into
// it and it lies in the data).
template <typename Fits>
VLX_RLE_STAGE_TARGET inline void PlanPair(const uint8_t* src, WindowPair& pair, const Fits& fits) {
    WindowPlan plan = PlanWindow(src, pair.windows[0], pair.pixelsAt, pair.counts);
    pair.starts = plan.starts;
    pair.longRuns = plan.longRuns;
    if (!plan.stopped && fits(plan.next)) {
        plan = PlanWindow(plan.next, pair.windows[1], pair.pixelsAt + kWindowWords, pair.counts + kWindowWords);
        pair.starts |= uint64_t{plan.starts} << kWindowWords;
        pair.longRuns |= uint64_t{plan.longRuns} << kWindowWords;
    }
    pair.stopped = plan.stopped;
    pair.next = plan.next;
}

// Two windows at a time, their packets stored in one loop: a loop's end is
// a branch mispredicted once. The next pair is planned before this one's
// packets are stored, so that the mispredicted end does not hold up the
// planning (a chain of dependent steps through each window's data): what
// comes after a mispredicted branch waits for it, what comes before does
// not.
[[gnu::flatten]] VLX_RLE_STAGE_TARGET void DecodePackets4Staged(Rle4Stream& stream) {
    // Every packet of a window starts in its first 64 bytes: it reads no
    // more than kRlePacketRead from there.
    const auto fits = [&stream](const uint8_t* at) {
        return at <= stream.srcLast && static_cast<size_t>(stream.srcLast - at) >= 2 * kWindowWords - 2;
    };
    const uint8_t* src = stream.src;
    if (!fits(src)) return;
    alignas(64) uint8_t stage[kStageBytes];
    WindowPair pairs[2];
    size_t base = stream.q & ~size_t{1};  // the pixel of stage[0], the first of a byte
    size_t fill = stream.q & 1;
    if (fill) stage[0] = static_cast<uint8_t>(stream.bits[base >> 1] >> 4);
    WindowPair* pair = &pairs[0];
    PlanPair(src, *pair, fits);
    // The windows' packets start before qLast.
    while (base + fill + 2 * kWindowPixels <= stream.qLast) {
        if (fill >= kStageFlush) {
            const size_t packed = fill & ~size_t{127};
            PackPixels(stream.bits + (base >> 1), stage, packed);
            _mm512_store_si512(stage, _mm512_loadu_si512(stage + packed));
            _mm512_store_si512(stage + 64, _mm512_loadu_si512(stage + packed + 64));
            base += packed;
            fill -= packed;
        }
        // The next pair, after an end of row if this one stops at one (it
        // is thrown away if the end of row turns out not to be taken).
        WindowPair* const following = pair == &pairs[0] ? &pairs[1] : &pairs[0];
        const uint8_t* const after = pair->stopped ? pair->next + 2 : pair->next;
        const bool planned = (!pair->stopped || pair->next[1] == 0) && fits(after);
        if (planned) PlanPair(after, *following, fits);
        // 128 pixels a packet; the rest of a longer run afterwards, in two
        // stores that end where the run does (a branch on the length in
        // here would be mispredicted on each one).
        uint8_t* const first = stage + fill;
        uint8_t* d = first;
        const uint64_t packets = pair->starts;
        for (uint64_t starts = packets; starts != 0; starts &= starts - 1) {
            const auto j = static_cast<uint64_t>(_tzcnt_u64(starts));
            const uint8_t* const pixels = pair->pixelsAt[j];
            _mm512_storeu_si512(d, _mm512_loadu_si512(pixels));
            _mm512_storeu_si512(d + 64, _mm512_loadu_si512(pixels + 64));
            d += pair->counts[j];
        }
        fill = static_cast<size_t>(d - stage);
        for (uint64_t longRuns = pair->longRuns; longRuns != 0; longRuns &= longRuns - 1) {
            const auto j = static_cast<uint64_t>(_tzcnt_u64(longRuns));
            // Where the run starts: the pixels of the packets before it.
            const __m512i before =
                _mm512_maskz_mov_epi8(packets & ((uint64_t{1} << j) - 1), _mm512_load_si512(pair->counts));
            uint8_t* const at = first + _mm512_reduce_add_epi64(_mm512_sad_epu8(before, _mm512_setzero_si512()));
            const uint32_t rest = pair->counts[j] - 128u;
            // From an odd pixel on, the run of the swapped pair.
            const auto v = static_cast<uint32_t>(pair->pixelsAt[j] - kRunPixels.pixels[0]) / 128;
            const uint8_t* const pixels = kRunPixels.pixels[rest & 1 ? (v >> 4 | v << 4) & 0xFF : v];
            _mm512_storeu_si512(at + rest, _mm512_loadu_si512(pixels));
            _mm512_storeu_si512(at + rest + 64, _mm512_loadu_si512(pixels + 64));
        }
        src = pair->next;
        if (pair->stopped) {
            // An end of row short of the last row moves the cursor to the
            // next row's start, the pixels it skips 0 (as many as fit); the
            // rest is the caller's.
            if (src[1] != 0 || stream.rowPixels == 0) break;
            const size_t q = base + fill;
            size_t row = stream.row;
            if (q > row + stream.rowPixels) row += (q - row - 1) / stream.rowPixels * stream.rowPixels;
            if (row >= stream.lastRow || row + stream.rowPixels - q > kRowEndSkip) break;
            for (size_t k = 0; k < kRowEndSkip; k += 64) _mm512_storeu_si512(stage + fill + k, _mm512_setzero_si512());
            fill += row + stream.rowPixels - q;
            stream.row = row + stream.rowPixels;
            src += 2;
        }
        if (!planned) break;
        pair = following;
    }
    if (src == stream.src) return;  // nothing decoded
    PackPixels(stream.bits + (base >> 1), stage, fill);
    stream.src = src;
    stream.q = base + fill;
}

// (Every processor with AVX-512 also counts leading zeros, which not every
// compiler lets one ask about.)
bool HasStagedPackets() {
    static const bool staged = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi") &&
                               __builtin_cpu_supports("bmi2");
    return staged;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

bool HasWideStores() {
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return wide;
}
#endif

}  // namespace

void DecodeRle8Packets(Rle8Stream& stream, RleKernel kernel) {
#ifdef VLX_RLE_WIDE
    if (kernel == RleKernel::Best && HasWideStores()) {
        DecodePackets8Wide(stream);
        return;
    }
#else
    (void)kernel;
#endif
    DecodePackets8<PortableChunks>(stream);
}

void DecodeRle4Packets(Rle4Stream& stream, RleKernel kernel) {
#ifdef VLX_RLE_WIDE
    if (kernel == RleKernel::Best && HasWideStores()) {
#ifdef VLX_RLE_STAGED
        // The staged loop leaves the last packets before the limits (and
        // the escapes but ends of rows) to this one.
        if (HasStagedPackets()) DecodePackets4Staged(stream);
#endif
        DecodePackets4Wide(stream);
        return;
    }
#else
    (void)kernel;
#endif
    DecodePackets4<PortableChunks>(stream);
}

}  // namespace vlx
