#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace vlx {

// Decodes GIF LZW data from the sub-blocks starting at data[pos] into rows
// of `width` pixels (1 to 65535): the n-th row of the stream goes to
// rows[n], so a caller deinterlaces by the order of its row pointers. `pos`
// ends after the block terminator, or at the end of the data. Returns the
// number of pixels produced, at most width x rows.size(); undecodable data
// ends the decoding there. Nothing is written outside the rows' first
// `width` bytes; the rows lie in one block, which is read anywhere from the
// lowest row to the end of the highest.
size_t LzwDecode(std::span<const uint8_t> data, size_t& pos, int minCodeSize, std::span<uint8_t* const> rows,
                 int32_t width);

// The same on the path that every processor takes, whichever registers this
// one offers (LzwDecode uses wider ones where it can): the same pixels.
size_t LzwDecodePortable(std::span<const uint8_t> data, size_t& pos, int minCodeSize,
                         std::span<uint8_t* const> rows, int32_t width);

}  // namespace vlx
