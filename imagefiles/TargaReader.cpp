// Truevision Targa files: colour-mapped (1, 9), true colour (2, 10) and
// grey (3, 11), raw or run-length encoded, in any of the four orientations.
#include <algorithm>
#include <cstring>

#include "image/CImage.h"
#include "imagefiles/ByteRuns.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

constexpr size_t kHeaderSize = 18;

// Blue, green, red of one 15/16-, 24- or 32-bit Targa colour.
void ToBgr(const uint8_t* s, int bits, uint8_t* out) {
    if (bits == 15 || bits == 16) {
        const unsigned v = s[0] | s[1] << 8;
        out[0] = static_cast<uint8_t>((v & 31) * 255 / 31);
        out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
        out[2] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
    } else {
        out[0] = s[0];
        out[1] = s[1];
        out[2] = s[2];
    }
}

// Places the pixels in file order: left to right or right to left, bottom
// up or top down as the descriptor says.
class PixelPlacer {
public:
    PixelPlacer(PictureBuild& pic, int srcBits, uint8_t descriptor)
        : pic_(pic), srcBits_(srcBits), rightToLeft_(descriptor & 0x10), topDown_(descriptor & 0x20) {
        SetRow();
    }
    bool Done() const { return y_ >= pic_.layout.height; }
    void Put(const uint8_t* src) {
        const int32_t x = rightToLeft_ ? pic_.layout.width - 1 - x_ : x_;
        if (pic_.layout.bitCount == 8)
            row_[x] = src[0];
        else
            ToBgr(src, srcBits_, row_ + 3 * x);
        if (++x_ == pic_.layout.width) {
            x_ = 0;
            ++y_;
            if (!Done()) SetRow();
        }
    }

private:
    void SetRow() { row_ = topDown_ ? pic_.RowFromTop(y_) : pic_.RowFromBottom(y_); }
    PictureBuild& pic_;
    int srcBits_;
    bool rightToLeft_;
    bool topDown_;
    uint8_t* row_ = nullptr;
    int32_t x_ = 0;
    int32_t y_ = 0;
};

// n copies of the 3-byte pixel `px`: one stored, then doubled.
void FillTriples(uint8_t* dst, const uint8_t* px, size_t n) {
    if (n == 0) return;
    dst[0] = px[0];
    dst[1] = px[1];
    dst[2] = px[2];
    const size_t total = 3 * n;
    for (size_t done = 3; done < total;) {
        const size_t chunk = std::min(done, total - done);
        std::memcpy(dst + done, dst, chunk);
        done += chunk;
    }
}

// Run-length packets of pixels kept as they are stored (8 bits, or 24 in
// blue-green-red order), left to right, straight into the rows. Packets may
// go on into the next row; decoding stops at the end of the data or of the
// picture, and a raw packet cut short by the data gives the whole pixels
// that are there.
template <size_t kBytes>
void DecodeRlePackets(std::span<const uint8_t> d, size_t p, PictureBuild& pic, bool topDown) {
    const uint8_t* s = d.data();
    const size_t size = d.size();
    const int32_t width = pic.layout.width, height = pic.layout.height;
    int32_t y = 0, x = 0;
    uint8_t* row = topDown ? pic.RowFromTop(0) : pic.RowFromBottom(0);
    while (p < size) {
        const uint8_t header = s[p++];
        int32_t count = (header & 127) + 1;
        const bool run = header & 128;
        const uint8_t* src = s + p;
        if (run) {
            if (size - p < kBytes) return;
            p += kBytes;
        } else {
            if (size - p < kBytes * count) count = static_cast<int32_t>((size - p) / kBytes);
            p += kBytes * count;
        }
        while (count > 0) {
            const int32_t n = std::min(count, width - x);
            uint8_t* dst = row + kBytes * x;
            if (!run) {
                CopyBytes(dst, src, kBytes * n);
                src += kBytes * n;
            } else if constexpr (kBytes == 1) {
                FillBytes(dst, *src, static_cast<size_t>(n));
            } else {
                FillTriples(dst, src, static_cast<size_t>(n));
            }
            x += n;
            count -= n;
            if (x == width) {
                if (++y == height) return;
                row = topDown ? pic.RowFromTop(y) : pic.RowFromBottom(y);
                x = 0;
            }
        }
    }
}

bool ValidDepth(int type, int depth) {
    switch (type & 7) {
        case 1: case 3: return depth == 8;
        case 2: return depth == 15 || depth == 16 || depth == 24 || depth == 32;
        default: return false;
    }
}

}  // namespace

bool ReadTarga(std::span<const uint8_t> d, CImage& image) {
    if (d.size() < kHeaderSize) return false;
    const uint8_t idLength = d[0], mapType = d[1], type = d[2];
    const uint16_t mapFirst = Le16(d, 3), mapLength = Le16(d, 5);
    const uint8_t mapBits = d[7];
    const uint16_t width = Le16(d, 12), height = Le16(d, 14);
    const uint8_t depth = d[16], descriptor = d[17];
    if (mapType > 1 || width == 0 || height == 0) return false;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    if (!ValidDepth(type, depth)) return false;
    if (mapBits != 0 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
    const bool mapped = (type & 7) == 1;
    if (mapped && (mapType != 1 || mapBits == 0)) return false;

    size_t p = kHeaderSize + idLength;
    const size_t mapEntryBytes = (mapBits + 7u) / 8;
    const size_t mapStart = p;
    if (mapType == 1) p += mapLength * mapEntryBytes;
    if (p > d.size()) return false;

    const size_t srcBytes = (depth + 7u) / 8;
    const uint64_t pixels = uint64_t{width} * height;
    const bool rle = type & 8;
    // A raw picture must be there whole; a run packet gives at most 128
    // pixels, so refuse sizes the data cannot fill.
    if (!rle && pixels * srcBytes > d.size() - p) return false;
    if (rle && pixels > uint64_t{d.size() - p} * 128) return false;

    const int outBits = mapped || (type & 7) == 3 ? 8 : 24;
    auto pic = BuildPicture(width, height, outBits, outBits == 8 ? 256 : 0, kDefaultPelsPerMeter,
                            kDefaultPelsPerMeter);
    if (!pic) return false;
    RgbQuad* palette = pic->Palette();
    if (mapped) {
        for (uint32_t i = 0; i < mapLength && mapFirst + i < 256u; ++i) {
            uint8_t bgr[3];
            ToBgr(d.data() + mapStart + i * mapEntryBytes, mapBits, bgr);
            palette[mapFirst + i] = RgbQuad{bgr[0], bgr[1], bgr[2], 0};
        }
    } else if (outBits == 8) {
        FillGreyPalette(palette, 256);
    }

    PixelPlacer placer(*pic, depth, descriptor);
    if (!rle && srcBytes == static_cast<size_t>(outBits / 8) && !(descriptor & 0x10)) {
        // Raw rows in the picture's own layout: copied whole.
        const size_t rowBytes = srcBytes * width;
        for (int32_t y = 0; y < height; ++y, p += rowBytes)
            std::memcpy((descriptor & 0x20) ? pic->RowFromTop(y) : pic->RowFromBottom(y), d.data() + p, rowBytes);
    } else if (!rle) {
        for (uint64_t i = 0; i < pixels; ++i, p += srcBytes) placer.Put(d.data() + p);
    } else if (srcBytes == static_cast<size_t>(outBits / 8) && !(descriptor & 0x10)) {
        if (srcBytes == 1) DecodeRlePackets<1>(d, p, *pic, descriptor & 0x20);
        else DecodeRlePackets<3>(d, p, *pic, descriptor & 0x20);
    } else {
        // Decoding stops at the end of the data or of the picture.
        while (!placer.Done() && p < d.size()) {
            const uint8_t header = d[p++];
            const int count = (header & 127) + 1;
            if (header & 128) {
                if (p + srcBytes > d.size()) break;
                for (int k = 0; k < count && !placer.Done(); ++k) placer.Put(d.data() + p);
                p += srcBytes;
            } else {
                for (int k = 0; k < count && !placer.Done() && p + srcBytes <= d.size(); ++k, p += srcBytes)
                    placer.Put(d.data() + p);
            }
        }
    }
    const int colourType = outBits == 24 ? Colour24 : mapped ? Colour256 : Grey256;
    if (!image.AttachDib(std::move(pic->block), colourType)) return false;
    image.SetSourceFormat(FormatTarga);
    return true;
}

}  // namespace vlx
