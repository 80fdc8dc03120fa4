// GIF files (87a and 89a): the first picture, with its local or the global
// colour table, interlacing and the transparent index of a graphic control
// extension.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/GifLzwDecoder.h"
#include "imagefiles/PictureAccess.h"
#include "imagefiles/UnfilledPicture.h"

namespace vlx {

namespace {

constexpr size_t kScreenEnd = 13;

// Steps over the sub-blocks starting at `p` up to their terminator.
bool SkipSubBlocks(std::span<const uint8_t> d, size_t& p) {
    while (p < d.size()) {
        const uint8_t length = d[p++];
        if (length == 0) return true;
        p += length;
    }
    return false;
}

int DepthFor(uint32_t tableEntries, int colourResolution) {
    int depth = 8;
    if (tableEntries > 16) depth = 8;
    else if (tableEntries == 4 || tableEntries == 8) depth = 4;
    else if (colourResolution == 1 || colourResolution == 4) depth = colourResolution;
    // Never fewer bits than the table's indices need.
    if (tableEntries > (1u << depth)) depth = tableEntries > 16 ? 8 : 4;
    return depth;
}

// The rows of the picture (from the top) in the order the stream stores
// them: interlaced pictures in four passes starting at rows 0, 4, 2, 1 with
// steps 8, 8, 4, 2.
std::vector<int32_t> StoredRowOrder(int32_t height, bool interlaced) {
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int32_t y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    static constexpr int32_t kStart[] = {0, 4, 2, 1};
    static constexpr int32_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

// The picture of an 8-bit GIF, whose pixels the decoder all writes: the
// rows are not zero-filled first, only the bytes that pad them.
std::optional<PictureBuild> Unfilled8BitPicture(uint16_t width, uint16_t height) {
    auto pic = BuildUnfilledPicture(width, height, 8, 256, kDefaultPelsPerMeter, kDefaultPelsPerMeter);
    if (pic && pic->layout.stride > width)
        for (int32_t y = 0; y < height; ++y) std::memset(pic->RowFromTop(y) + width, 0, pic->layout.stride - width);
    return pic;
}

}  // namespace

bool ReadGif(std::span<const uint8_t> d, CImage& image) {
    if (d.size() <= 12 || std::memcmp(d.data(), "GIF", 3) != 0) return false;
    if (std::memcmp(d.data() + 3, "87a", 3) != 0 && std::memcmp(d.data() + 3, "89a", 3) != 0) return false;
    const uint8_t screenFlags = d[10];
    const int colourResolution = ((screenFlags >> 4) & 7) + 1;
    size_t p = kScreenEnd;
    size_t table = 0;
    uint32_t tableEntries = 0;
    if (screenFlags & 0x80) {
        tableEntries = 2u << (screenFlags & 7);
        table = p;
        p += 3 * size_t{tableEntries};
        if (p > d.size()) return false;
    }
    int transparent = -1;
    for (;;) {
        if (p >= d.size()) return false;
        const uint8_t introducer = d[p++];
        if (introducer == 0x2C) break;
        if (introducer != 0x21 || p >= d.size()) return false;
        const uint8_t label = d[p++];
        if (label == 0xF9 && p + 5 <= d.size() && d[p] >= 4 && (d[p + 1] & 1)) transparent = d[p + 4];
        if (!SkipSubBlocks(d, p)) return false;
    }
    if (p + 9 > d.size()) return false;
    const uint16_t width = Le16(d, p + 4), height = Le16(d, p + 6);
    const uint8_t imageFlags = d[p + 8];
    p += 9;
    if (width == 0 || height == 0) return false;
    if (imageFlags & 0x80) {
        tableEntries = 2u << (imageFlags & 7);
        table = p;
        p += 3 * size_t{tableEntries};
        if (p > d.size()) return false;
    }
    if (p >= d.size()) return false;
    const int minCodeSize = d[p++];
    if (minCodeSize < 1 || minCodeSize > 11) return false;
    // One code of at least minCodeSize + 1 bits gives at most 4096 pixels:
    // refuse sizes the data cannot fill before allocating for them.
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels > ((d.size() - p) * 8 / (minCodeSize + 1) + 1) * 4096) return false;

    const int depth = DepthFor(tableEntries, colourResolution);
    auto pic = depth == 8 ? Unfilled8BitPicture(width, height)
                          : BuildPicture(width, height, depth, 1u << depth, kDefaultPelsPerMeter, kDefaultPelsPerMeter);
    if (!pic) return false;
    RgbQuad* palette = pic->Palette();
    if (tableEntries == 0) palette[1] = RgbQuad{255, 255, 255, 0};
    for (uint32_t i = 0; i < std::min(tableEntries, 1u << depth); ++i)
        palette[i] = RgbQuad{d[table + 3 * i + 2], d[table + 3 * i + 1], d[table + 3 * i], 0};

    const std::vector<int32_t> order = StoredRowOrder(height, imageFlags & 0x40);
    std::vector<uint8_t*> rows(height);
    const unsigned limit = 1u << depth;
    if (depth == 8) {
        // Every index fits: decoded straight into the picture's rows.
        for (int32_t n = 0; n < height; ++n) rows[n] = pic->RowFromTop(order[n]);
        if (LzwDecode(d, p, minCodeSize, rows, width) < pixels) return false;
    } else {
        // Indices decoded first, then packed; those past the table become 0.
        MemoryBlock indices = MemoryBlock::Allocate(static_cast<size_t>(pixels));
        if (!indices) return false;
        for (int32_t n = 0; n < height; ++n) rows[n] = indices.data() + static_cast<size_t>(n) * width;
        if (LzwDecode(d, p, minCodeSize, rows, width) < pixels) return false;
        for (int32_t n = 0; n < height; ++n) {
            const uint8_t* src = rows[n];
            uint8_t* row = pic->RowFromTop(order[n]);
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t v = src[x] < limit ? src[x] : 0;
                if (depth == 4) row[x >> 1] |= (x & 1) ? v : static_cast<uint8_t>(v << 4);
                else row[x >> 3] |= static_cast<uint8_t>(v << (7 - (x & 7)));
            }
        }
    }
    if (!image.AttachDib(std::move(pic->block), ColourTypeFromBitCount(depth))) return false;
    // An index no pixel can have is no transparent colour.
    if (transparent >= 0 && static_cast<unsigned>(transparent) < limit)
        image.SetTransparentColour(static_cast<uint32_t>(transparent), true);
    image.SetSourceFormat(FormatGif);
    return true;
}

}  // namespace vlx
