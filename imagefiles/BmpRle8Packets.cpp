#include "imagefiles/BmpRle8Packets.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VLX_RLE8_WIDE 1
#endif

namespace vlx {

namespace {

// A packet costs a couple of cycles, so the loop keeps one well-predicted
// branch per packet (run or not) and no bound checks: it first works out
// how many packets surely fit on both sides, then runs that many.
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
        if (packets == 0) break;
        const uint8_t* const stop = src + 2 * packets;
        do {
            const uint32_t n = src[0], v = src[1];
            if (n != 0) [[likely]] {
                Chunks::Run(dst, static_cast<uint8_t>(v), n);
                dst += n;
                src += 2;
            } else {
                if (v < 3 || v > 64) goto done;
                Chunks::Copy64(dst, src + 2);
                dst += v;
                src += 2 + ((v + 1) & ~1u);
            }
        } while (src < stop);
    }
done:
    stream.src = src;
    stream.dst = dst;
}

// Plain C++: 16-byte moves that any compiler turns into vector stores.
struct PortableChunks {
    static void Run(uint8_t* dst, uint8_t value, size_t n) {
        uint8_t pattern[32];
        std::memset(pattern, value, sizeof pattern);
        std::memcpy(dst, pattern, 32);
        for (size_t i = 32; i < n; i += 16) std::memcpy(dst + i, pattern, 16);
    }
    static void Copy64(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 64); }
};

#ifdef VLX_RLE8_WIDE
#define VLX_RLE8_WIDE_TARGET __attribute__((target("avx512f,avx512bw")))

// One 64-byte store covers most runs; longer ones take up to three more,
// the last ending on the run's end.
struct WideChunks {
    VLX_RLE8_WIDE_TARGET static void Run(uint8_t* dst, uint8_t value, size_t n) {
        const __m512i pattern = _mm512_set1_epi8(static_cast<char>(value));
        _mm512_storeu_si512(dst, pattern);
        if (n > 64) [[unlikely]] {
            _mm512_storeu_si512(dst + 64, pattern);
            if (n > 128) {
                _mm512_storeu_si512(dst + 128, pattern);
                _mm512_storeu_si512(dst + n - 64, pattern);
            }
        }
    }
    VLX_RLE8_WIDE_TARGET static void Copy64(uint8_t* dst, const uint8_t* src) {
        _mm512_storeu_si512(dst, _mm512_loadu_si512(src));
    }
};

// Flattened so that the loop and its stores are compiled together, for this
// target.
VLX_RLE8_WIDE_TARGET [[gnu::flatten]] void DecodePacketsWide(Rle8Stream& stream) {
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
