// ZSoft PCX files: 1-bit, 4-bit (four planes or packed), 8-bit and 24-bit.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

constexpr size_t kHeaderSize = 128;

// Run-length decoding over the whole data stream; a run may go on into the
// next row.
class PcxDecoder {
public:
    PcxDecoder(std::span<const uint8_t> data, size_t pos) : d_(data), pos_(pos) {}
    bool Fill(uint8_t* out, size_t count) {
        size_t done = 0;
        while (done < count) {
            if (pending_ > 0) {
                const size_t n = std::min(pending_, count - done);
                std::memset(out + done, value_, n);
                done += n;
                pending_ -= n;
                continue;
            }
            if (pos_ >= d_.size()) return false;
            const uint8_t b = d_[pos_++];
            if (b >= 0xC0) {
                if (pos_ >= d_.size()) return false;
                value_ = d_[pos_++];
                pending_ = b - 0xC0u;
            } else {
                out[done++] = b;
            }
        }
        return true;
    }
    size_t Position() const { return pos_; }

private:
    std::span<const uint8_t> d_;
    size_t pos_;
    size_t pending_ = 0;
    uint8_t value_ = 0;
};

void InterleaveRow(const uint8_t* lines, size_t perLine, int planes, int planeBits, int32_t width,
                   uint8_t* row) {
    if (planes == 1) {
        std::memcpy(row, lines, (static_cast<size_t>(width) * planeBits + 7) / 8);
    } else if (planes == 3) {
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = lines[2 * perLine + x];
            row[3 * x + 1] = lines[perLine + x];
            row[3 * x + 2] = lines[x];
        }
    } else {
        for (int32_t x = 0; x < width; ++x) {
            const int shift = 7 - (x & 7);
            uint8_t index = 0;
            for (int k = 0; k < 4; ++k) index |= ((lines[k * perLine + (x >> 3)] >> shift) & 1) << k;
            row[x >> 1] |= (x & 1) ? index : static_cast<uint8_t>(index << 4);
        }
    }
}

}  // namespace

bool ReadPcx(std::span<const uint8_t> d, CImage& image) {
    if (d.size() < kHeaderSize || (d[0] != 10 && d[0] != 12) || d[2] != 1) return false;
    const int planeBits = d[3];
    const uint16_t xmin = Le16(d, 4), ymin = Le16(d, 6), xmax = Le16(d, 8), ymax = Le16(d, 10);
    if (xmax < xmin || ymax < ymin) return false;
    const int32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
    const int planes = d[65];
    const size_t perLine = Le16(d, 66);
    const uint16_t paletteInfo = Le16(d, 68);
    int bits = 0;
    if (planes == 1 && (planeBits == 1 || planeBits == 4 || planeBits == 8)) bits = planeBits;
    else if (planes == 4 && planeBits == 1) bits = 4;
    else if (planes == 3 && planeBits == 8) bits = 24;
    else return false;
    if (perLine == 0 || perLine < (static_cast<size_t>(width) * planeBits + 7) / 8) return false;
    // Each data byte gives at most 63: refuse sizes the data cannot fill.
    const uint64_t rowBytes = perLine * static_cast<uint64_t>(planes);
    if (rowBytes * static_cast<uint64_t>(height) > (d.size() - kHeaderSize) * uint64_t{63}) return false;

    const uint32_t entries = bits <= 8 ? 1u << bits : 0;
    auto pic = BuildPicture(width, height, bits, entries, Le16(d, 12) ? DpiToPelsPerMeter(Le16(d, 12)) : 0,
                            Le16(d, 14) ? DpiToPelsPerMeter(Le16(d, 14)) : 0);
    if (!pic) return false;
    std::vector<uint8_t> lines(static_cast<size_t>(rowBytes));
    PcxDecoder decoder(d, kHeaderSize);
    for (int32_t y = 0; y < height; ++y) {
        if (!decoder.Fill(lines.data(), lines.size())) return false;
        InterleaveRow(lines.data(), perLine, planes, planeBits, width, pic->RowFromTop(y));
    }

    RgbQuad* palette = pic->Palette();
    if (bits == 1) {
        // Black then white, unless the header names two distinct colours:
        // then they are the picture's own (a 1-bit picture need not be black
        // on white) and reading them keeps its tones.
        const RgbQuad first{d[18], d[17], d[16], 0}, second{d[21], d[20], d[19], 0};
        const bool distinct = std::memcmp(&first, &second, sizeof first) != 0;
        palette[0] = distinct ? first : RgbQuad{0, 0, 0, 0};
        palette[1] = distinct ? second : RgbQuad{255, 255, 255, 0};
    } else if (bits == 4) {
        for (int i = 0; i < 16; ++i) palette[i] = RgbQuad{d[18 + 3 * i], d[17 + 3 * i], d[16 + 3 * i], 0};
    } else if (bits == 8) {
        // The table follows the byte after the data, normally the marker 12;
        // some writers pad the data, and then the marked table at the very
        // end of the file is the one.
        const size_t end = decoder.Position();
        const bool markedAfterData = end + 769 <= d.size() && d[end] == 12;
        const bool markedAtEnd = d.size() >= kHeaderSize + 769 && d[d.size() - 769] == 12;
        size_t at = end + 1;
        if (!markedAfterData && markedAtEnd) at = d.size() - 768;
        else if (at + 768 > d.size()) return false;
        for (int i = 0; i < 256; ++i) palette[i] = RgbQuad{d[at + 3 * i + 2], d[at + 3 * i + 1], d[at + 3 * i], 0};
    }
    int type = ColourTypeFromBitCount(bits);
    if (paletteInfo == 2 && bits == 8) type = Grey256;
    if (paletteInfo == 2 && bits == 4) type = Grey16;
    if (!image.AttachDib(std::move(pic->block), type)) return false;
    image.SetSourceFormat(FormatPcx);
    return true;
}

}  // namespace vlx
