// Truevision Targa files: colour-mapped (1, 9), true colour (2, 10) and
// grey (3, 11), raw or run-length encoded, in any of the four orientations.
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// 48 bytes of blue-green-red pixels repeated, as three 16-byte stores.
struct TriplePattern {
    uint8_t bytes[48];
    explicit TriplePattern(const uint8_t* px) {
        // Eight bytes hold two pixels and two thirds: three words starting
        // at the first, third and second byte of the pixel make 24 bytes.
        constexpr uint64_t kSpread = 0x0001000001000001ull;
        const uint64_t b = px[0], g = px[1], r = px[2];
        const uint64_t words[6] = {(b | g << 8 | r << 16) * kSpread, (r | b << 8 | g << 16) * kSpread,
                                   (g | r << 8 | b << 16) * kSpread, (b | g << 8 | r << 16) * kSpread,
                                   (r | b << 8 | g << 16) * kSpread, (g | r << 8 | b << 16) * kSpread};
        std::memcpy(bytes, words, sizeof bytes);
    }
};

// n copies of the 3-byte pixel `px`, exactly.
void FillTriples(uint8_t* dst, const TriplePattern& pattern, size_t n) {
    const size_t total = 3 * n;
    size_t done = 0;
    for (; done + 48 <= total; done += 48) std::memcpy(dst + done, pattern.bytes, 48);
    CopyBytes(dst + done, pattern.bytes, std::min<size_t>(total - done, 47));
}

#if defined(__x86_64__)
// Packets of four bytes, a header and one 24-bit pixel: a raw packet of one
// pixel (header 0) or a run (header 128 + count - 1); the commonest packets,
// and the only ones some writers use. The pixel is spread over 48 bytes by
// byte shuffles and stored 16 or 48 bytes at a time. Stops at any other
// packet, near the end of the data, or when the packet and 48 bytes more do
// not fit in the row (at `rowBytes`); moves `p` and returns the new place in
// the row. The bytes stored past the pixels (less than 48 from the cursor)
// are rewritten by the pixels that follow.
__attribute__((target("ssse3"))) size_t FourBytePacketsSsse3(const uint8_t* s, size_t size, size_t& p,
                                                           uint8_t* row, size_t x, size_t rowBytes) {
    const __m128i first = _mm_setr_epi8(1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1);
    const __m128i second = _mm_setr_epi8(2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2);
    const __m128i third = _mm_setr_epi8(3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3);
    // Four raw pixels in a row lose their headers with one shuffle.
    const __m128i headless = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    const __m128i zero = _mm_setzero_si128();
    size_t pos = p;  // a local: stores through the rows could change `p`
    while (size - pos >= 16) {
        // The data is asked for ahead: a packet takes long enough that the
        // processor's own prefetching falls behind.
        _mm_prefetch(reinterpret_cast<const char*>(s + pos) + 512, _MM_HINT_T0);
        const __m128i packet = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pos));
        const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(packet, zero)));
        if ((zeros & 0x1111) == 0x1111 && rowBytes - x >= 12 + 48) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_shuffle_epi8(packet, headless));
            pos += 16;
            x += 12;
            continue;
        }
        const uint8_t header = s[pos];
        if (header != 0 && header < 0x80) break;
        const size_t bytes = 3 * (static_cast<size_t>(header & 127) + 1);
        if (bytes + 48 > rowBytes - x) break;
        const __m128i a = _mm_shuffle_epi8(packet, first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), a);
        if (bytes > 16) {
            const __m128i b = _mm_shuffle_epi8(packet, second), c = _mm_shuffle_epi8(packet, third);
            for (size_t i = 0; i < bytes; i += 48) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + i), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + i + 16), b);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + i + 32), c);
            }
        }
        pos += 4;
        x += bytes;
    }
    p = pos;
    return x;
}
#endif

// Run-length packets of pixels kept as they are stored (8 bits, or 24 in
// blue-green-red order), left to right, straight into the rows. Packets may
// go on into the next row; decoding stops at the end of the data or of the
// picture, and a raw packet cut short by the data gives the whole pixels
// that are there.
//
// Packets are stored whole chunks at a time when the row has room: the
// bytes past the packet are rewritten by the pixels that follow, or cleared
// when the data ends; so at most kStray bytes after the cursor may hold
// stray values.
template <size_t kBytes>
void DecodeRlePackets(std::span<const uint8_t> d, size_t p, PictureBuild& pic, bool topDown) {
    constexpr size_t kChunk = 16;
    constexpr size_t kStray = kBytes == 1 ? 64 : 48;
    const uint8_t* s = d.data();
    const size_t size = d.size();
    const int32_t width = pic.layout.width, height = pic.layout.height;
    const size_t rowBytes = kBytes * static_cast<size_t>(width);
    int32_t y = 0;
    size_t x = 0;  // bytes into the row
    uint8_t* row = topDown ? pic.RowFromTop(0) : pic.RowFromBottom(0);
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
#endif
    while (p < size) {
        const uint8_t header = s[p];
#if defined(__x86_64__)
        if (kBytes == 3 && ssse3 && (header == 0 || header >= 0x80)) {
            const size_t before = x;
            x = FourBytePacketsSsse3(s, size, p, row, x, rowBytes);
            if (x != before) continue;
        }
#endif
        if (header == 0 && size - p > 4 && x + kBytes < rowBytes) {
            // One raw pixel with more of the row after it: the commonest
            // packet of noisy pictures, taken without a data-dependent step.
            if constexpr (kBytes == 1) {
                row[x] = s[p + 1];
            } else {
                uint8_t pixel[4];
                std::memcpy(pixel, s + p + 1, 4);
                std::memcpy(row + x, pixel, 4);
            }
            p += 1 + kBytes;
            x += kBytes;
            continue;
        }
        ++p;
        size_t count = (header & 127) + 1;
        const bool run = header & 128;
        const uint8_t* src = s + p;
        if (run) {
            if (size - p < kBytes) break;
            p += kBytes;
        } else {
            if (size - p < kBytes * count) count = (size - p) / kBytes;
            p += kBytes * count;
        }
        size_t bytes = kBytes * count;
        if (bytes < rowBytes - x) {
            // Inside the row, with at least one more pixel after it.
            uint8_t* dst = row + x;
            if (run) {
                if constexpr (kBytes == 1) {
                    if (bytes <= 64 && x + 64 <= rowBytes) std::memset(dst, *src, 64);
                    else FillBytes(dst, *src, bytes);
                } else {
                    const TriplePattern pattern(src);
                    if (bytes <= kChunk && x + kChunk <= rowBytes) {
                        std::memcpy(dst, pattern.bytes, kChunk);
                    } else {
                        FillTriples(dst, pattern, count);
                    }
                }
            } else if (bytes <= kChunk && x + kChunk <= rowBytes && p - bytes + kChunk <= size) {
                uint8_t chunk[kChunk];
                std::memcpy(chunk, src, kChunk);
                std::memcpy(dst, chunk, kChunk);
            } else {
                CopyBytes(dst, src, bytes);
            }
            x += bytes;
            continue;
        }
        // Up to the end of the row, and on into the next ones.
        while (bytes > 0) {
            const size_t n = std::min(bytes, rowBytes - x);
            if (!run) {
                CopyBytes(row + x, src, n);
                src += n;
            } else if constexpr (kBytes == 1) {
                FillBytes(row + x, *src, n);
            } else {
                FillTriples(row + x, TriplePattern(src), n / 3);
            }
            x += n;
            bytes -= n;
            if (x == rowBytes) {
                if (++y == height) return;
                row = topDown ? pic.RowFromTop(y) : pic.RowFromBottom(y);
                x = 0;
            }
        }
    }
    // The data ended inside a row: what lies past the last pixel stays blank.
    FillBytes(row + x, 0, std::min(kStray, rowBytes - x));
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
