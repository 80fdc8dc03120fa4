// Saturation and hue shift through the hue/lightness/saturation model, in
// double precision.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/CImage.h"
#include "image/ParallelRows.h"
#include "image/ToneTables.h"

namespace vlx {

namespace {

// floor(value x 255 + 0.5) clamped to a byte, without a library call.
inline uint8_t ToByte(double value) {
    const double v = value * 255.0 + 0.5;
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    const auto i = static_cast<int>(v);  // v > 0: truncation is the floor
    return static_cast<uint8_t>(i);
}

// Where the pair (max, min) of bytes, max >= min, sits in a table that
// holds only such pairs.
inline size_t PairIndex(uint32_t high, uint32_t low) { return high * (high + 1) / 2 + low; }

struct HueSaturationChange {
    bool shiftHue = false;
    double shift = 0.0;  // hue shift, in turns
    double unit[256];    // i / 255
    // What a colour's brightest and darkest channels alone decide, for every
    // pair: the upper bound m2 of the colour back in RGB once the saturation
    // is changed (the lower one, m1, is 2 x lightness - m2). A quarter of a
    // megabyte, so that it stays in the processor's cache.
    std::unique_ptr<double[]> upper;

    bool Prepare(int saturation, int hue) {
        shiftHue = hue != 0;
        shift = hue / 100.0;
        // Shifts of a full turn or more are brought back within one turn, so
        // that the single wrap-around per colour keeps the hue in 0...1.
        if (hue > 100 || hue < -100) shift = std::fmod(shift, 1.0);
        const double factor = saturation > 0 ? 1 + saturation * 4.0 / 100 : 1 + saturation / 100.0;
        for (int i = 0; i < 256; ++i) unit[i] = i / 255.0;
        upper.reset(new (std::nothrow) double[PairIndex(255, 255) + 1]);
        if (!upper) return false;
        for (uint32_t high = 0; high < 256; ++high)
            for (uint32_t low = 0; low <= high; ++low) {
                const double max = unit[high];
                const double min = unit[low];
                const double l = (max + min) / 2;
                double s = 0.0;
                if (high != low) s = l <= 0.5 ? (max - min) / (max + min) : (max - min) / (2 - max - min);
                if (saturation != 0) {
                    s = s * factor;
                    s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
                }
                upper[PairIndex(high, low)] = l <= 0.5 ? l * (1 + s) : l + s - l * s;
            }
        return true;
    }
};

// One colour as 0x00BBGGRR, through hue, lightness and saturation.
uint32_t ChangeColour(uint32_t colour, const HueSaturationChange& c) {
    const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    const uint32_t high = std::max(red, std::max(green, blue));
    const uint32_t low = std::min(red, std::min(green, blue));
    const double max = c.unit[high], min = c.unit[low];
    const double l = (max + min) / 2;
    const double m2 = c.upper[PairIndex(high, low)];
    const double m1 = 2 * l - m2;
    // Equal bounds mean no saturation (a grey, or all of it taken away):
    // then both are the lightness, and so is every channel.
    if (m1 == m2) return ToByte(l) * 0x010101u;

    const double r = c.unit[red], g = c.unit[green], b = c.unit[blue];
    const double delta = max - min;
    double h;
    if (red == high)
        h = green == low ? 5 + (max - b) / delta : 1 - (max - g) / delta;
    else if (green == high)
        h = blue == low ? 1 + (max - r) / delta : 3 - (max - b) / delta;
    else
        h = red == low ? 3 + (max - g) / delta : 5 - (max - r) / delta;
    h = h / 6;
    if (c.shiftHue) {
        h = h + c.shift;
        if (h < 0)
            h = h + 1;
        else if (h > 1)
            h = h - 1;
    }
    const double x = 6 * h;
    const int sector = static_cast<int>(x);
    const double t = x - sector;
    const uint32_t m1Byte = ToByte(m1), m2Byte = ToByte(m2);
    uint32_t rgb[3];  // red, green, blue
    switch (sector) {
        case 1: rgb[0] = ToByte(m2 - t * (m2 - m1)), rgb[1] = m2Byte, rgb[2] = m1Byte; break;
        case 2: rgb[0] = m1Byte, rgb[1] = m2Byte, rgb[2] = ToByte(m1 + t * (m2 - m1)); break;
        case 3: rgb[0] = m1Byte, rgb[1] = ToByte(m2 - t * (m2 - m1)), rgb[2] = m2Byte; break;
        case 4: rgb[0] = ToByte(m1 + t * (m2 - m1)), rgb[1] = m1Byte, rgb[2] = m2Byte; break;
        case 5: rgb[0] = m2Byte, rgb[1] = m1Byte, rgb[2] = ToByte(m2 - t * (m2 - m1)); break;
        default: rgb[0] = m2Byte, rgb[1] = ToByte(m1 + t * (m2 - m1)), rgb[2] = m1Byte; break;
    }
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

// A row of 24-bit pixels (blue, green, red in memory), one at a time.
void ChangeRow(uint8_t* p, int32_t width, const HueSaturationChange& c) {
    for (int32_t x = 0; x < width; ++x, p += 3) {
        const uint32_t out = ChangeColour(p[2] | (uint32_t{p[1]} << 8) | (uint32_t{p[0]} << 16), c);
        p[0] = static_cast<uint8_t>(out >> 16);
        p[1] = static_cast<uint8_t>(out >> 8);
        p[2] = static_cast<uint8_t>(out);
    }
}

#if defined(__x86_64__)
// Four values from `base` at the lanes of `index`.
__attribute__((target("avx2"))) inline __m256d Gather(const double* base, __m128i index) {
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    return _mm256_setr_pd(base[at[0]], base[at[1]], base[at[2]], base[at[3]]);
}

// ToByte, four at a time: the clamps also catch what the truncation would
// get wrong below zero.
__attribute__((target("avx2"))) inline __m128i ToBytes(__m256d value) {
    __m256d v = _mm256_add_pd(_mm256_mul_pd(value, _mm256_set1_pd(255.0)), _mm256_set1_pd(0.5));
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(v);
}

// The same four pixels at a time, on processors with AVX2: every lane goes
// through exactly the operations of ChangeColour, in the same order and the
// same precision (no fused multiply-add), so the bytes are the same; only
// the choice among the formulas is made by masks instead of branches.
__attribute__((target("avx2"))) void ChangeRowAvx2(uint8_t* p, int32_t width, const HueSaturationChange& c) {
    // Bytes B G R of four pixels to one channel per 32-bit lane, and back.
    const __m128i takeRed = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m128i takeGreen = _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    const __m128i takeBlue = _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m128i toBgr = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // By sextant 0...6 (as bytes, for a byte shuffle): the sliding channel
    // and the one at m1 (the third is at m2).
    const __m128i slidingOf = _mm_setr_epi8(1, 0, 2, 1, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    const __m128i atM1Of = _mm_setr_epi8(2, 2, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    const __m256d zero = _mm256_setzero_pd(), oneD = _mm256_set1_pd(1.0), sixD = _mm256_set1_pd(6.0);
    const __m256d twoD = _mm256_set1_pd(2.0), halfD = _mm256_set1_pd(0.5);
    const __m256d shift = _mm256_set1_pd(c.shift);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    static constexpr double kBase[8] = {5, 1, 1, 3, 3, 5, 0, 0};
    static constexpr double kSign[8] = {1, -1, 1, -1, 1, -1, 0, 0};

    int32_t x = 0;
    for (; x + 4 <= width; x += 4, p += 12) {
        uint32_t tail;
        std::memcpy(&tail, p + 8, 4);
        const __m128i pixels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                  _mm_cvtsi32_si128(static_cast<int>(tail)));
        const __m128i r = _mm_shuffle_epi8(pixels, takeRed);
        const __m128i g = _mm_shuffle_epi8(pixels, takeGreen);
        const __m128i b = _mm_shuffle_epi8(pixels, takeBlue);
        const __m128i high = _mm_max_epi32(r, _mm_max_epi32(g, b));
        const __m128i low = _mm_min_epi32(r, _mm_min_epi32(g, b));
        const __m256d max = Gather(c.unit, high);
        const __m256d min = Gather(c.unit, low);
        const __m256d l = _mm256_mul_pd(_mm256_add_pd(max, min), halfD);  // exact, as is / 2
        const __m128i pair = _mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi32(high, _mm_add_epi32(high, one)), 1), low);
        const __m256d m2 = Gather(c.upper.get(), pair);
        const __m256d m1 = _mm256_sub_pd(_mm256_mul_pd(twoD, l), m2);
        const __m256d huedWide = _mm256_cmp_pd(m1, m2, _CMP_NEQ_OQ);
        const __m128i grey = ToBytes(l);
        if (_mm256_testz_pd(huedWide, huedWide)) {
            const __m128i out = _mm_mullo_epi32(grey, _mm_set1_epi32(0x010101));
            const __m128i bgr = _mm_shuffle_epi8(out, toBgr);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bgr);
            const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bgr, 8)));
            std::memcpy(p + 8, &last, 4);
            continue;
        }
        const __m128i hued = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(huedWide), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));

        // Which formula gives the hue, and the channel it subtracts.
        const __m128i redHigh = _mm_cmpeq_epi32(r, high);
        const __m128i greenHigh = _mm_andnot_si128(redHigh, _mm_cmpeq_epi32(g, high));
        const __m128i greenLow = _mm_cmpeq_epi32(g, low);
        const __m128i blueLow = _mm_cmpeq_epi32(b, low);
        const __m128i redLow = _mm_cmpeq_epi32(r, low);
        // Blue largest: red smallest -> case 4 (green), else 5 (red).
        __m128i hueCase = _mm_blendv_epi8(_mm_set1_epi32(5), _mm_set1_epi32(4), redLow);
        __m128i channel = _mm_blendv_epi8(r, g, redLow);
        // Green largest: blue smallest -> case 2 (red), else 3 (blue).
        hueCase = _mm_blendv_epi8(hueCase, _mm_blendv_epi8(_mm_set1_epi32(3), two, blueLow), greenHigh);
        channel = _mm_blendv_epi8(channel, _mm_blendv_epi8(b, r, blueLow), greenHigh);
        // Red largest: green smallest -> case 0 (blue), else 1 (green).
        hueCase = _mm_blendv_epi8(hueCase, _mm_blendv_epi8(one, _mm_setzero_si128(), greenLow), redHigh);
        channel = _mm_blendv_epi8(channel, _mm_blendv_epi8(g, b, greenLow), redHigh);

        const __m256d value = Gather(c.unit, channel);
        const __m256d delta = _mm256_sub_pd(max, min);
        const __m256d ratio = _mm256_div_pd(_mm256_sub_pd(max, value), delta);
        // x 1 or x -1 is exact: base + ratio or base - ratio, as in ChangeColour.
        __m256d h = _mm256_add_pd(Gather(kBase, hueCase), _mm256_mul_pd(Gather(kSign, hueCase), ratio));
        h = _mm256_div_pd(h, sixD);
        if (c.shiftHue) {
            h = _mm256_add_pd(h, shift);
            const __m256d below = _mm256_cmp_pd(h, zero, _CMP_LT_OQ);
            const __m256d above = _mm256_cmp_pd(h, oneD, _CMP_GT_OQ);
            h = _mm256_blendv_pd(_mm256_blendv_pd(h, _mm256_sub_pd(h, oneD), above), _mm256_add_pd(h, oneD), below);
        }
        const __m256d sixH = _mm256_mul_pd(sixD, h);
        __m128i sector = _mm256_cvttpd_epi32(sixH);
        const __m256d t = _mm256_sub_pd(sixH, _mm256_cvtepi32_pd(sector));
        sector = _mm_min_epi32(_mm_max_epi32(sector, _mm_setzero_si128()), _mm_set1_epi32(6));

        const __m256d step = _mm256_mul_pd(t, _mm256_sub_pd(m2, m1));
        const __m256d rising = _mm256_add_pd(m1, step);
        const __m256d falling = _mm256_add_pd(m2, _mm256_xor_pd(step, signBit));  // m2 - step
        const __m128i odd = _mm_cmpeq_epi32(_mm_and_si128(sector, one), one);
        const __m256d slide = _mm256_blendv_pd(rising, falling, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(odd)));
        const __m128i slideByte = ToBytes(slide);
        const __m128i m1Byte = ToBytes(m1);
        const __m128i m2Byte = ToBytes(m2);
        const __m128i sliding = _mm_and_si128(_mm_shuffle_epi8(slidingOf, sector), byteMask);
        const __m128i atM1 = _mm_and_si128(_mm_shuffle_epi8(atM1Of, sector), byteMask);
        __m128i out = _mm_setzero_si128();
        for (int ch = 0; ch < 3; ++ch) {
            const __m128i index = _mm_set1_epi32(ch);
            __m128i v8 = _mm_blendv_epi8(m2Byte, m1Byte, _mm_cmpeq_epi32(atM1, index));
            v8 = _mm_blendv_epi8(v8, slideByte, _mm_cmpeq_epi32(sliding, index));
            out = _mm_or_si128(out, _mm_sll_epi32(v8, _mm_cvtsi32_si128(8 * ch)));
        }
        out = _mm_blendv_epi8(_mm_mullo_epi32(grey, _mm_set1_epi32(0x010101)), out, hued);
        const __m128i bgr = _mm_shuffle_epi8(out, toBgr);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bgr);
        const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bgr, 8)));
        std::memcpy(p + 8, &last, 4);
    }
    ChangeRow(p, width - x, c);
}
#endif

}  // namespace

bool CImage::AdjustHueSaturation(int saturation, int hue) {
    if (!AcceptsTonalOperation(*this)) return false;
    const auto layout = GetLayout();
    if (!layout) return false;
    if (saturation == 0 && hue == 0) return true;

    HueSaturationChange change;
    if (!change.Prepare(saturation, hue)) return false;

    if (layout->bitCount != 24) {
        RgbQuad* palette = GetPalette();
        for (uint32_t i = 0; i < layout->entries; ++i) {
            RgbQuad& e = palette[i];
            const uint32_t out = ChangeColour(
                e.red | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16), change);
            e.red = static_cast<uint8_t>(out);
            e.green = static_cast<uint8_t>(out >> 8);
            e.blue = static_cast<uint8_t>(out >> 16);
        }
        return true;
    }

    uint8_t* const bits = GetDib() + layout->bitsOffset;
    const size_t stride = layout->stride;
    const int32_t width = layout->width;
    auto changeRow = ChangeRow;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) changeRow = ChangeRowAvx2;
#endif
    ParallelRows(layout->height, stride * 16, [&](int32_t first, int32_t last) {
        for (int32_t row = first; row < last; ++row)
            changeRow(bits + stride * static_cast<size_t>(row), width, change);
    });
    uint32_t colour = 0;
    if (GetTransparentColour(colour)) SetTransparentColour(ChangeColour(colour & 0xFFFFFF, change), true);
    return true;
}

}  // namespace vlx
