#pragma once
#include <cstddef>
#include <cstdint>

namespace vlx {

// The inner loops of the RLE reader: the runs and short absolute runs that
// make up nearly all of a file, stored with whole-chunk writes that may
// leave stray bytes past the cursor (the caller writes or clears every byte
// past the cursor later). Each decodes packets while a packet can neither
// read past `srcLast` + kRlePacketRead nor write past its limit, and stops
// in front of the first packet it leaves to the caller: an escape (end of
// row, end of bitmap, delta) or an absolute run longer than it takes. Rows
// play no part (but in the widest 4-bit loop, see Rle4Stream): pixels go
// one after the other.

inline constexpr size_t kRlePacketRead = 66;  // bytes a packet may read from its start

// 8-bit pixels: bytes from `dst`, packets starting at most at `dstLast`.
struct Rle8Stream {
    const uint8_t* src;
    const uint8_t* srcLast;
    uint8_t* dst;
    uint8_t* dstLast;
};
inline constexpr size_t kRle8PacketReach = 320;  // bytes a packet may write from the cursor

// 4-bit pixels: nibbles from the high one of bits[0]; the cursor `q` counts
// pixels, packets start at most at `qLast`. The widest loop also takes the
// ends of rows short of the last row: rows of `rowPixels` pixels (padding
// included), `row` the start of the cursor's row or of one before it (moved
// on at each end of row it takes), `lastRow` the start of the last one.
struct Rle4Stream {
    const uint8_t* src;
    const uint8_t* srcLast;
    uint8_t* bits;
    size_t q;
    size_t qLast;
    size_t row = 0;
    size_t rowPixels = 0;
    size_t lastRow = 0;
};
inline constexpr size_t kRle4PacketReach = 130;  // bytes a packet may write from the cursor's byte

// Which loop does the work: the widest one the processor has, or the plain
// one (same bytes; kept selectable so that both are tested on any machine).
enum class RleKernel { Best, Portable };

void DecodeRle8Packets(Rle8Stream& stream, RleKernel kernel = RleKernel::Best);
void DecodeRle4Packets(Rle4Stream& stream, RleKernel kernel = RleKernel::Best);

}  // namespace vlx
