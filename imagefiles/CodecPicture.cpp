/*
 * Helpers shared by the library-backed codecs, covering picture views, palette-to-grey mapping,
 * red/blue swapping of 24-bit rows, resolution conversions and handing a decoded block to a
 * CImage. A writer first takes a PictureView and then walks rows through TopRow. For palette
 * images it builds a GreyLookup once with MakeGreyLookup, skips the mapping when IsIdentity holds,
 * and otherwise runs MapToGrey on each row. SwapRedBlue chooses its vector loop at run time and
 * finishes the tail with the plain loop.
 */
#include "imagefiles/CodecPicture.h"

#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/CImage.h"

namespace vlx::codec {

// Fails when the image yields no layout; otherwise bits points bitsOffset bytes into the block,
// past the header and colour table.
std::optional<PictureView> ViewPicture(const CImage& image) {
    auto layout = image.GetLayout();
    if (!layout) return std::nullopt;
    PictureView view;
    view.layout = *layout;
    view.palette = DibPalette(image.GetDib());
    view.bits = image.GetDib() + layout->bitsOffset;
    return view;
}

// No entries gives true.
bool IsAllGrey(const RgbQuad* palette, uint32_t entries) {
    for (uint32_t i = 0; i < entries; ++i)
        if (palette[i].red != palette[i].green || palette[i].red != palette[i].blue) return false;
    return true;
}

// The zero-initialised table keeps 0 for indices at or past `entries`, and at most 256 entries are
// read however long the palette is.
GreyLookup MakeGreyLookup(const RgbQuad* palette, uint32_t entries) {
    GreyLookup lookup{};
    for (uint32_t i = 0; i < entries && i < lookup.size(); ++i) lookup[i] = palette[i].red;
    return lookup;
}

bool IsIdentity(const GreyLookup& lookup) {
    for (size_t i = 0; i < lookup.size(); ++i)
        if (lookup[i] != i) return false;
    return true;
}

void MapToGrey(const uint8_t* src, uint8_t* dst, size_t count, const GreyLookup& lookup) {
    // A local table: stores through dst cannot change it, so the loads of
    // four pixels go ahead of their stores.
    const GreyLookup table = lookup;
    // Four pixels per step, then the rest one by one. For example, count 10 runs two steps of four
    // and then two single pixels.
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint8_t a = table[src[i]], b = table[src[i + 1]], c = table[src[i + 2]], d = table[src[i + 3]];
        dst[i] = a;
        dst[i + 1] = b;
        dst[i + 2] = c;
        dst[i + 3] = d;
    }
    for (; i < count; ++i) dst[i] = table[src[i]];
}

namespace {

// Blue is saved before dst[0] is written, so src == dst works: dst[0] and src[0] are the same
// byte.
void SwapRedBluePixels(const uint8_t* src, uint8_t* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 3) {
        const uint8_t blue = src[0];
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = blue;
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time as three vectors a, b, c of 16 bytes. Pixel 5
// straddles a and b (bytes 15, 16, 17) and pixel 10 b and c (30, 31, 32);
// their outer bytes come from the neighbouring vector. Every vector is read
// before any is written, so the rows may be turned in place.
__attribute__((target("ssse3"))) size_t SwapRedBlueSsse3(const uint8_t* src, uint8_t* dst, size_t pixels) {
    // pshufb writes zero where a mask byte is -1 (high bit set), so each output vector is the OR
    // of up to three shuffles. For example, outA[15] is destination byte 15, which takes source
    // byte 17, the red of pixel 5; that byte is b[1], hence aFromB[15] = 1.
    const __m128i inA = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m128i aFromB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
    const __m128i inB = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
    const __m128i bFromA = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i bFromC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
    const __m128i inC = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    const __m128i cFromB = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    size_t done = 0;
    // Only whole groups of 16 pixels (48 bytes) are done here. The returned count tells the caller
    // where the plain loop must resume.
    for (; done + 16 <= pixels; done += 16, src += 48, dst += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        const __m128i outA = _mm_or_si128(_mm_shuffle_epi8(a, inA), _mm_shuffle_epi8(b, aFromB));
        const __m128i outB = _mm_or_si128(_mm_shuffle_epi8(b, inB),
                                          _mm_or_si128(_mm_shuffle_epi8(a, bFromA), _mm_shuffle_epi8(c, bFromC)));
        const __m128i outC = _mm_or_si128(_mm_shuffle_epi8(c, inC), _mm_shuffle_epi8(b, cFromB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), outA);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), outB);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), outC);
    }
    return done;
}
#endif

}  // namespace

void SwapRedBlue(const uint8_t* src, uint8_t* dst, size_t pixels) {
    size_t done = 0;
#if defined(__x86_64__)
    // Static, so the CPU is queried once per process, on the first call.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) done = SwapRedBlueSsse3(src, dst, pixels);
#endif
    // With 20 pixels, the vector loop does 16 and this finishes the last 4, starting 48 bytes in.
    SwapRedBluePixels(src + 3 * done, dst + 3 * done, pixels - done);
}

uint32_t PelsPerMeterToWholeDpi(int32_t ppm, uint32_t max) {
    // Zero or negative resolutions give 0 rather than a clamped value.
    if (ppm <= 0) return 0;
    const double dpi = PelsPerMeterToDpi(ppm);
    return dpi >= max ? max : static_cast<uint32_t>(dpi);
}

int32_t UsablePelsPerMeter(double ppm) {
    // Written as !(ppm >= 1.0) so that NaN also falls back to the default.
    if (!(ppm >= 1.0) || ppm > std::numeric_limits<int32_t>::max()) return kDefaultPelsPerMeter;
    return static_cast<int32_t>(ppm);
}

// There are 39.37… inches per metre. Adding 0.5 makes the truncating cast round to nearest: 72 dpi
// gives 2834.6 + 0.5, which becomes 2835.
int32_t PelsPerMeterFromDpi(double dpi) { return UsablePelsPerMeter(dpi * 39.37007874015748 + 0.5); }

// There are 100 centimetres per metre, rounded like the dpi case: 28.35 dpcm gives 2835.5, which
// becomes 2835.
int32_t PelsPerMeterFromDpcm(double dpcm) { return UsablePelsPerMeter(dpcm * 100.0 + 0.5); }

void FillGreyRamp(uint8_t* dib, int bits) {
    const uint32_t count = 1u << bits;
    RgbQuad* palette = DibPalette(dib);
    for (uint32_t v = 0; v < count; ++v) {
        // Dividing by count − 1 makes the last entry exactly 255. With bits 4 the steps are 17, so
        // entry 1 is 17 and entry 15 is 255.
        const auto grey = static_cast<uint8_t>(v * 255 / (count - 1));
        palette[v] = RgbQuad{grey, grey, grey, 0};
    }
}

bool InstallPicture(CImage& image, MemoryBlock block, int colourType, uint32_t transparentWord,
                    int sourceFormat) {
    // The attributes are set only after AttachDib accepts the block, so a refused block leaves the
    // image as it was.
    if (!image.AttachDib(std::move(block), colourType)) return false;
    image.SetTransparentWord(transparentWord);
    image.SetSourceFormat(sourceFormat);
    return true;
}

}  // namespace vlx::codec
