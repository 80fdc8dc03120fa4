#include "imagefiles/BmpRle8Packets.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VLX_RLE8_WIDE 1
#endif

namespace vlx {

namespace {

// One packet; false in front of one left to the caller. A packet costs a
// couple of cycles, so the common one (a run of at most 64) takes a single
// well-predicted branch.
template <typename Chunks>
[[gnu::always_inline]] inline bool Packet(const uint8_t*& src, uint8_t*& dst) {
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
[[gnu::always_inline]] inline void DecodePackets(Rle8Stream& stream) {
    const uint8_t* src = stream.src;
    uint8_t* dst = stream.dst;
    for (;;) {
        if (src > stream.srcLast || dst > stream.dstLast) break;
        // Every packet takes at least 2 bytes, at most kRle8PacketRead, and
        // moves the cursor by at most 255 pixels.
        const size_t packets = std::min(static_cast<size_t>(stream.srcLast - src) / kRle8PacketRead,
                                        static_cast<size_t>(stream.dstLast - dst) / 255);
        if (packets < 2) break;
        const uint8_t* const stop = src + 2 * (packets - 1);
        do {
            if (!Packet<Chunks>(src, dst) || !Packet<Chunks>(src, dst)) goto done;
        } while (src < stop);
    }
done:
    stream.src = src;
    stream.dst = dst;
}

// Plain C++: 16-byte moves that any compiler turns into vector stores.
struct PortableChunks {
    static void Fill(uint8_t* dst, uint8_t value, size_t bytes) {
        uint8_t pattern[16];
        std::memset(pattern, value, sizeof pattern);
        for (size_t i = 0; i < bytes; i += 16) std::memcpy(dst + i, pattern, 16);
    }
    static void Run64(uint8_t* dst, uint8_t value) { Fill(dst, value, 64); }
    static void Run256(uint8_t* dst, uint8_t value) { Fill(dst, value, 256); }
    static void Copy64(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 64); }
};

#ifdef VLX_RLE8_WIDE
#define VLX_RLE8_WIDE_TARGET __attribute__((target("avx512f,avx512bw")))

struct WideChunks {
    VLX_RLE8_WIDE_TARGET static void Run64(uint8_t* dst, uint8_t value) {
        _mm512_storeu_si512(dst, _mm512_set1_epi8(static_cast<char>(value)));
    }
    // Long runs are few but come in no order a branch could learn: the same
    // four stores for all of them.
    VLX_RLE8_WIDE_TARGET static void Run256(uint8_t* dst, uint8_t value) {
        const __m512i pattern = _mm512_set1_epi8(static_cast<char>(value));
        _mm512_storeu_si512(dst, pattern);
        _mm512_storeu_si512(dst + 64, pattern);
        _mm512_storeu_si512(dst + 128, pattern);
        _mm512_storeu_si512(dst + 192, pattern);
    }
    VLX_RLE8_WIDE_TARGET static void Copy64(uint8_t* dst, const uint8_t* src) {
        _mm512_storeu_si512(dst, _mm512_loadu_si512(src));
    }
};

// Flattened so that the loop and its stores are compiled together, for this
// target.
[[gnu::flatten]] VLX_RLE8_WIDE_TARGET void DecodePacketsWide(Rle8Stream& stream) {
    DecodePackets<WideChunks>(stream);
}

bool HasWideStores() {
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return wide;
}
#endif

}  // namespace

void DecodeRle8Packets(Rle8Stream& stream, Rle8Kernel kernel) {
#ifdef VLX_RLE8_WIDE
    if (kernel == Rle8Kernel::Best && HasWideStores()) {
        DecodePacketsWide(stream);
        return;
    }
#else
    (void)kernel;
#endif
    DecodePackets<PortableChunks>(stream);
}

}  // namespace vlx
