// ZSoft PCX files: 1-bit, 4-bit (four planes or packed), 8-bit and 24-bit.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/CImage.h"
#include "imagefiles/ByteRuns.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/PcxRunWindows.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

constexpr size_t kHeaderSize = 128;

// Room the decoder may scribble on past the bytes it is asked for.
constexpr size_t kLineSlack = kPcxWindowSlack;
constexpr size_t kBatchBytes = 32768;

// Run-length decoding over the whole data stream; a run may go on into the
// next row.
class PcxDecoder {
public:
    PcxDecoder(std::span<const uint8_t> data, size_t pos) : st_{data.data(), data.size(), pos} {}

    // Decodes `count` bytes into `out`, which has kLineSlack bytes of room
    // after them.
    bool Fill(uint8_t* out, size_t count) {
        size_t done = 0;
        if (st_.pending > 0) {
            done = std::min(st_.pending, count);
            FillBytes(out, st_.value, done);
            st_.pending -= done;
        }
#if defined(__x86_64__)
        if (done < count && PcxDecodeWindows(st_, out, done, count)) return true;
#endif
        const uint8_t* s = st_.data;
        const size_t size = st_.size;
        size_t pos = st_.pos;
        while (done < count) {
            if (pos >= size) return false;
            const uint8_t b = s[pos++];
            if (b < 0xC0) {
                out[done++] = b;
                continue;
            }
            if (pos >= size) return false;
            const uint8_t v = s[pos++];
            const size_t length = b - 0xC0u;
            const size_t n = std::min(length, count - done);
            FillBytes(out + done, v, n);
            done += n;
            st_.pending = length - n;
            st_.value = v;
        }
        st_.pos = pos;
        return true;
    }
    size_t Position() const { return st_.pos; }

private:
    PcxStream st_;
};

// Bit b of a plane byte (pixel 7 - b of its eight) moved to that pixel's
// nibble in four bytes of a 4-bit row, read as a little-endian word.
constexpr std::array<uint32_t, 256> MakePlaneSpread() {
    std::array<uint32_t, 256> spread{};
    for (uint32_t v = 0; v < 256; ++v)
        for (int i = 0; i < 8; ++i)
            if (v & (0x80u >> i)) spread[v] |= 1u << (8 * (i / 2) + (i % 2 == 0 ? 4 : 0));
    return spread;
}
constexpr std::array<uint32_t, 256> kPlaneSpread = MakePlaneSpread();

#if defined(__x86_64__)
// Which plane byte lands on each byte of 48 (sixteen blue-green-red pixels),
// per 16-byte third and per plane (blue, green, red); 0x80 leaves it zero.
constexpr std::array<std::array<uint8_t, 16>, 9> MakeTripleShuffles() {
    std::array<std::array<uint8_t, 16>, 9> masks{};
    for (int third = 0; third < 3; ++third)
        for (int plane = 0; plane < 3; ++plane)
            for (int j = 0; j < 16; ++j) {
                const int at = 16 * third + j;
                masks[3 * third + plane][j] = at % 3 == plane ? static_cast<uint8_t>(at / 3) : 0x80;
            }
    return masks;
}
constexpr std::array<std::array<uint8_t, 16>, 9> kTripleShuffles = MakeTripleShuffles();

// Sixteen pixels at a time, each third of their 48 bytes gathered from the
// three planes with one byte shuffle per plane. Returns the pixels done.
__attribute__((target("ssse3"))) int32_t InterleaveSsse3(const uint8_t* red, const uint8_t* green,
                                                         const uint8_t* blue, int32_t width, uint8_t* row) {
    __m128i masks[9];
    for (int i = 0; i < 9; ++i) masks[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTripleShuffles[i].data()));
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
        for (int third = 0; third < 3; ++third) {
            const __m128i bytes = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(b, masks[3 * third]), _mm_shuffle_epi8(g, masks[3 * third + 1])),
                _mm_shuffle_epi8(r, masks[3 * third + 2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * x + 16 * third), bytes);
        }
    }
    return x;
}

// For 64 pixels (192 bytes) with byte permutes: per 64-byte third, where
// each byte comes from among the blue and green planes (green as 64 + x),
// and where from the red plane, with the bytes that are red.
struct TripleThirds {
    std::array<std::array<uint8_t, 64>, 3> blueGreen{}, red{};
    std::array<uint64_t, 3> redBytes{};
};
constexpr TripleThirds MakeTripleThirds() {
    TripleThirds t;
    for (int third = 0; third < 3; ++third)
        for (int j = 0; j < 64; ++j) {
            const int at = 64 * third + j, pixel = at / 3, channel = at % 3;
            t.blueGreen[third][j] = static_cast<uint8_t>(channel == 1 ? 64 + pixel : pixel);
            t.red[third][j] = static_cast<uint8_t>(pixel);
            if (channel == 2) t.redBytes[third] |= uint64_t{1} << j;
        }
    return t;
}
constexpr TripleThirds kTripleThirds = MakeTripleThirds();

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t InterleaveVbmi(const uint8_t* red,
                                                                              const uint8_t* green,
                                                                              const uint8_t* blue, int32_t width,
                                                                              uint8_t* row) {
    __m512i blueGreen[3], fromRed[3];
    for (int i = 0; i < 3; ++i) {
        blueGreen[i] = _mm512_loadu_si512(kTripleThirds.blueGreen[i].data());
        fromRed[i] = _mm512_loadu_si512(kTripleThirds.red[i].data());
    }
    int32_t x = 0;
    for (; x + 64 <= width; x += 64) {
        const __m512i b = _mm512_loadu_si512(blue + x);
        const __m512i g = _mm512_loadu_si512(green + x);
        const __m512i r = _mm512_loadu_si512(red + x);
        for (int third = 0; third < 3; ++third) {
            const __m512i bg = _mm512_permutex2var_epi8(b, blueGreen[third], g);
            const __m512i bytes = _mm512_mask_permutexvar_epi8(bg, kTripleThirds.redBytes[third], fromRed[third], r);
            _mm512_storeu_si512(row + 3 * x + 64 * third, bytes);
        }
    }
    return x;
}
#endif

// Red, green and blue plane lines to blue-green-red pixels.
void InterleaveTriples(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t width,
                       uint8_t* row) {
    int32_t x = 0;
#if defined(__x86_64__)
    static const bool vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (vbmi) x = InterleaveVbmi(red, green, blue, width, row);
    if (ssse3) x += InterleaveSsse3(red + x, green + x, blue + x, width - x, row + 3 * x);
#endif
    for (; x < width; ++x) {
        row[3 * x] = blue[x];
        row[3 * x + 1] = green[x];
        row[3 * x + 2] = red[x];
    }
}

void InterleaveRow(const uint8_t* lines, size_t perLine, int planes, int planeBits, int32_t width,
                   uint8_t* row) {
    if (planes == 1) {
        std::memcpy(row, lines, (static_cast<size_t>(width) * planeBits + 7) / 8);
    } else if (planes == 3) {
        InterleaveTriples(lines, lines + perLine, lines + 2 * perLine, width, row);
    } else {
        // Four planes of one bit: eight pixels (four bytes) at a time.
        const int32_t whole = width / 8;
        for (int32_t j = 0; j < whole; ++j) {
            const uint32_t v = kPlaneSpread[lines[j]] | kPlaneSpread[lines[perLine + j]] << 1 |
                               kPlaneSpread[lines[2 * perLine + j]] << 2 | kPlaneSpread[lines[3 * perLine + j]] << 3;
            row[4 * j] = static_cast<uint8_t>(v);
            row[4 * j + 1] = static_cast<uint8_t>(v >> 8);
            row[4 * j + 2] = static_cast<uint8_t>(v >> 16);
            row[4 * j + 3] = static_cast<uint8_t>(v >> 24);
        }
        for (int32_t x = whole * 8; x < width; ++x) {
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
    // Rows are decoded a batch at a time (about 32 KB, which stays in the
    // cache), so that the decoder starts and stops less often.
    const auto line = static_cast<size_t>(rowBytes);
    const size_t batch = std::clamp<size_t>(kBatchBytes / line, 1, static_cast<size_t>(height));
    std::vector<uint8_t> lines(line * batch + kLineSlack);
    PcxDecoder decoder(d, kHeaderSize);
    for (int32_t y = 0; y < height;) {
        const size_t rows = std::min(batch, static_cast<size_t>(height - y));
        if (!decoder.Fill(lines.data(), line * rows)) return false;
        for (size_t i = 0; i < rows; ++i, ++y)
            InterleaveRow(lines.data() + line * i, perLine, planes, planeBits, width, pic->RowFromTop(y));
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
