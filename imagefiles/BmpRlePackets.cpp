#include "imagefiles/BmpRlePackets.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VLX_RLE_WIDE 1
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
    const uint32_t odd = q & 1;
    uint8_t* const b = bits + (q >> 1);
    if (n != 0) [[likely]] {
        // On an odd cursor the pair of pixels comes swapped.
        const uint32_t pattern = odd ? ((v << 4) | (v >> 4)) & 0xFF : v;
        Chunks::Run128(b, static_cast<uint8_t>(pattern));
        b[0] = static_cast<uint8_t>(odd ? (pending << 4) | (pattern & 0x0F) : pattern);
        pending = pattern >> 4;
        q += n;
        src += 2;
        return true;
    }
    if (v < 3 || v > 126) return false;
    Chunks::Copy64(b, src + 2, odd);
    const uint32_t first = src[2], last = src[2 + ((v - 1) >> 1)];
    b[0] = static_cast<uint8_t>(odd ? (pending << 4) | (first >> 4) : first);
    pending = ((v - 1) & 1) ? last & 0x0F : last >> 4;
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
        DecodePackets4Wide(stream);
        return;
    }
#else
    (void)kernel;
#endif
    DecodePackets4<PortableChunks>(stream);
}

}  // namespace vlx
