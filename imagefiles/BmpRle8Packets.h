#pragma once
#include <cstddef>
#include <cstdint>

namespace vlx {

// The inner loop of the RLE8 reader: the runs and short absolute runs that
// make up nearly all of a file, stored with whole-chunk writes that may
// leave stray bytes past the cursor (the caller writes or clears every byte
// past the cursor later).
//
// Starting at `src` (a packet) and `dst`, decodes packets while a packet
// can neither read past `srcLast` + 66 nor write past `dstLast` + 320, and
// stops in front of the first packet it leaves to the caller: an escape
// (end of row, end of bitmap, delta) or an absolute run of more than 64
// pixels. Rows play no part: pixels go to consecutive bytes.
struct Rle8Stream {
    const uint8_t* src;
    const uint8_t* srcLast;
    uint8_t* dst;
    uint8_t* dstLast;
};

inline constexpr size_t kRle8PacketRead = 66;    // bytes a packet may read from its start
inline constexpr size_t kRle8PacketReach = 320;  // bytes a packet may write from the cursor

// Which loop does the work: the widest one the processor has, or the plain
// one (same bytes; kept selectable so that both are tested on any machine).
enum class Rle8Kernel { Best, Portable };

void DecodeRle8Packets(Rle8Stream& stream, Rle8Kernel kernel = Rle8Kernel::Best);

}  // namespace vlx
