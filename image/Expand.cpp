/*
 * Widens a 1-, 4- or 8-bit indexed picture to the depth chosen by type. For 24 bits, each index is
 * replaced by its palette colour. For 4 or 8 bits, the indices stay the same and the old colour
 * table is copied over. Each row is first unpacked to one byte per index, then either looked up in
 * a 256-entry colour copy or repacked into the new block.
 */
#include <vector>

#include "image/CImage.h"

namespace vlx {
namespace {

// Any type between Colour24 and BlackWhite without its own case gets 8 bits.
int BitsForType(int type) {
    switch (type) {
        case Colour24: return 24;
        case Colour16:
        case Grey16: return 4;
        case BlackWhite: return 1;
        default: return 8;
    }
}

// Reads a row of 1-, 4- or 8-bit indices into one byte each.
void UnpackRow(const uint8_t* row, int bits, int32_t width, uint8_t* out) {
    switch (bits) {
        case 1:
            // The leftmost pixel sits in bit 7; x = 10 reads byte 1, bit 5.
            for (int32_t x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 4:
            // Even x is the high nibble and odd x the low nibble; x = 3 reads the low nibble of
            // byte 1.
            for (int32_t x = 0; x < width; ++x) out[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
            break;
        default:
            for (int32_t x = 0; x < width; ++x) out[x] = row[x];
            break;
    }
}

// Writes one byte per index into a zero-filled 4- or 8-bit row.
void PackRow(const uint8_t* in, int32_t width, int bits, uint8_t* row) {
    if (bits == 8) {
        for (int32_t x = 0; x < width; ++x) row[x] = in[x];
    } else if (bits == 4) {
        for (int32_t x = 0; x < width; ++x)
            row[x >> 1] = static_cast<uint8_t>(row[x >> 1] | ((x & 1) ? in[x] : in[x] << 4));
    } else {
        for (int32_t x = 0; x < width; ++x)
            row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | ((in[x] & 1) << (7 - (x & 7))));
    }
}

}  // namespace

bool CImage::Expand(int type) {
    if (type < Colour24 || type > BlackWhite) return false;
    const auto layout = GetLayout();
    if (!layout || layout->bitCount > 8) return false;
    const int bits = BitsForType(type);
    // For example, an 8-bit picture cannot become 4 bits. BlackWhite is accepted only for a 1-bit
    // picture, which keeps its depth.
    if (bits != 24 && bits < layout->bitCount) return false;  // that would lose indices
    // 24-bit output has no colour table; otherwise the table has 2, 16 or 256 entries.
    const uint32_t entries = bits == 24 ? 0 : 1u << bits;
    const auto out = ComputeDibLayout(layout->width, layout->height, bits, entries);
    if (!out) return false;
    MemoryBlock block = MemoryBlock::Allocate(out->totalBytes);
    if (!block) return false;

    BitmapInfoHeader h = ReadInfoHeader(dib_.data());
    h.bitCount = static_cast<uint16_t>(bits);
    h.clrUsed = entries;
    h.sizeImage = static_cast<uint32_t>(out->imageBytes);
    WriteInfoHeader(block.data(), h);
    const RgbQuad* palette = DibPalette(dib_.data());
    // Only entries present in both tables are copied; a 16-entry source going to 8 bits fills
    // entries 0 to 15.
    for (uint32_t i = 0; i < layout->entries && i < entries; ++i) DibPalette(block.data())[i] = palette[i];

    // A pixel may hold an index past a short colour table: it reads black.
    RgbQuad colours[256] = {};
    // 256 slots cover every index an 8-bit pixel can hold, so the lookup below never leaves the
    // array.
    for (uint32_t i = 0; i < layout->entries && i < 256; ++i) colours[i] = palette[i];

    std::vector<uint8_t> indices(static_cast<size_t>(layout->width));
    const uint8_t* src = dib_.data() + layout->bitsOffset;
    uint8_t* dst = block.data() + out->bitsOffset;
    for (int32_t y = 0; y < layout->height; ++y) {
        UnpackRow(src + layout->stride * static_cast<size_t>(y), layout->bitCount, layout->width, indices.data());
        uint8_t* row = dst + out->stride * static_cast<size_t>(y);
        if (bits == 24) {
            for (int32_t x = 0; x < layout->width; ++x, row += 3) {
                const RgbQuad& q = colours[indices[static_cast<size_t>(x)]];
                row[0] = q.blue;
                row[1] = q.green;
                row[2] = q.red;
            }
        } else {
            PackRow(indices.data(), layout->width, bits, row);
        }
    }

    if (bits == 24 && (transparent_ & kTransparentDefined)) {
        // Before the widening, the low bits of transparent_ hold a palette index. After it, they
        // hold the colour word, with red in the low byte, green next and blue in bits 16 to 23.
        // Indexed targets keep the index, since the indices are unchanged.
        const uint32_t index = transparent_ & ~kTransparentDefined;
        if (index < 256) {
            const RgbQuad& q = colours[index];
            transparent_ = kTransparentDefined | q.red | (uint32_t{q.green} << 8) | (uint32_t{q.blue} << 16);
        } else {
            transparent_ = 0;  // no pixel can hold that index
        }
    }
    dib_ = std::move(block);
    return true;
}

}  // namespace vlx
