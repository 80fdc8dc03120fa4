// Windows bitmap files: 40-byte headers and their later 52- to 124-byte
// forms (uncompressed, RLE8, RLE4, bit fields), top-down rows, and the
// 12-byte OS/2 core header. Everything becomes a bottom-up 40-byte bitmap.
#include <algorithm>
#include <cstring>

#include "image/CImage.h"
#include "imagefiles/BmpRleDecoder.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/PictureAccess.h"
#include "imagefiles/UnfilledPicture.h"

namespace vlx {

namespace {

// Size of the file header that precedes every info header; the info header's fields are read at
// offsets counted from the start of the file, so field k of the info header lies at 14 + k.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// Where the pixels start: the file header's offset when it is plausible,
// else right after the colour table.
size_t PixelOffset(std::span<const uint8_t> d, size_t afterTable) {
    // The declared offset is accepted only when it lies at or past the colour table and inside the
    // data. With afterTable 54 and a 2000-byte file, 1078 is kept, while 20 or 2500 falls back to
    // 54.
    const uint32_t declared = Le32(d, 10);
    if (declared >= afterTable && declared < d.size()) return declared;
    return afterTable;
}

// One channel of a bit-field pixel scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    // shift is the index of the lowest set bit, and width counts the set bits that follow it
    // without a gap. For 0x03E0, shift is 5 and width is 5; bits above a gap are ignored. A zero
    // mask yields width 0, and that channel reads as 0.
    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + width < 32 && ((m >> (shift + width)) & 1)) ++width;
    }
    uint8_t Of(uint32_t px) const {
        if (!width) return 0;
        const uint32_t v = (px & mask) >> shift;
        // Wider channels keep their top 8 bits.
        if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
        // Narrower channels are scaled so that their maximum maps to 255. For a 5-bit value, 31
        // gives 255 and 16 gives 16*255/31 = 131.
        return static_cast<uint8_t>(v * 255 / ((1u << width) - 1));
    }
};

bool ReadCoreBitmap(std::span<const uint8_t> d, CImage& image) {
    // The 12-byte core header holds 16-bit width, height, planes and bit count at 18, 20, 22 and
    // 24.
    if (d.size() < kFileHeaderSize + 12) return false;
    const uint16_t width = Le16(d, 18), height = Le16(d, 20);
    const uint16_t bits = Le16(d, 24);
    if (width == 0 || height == 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    // Only 1-, 4- and 8-bit pictures get a palette of 2^bits entries; 24-bit pictures get none.
    const uint32_t entries = bits <= 8 ? 1u << bits : 0;
    auto pic = BuildPicture(width, height, bits, entries, kDefaultPelsPerMeter, kDefaultPelsPerMeter);
    if (!pic) return false;
    // A table shorter than 2^bits ends where the pixels start.
    size_t tableEnd = kFileHeaderSize + 12 + 3 * size_t{entries};
    const uint32_t declared = Le32(d, 10);
    if (declared >= kFileHeaderSize + 12 && declared < tableEnd) tableEnd = declared;
    // This counts the whole 3-byte entries that lie both before tableEnd and inside the data, so a
    // short file fills fewer palette slots. tableEnd is at least 26 and the data holds at least 26
    // bytes, so the subtraction cannot wrap.
    const uint32_t available = static_cast<uint32_t>((std::min(tableEnd, d.size()) - 26) / 3);
    RgbQuad* palette = pic->Palette();
    for (uint32_t i = 0; i < std::min(entries, available); ++i) {
        const size_t at = 26 + 3 * size_t{i};
        // Each 3-byte core entry is widened to a 4-byte quad with a zero fourth byte.
        palette[i] = RgbQuad{d[at], d[at + 1], d[at + 2], 0};
    }
    const size_t offset = PixelOffset(d, tableEnd);
    if (offset < d.size()) {
        // Core rows are already bottom-up and padded like the target, so they are copied in one
        // block. Truncated data copies only what is present.
        const size_t count = std::min(pic->layout.imageBytes, d.size() - offset);
        std::memcpy(pic->RowFromBottom(0), d.data() + offset, count);
    }
    if (!image.AttachDib(std::move(pic->block), ColourTypeFromBitCount(bits))) return false;
    image.SetSourceFormat(FormatOs2Bmp);
    return true;
}

bool CopyRows(std::span<const uint8_t> d, size_t offset, int srcBits, bool topDown,
              const uint32_t masks[3], PictureBuild& pic) {
    const DibLayout& l = pic.layout;
    // An empty stride means the width and bit count give no usable layout, and the copy fails.
    const auto srcStride = DibStride(l.width, srcBits);
    if (!srcStride || offset > d.size()) return false;
    // The last row may lack its padding.
    const size_t rowBytes = (static_cast<size_t>(l.width) * srcBits + 7) / 8;
    // The last row needs only its pixel bytes. For example, width 3 at 24 bits gives rowBytes 9
    // and stride 12, so height 2 needs 12 + 9 = 21 bytes. The 64-bit product keeps large sizes
    // from wrapping.
    const uint64_t needed = uint64_t{*srcStride} * (l.height - 1) + rowBytes;
    if (needed > d.size() - offset) return false;
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int32_t r = 0; r < l.height; ++r) {
        const uint8_t* src = d.data() + offset + *srcStride * static_cast<size_t>(r);
        // Top-down source rows are filled from the top, so the result is always bottom-up.
        uint8_t* dst = topDown ? pic.RowFromTop(r) : pic.RowFromBottom(r);
        // For 1, 4, 8 and 24 bits the rows match the output format and are copied raw; only 16-
        // and 32-bit rows are converted.
        if (srcBits == l.bitCount) {
            std::memcpy(dst, src, rowBytes);
            continue;
        }
        for (int32_t x = 0; x < l.width; ++x) {
            const uint8_t* s = src + x * (srcBits / 8);
            // The pixel is read little-endian; 16-bit pixels use two bytes.
            uint32_t px = uint32_t{s[0]} | uint32_t{s[1]} << 8;
            if (srcBits == 32) px |= uint32_t{s[2]} << 16 | uint32_t{s[3]} << 24;
            dst[3 * x] = blue.Of(px);
            dst[3 * x + 1] = green.Of(px);
            dst[3 * x + 2] = red.Of(px);
        }
    }
    return true;
}

bool ReadInfoBitmap(std::span<const uint8_t> d, uint32_t headerSize, CImage& image) {
    if (d.size() < kFileHeaderSize + headerSize) return false;
    const auto width = static_cast<int32_t>(Le32(d, 18));
    const auto rawHeight = static_cast<int32_t>(Le32(d, 22));
    const uint16_t planes = Le16(d, 26), bits = Le16(d, 28);
    const uint32_t compression = Le32(d, 30);
    auto xppm = static_cast<int32_t>(Le32(d, 38));
    auto yppm = static_cast<int32_t>(Le32(d, 42));
    const uint32_t clrUsed = Le32(d, 46);
    // INT32_MIN is rejected because negating it for a top-down picture would overflow.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || planes != 1) return false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    size_t tableStart = kFileHeaderSize + headerSize;
    uint32_t masks[3] = {0, 0, 0};
    int outBits = bits;
    switch (compression) {
        case kBiRgb:
            if (bits == 16) {
                // Uncompressed 16-bit pixels default to 5-5-5 masks, and 32-bit pixels to 8-8-8.
                masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
            } else if (bits == 32) {
                masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
            } else if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
                return false;
            }
            break;
        case kBiRle8:
        case kBiRle4:
            // RLE data must be bottom-up, with 8 bits for RLE8 and 4 bits for RLE4.
            if (topDown || bits != (compression == kBiRle8 ? 8 : 4)) return false;
            break;
        case kBiBitfields: {
            if (bits != 16 && bits != 32) return false;
            const size_t at = kFileHeaderSize + 40;
            // The three masks always sit at offset 54. After a 40-byte header they come between
            // the header and the table, which moves the table by 12; longer headers contain them.
            if (headerSize == 40) tableStart += 12;
            if (d.size() < at + 12) return false;
            for (int i = 0; i < 3; ++i) masks[i] = Le32(d, at + 4 * i);
            break;
        }
        default:
            return false;
    }
    // 16- and 32-bit pixels are converted to 24 bits through the masks.
    if (bits == 16 || bits == 32) outBits = 24;

    uint32_t entries = 0;
    // A zero colour count means the full 2^bits entries; larger counts are capped, so 8 bits with
    // 300 gives 256.
    if (bits <= 8) entries = clrUsed == 0 ? 1u << bits : std::min(clrUsed, 1u << bits);
    const size_t tableEnd = tableStart + 4 * size_t{entries};
    // The whole declared table must be present; a truncated table rejects the file.
    if (tableEnd > d.size()) return false;
    // RLE data can set every pixel byte itself: a picture small enough to
    // come from the heap is not cleared first (larger ones come cleared).
    const auto layout = ComputeDibLayout(width, height, outBits, entries);
    const bool unfilled = (compression == kBiRle8 || compression == kBiRle4) && layout &&
                          layout->totalBytes < kZeroedBySystemBytes;
    // Negative resolutions are stored as 0.
    auto pic = unfilled ? BuildUnfilledPicture(width, height, outBits, entries, std::max(xppm, 0), std::max(yppm, 0))
                        : BuildPicture(width, height, outBits, entries, std::max(xppm, 0), std::max(yppm, 0));
    if (!pic) return false;
    RgbQuad* palette = pic->Palette();
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t at = tableStart + 4 * size_t{i};
        palette[i] = RgbQuad{d[at], d[at + 1], d[at + 2], 0};
    }
    const size_t offset = PixelOffset(d, tableEnd);
    if (compression == kBiRle8 || compression == kBiRle4) {
        // The decoder clears skipped pixels on every row when the picture was not zero-filled.
        if (!DecodeBmpRle(d, offset, compression == kBiRle4, *pic, !unfilled)) return false;
    } else if (!CopyRows(d, offset, bits, topDown, masks, *pic)) {
        return false;
    }
    if (!image.AttachDib(std::move(pic->block), ColourTypeFromBitCount(outBits))) return false;
    image.SetSourceFormat(compression == kBiRle8 || compression == kBiRle4 ? FormatRle : FormatBmp);
    return true;
}

}  // namespace

bool ReadBmp(std::span<const uint8_t> data, CImage& image) {
    if (data.size() <= 13 || data[0] != 'B' || data[1] != 'M') return false;
    // At least 18 bytes are needed to read the header size at offset 14, which selects the reader.
    if (data.size() < kFileHeaderSize + 4) return false;
    const uint32_t headerSize = Le32(data, 14);
    switch (headerSize) {
        case 12: return ReadCoreBitmap(data, image);
        case 40: case 52: case 56: case 108: case 124: return ReadInfoBitmap(data, headerSize, image);
        default: return false;
    }
}

}  // namespace vlx
