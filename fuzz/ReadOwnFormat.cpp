// Feeds arbitrary bytes to one own-coded reader (chosen at build time),
// walks every pixel of what it accepts and writes it back in the same
// format, so that a picture whose block does not match its header shows up
// under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"

namespace {

#if defined(VLX_FUZZ_FORMAT_BMP)
constexpr auto kReader = vlx::ReadBmp;
bool Write(const vlx::CImage& i, vlx::OutputBuffer& o) { return vlx::WriteBmp(i, o); }
#elif defined(VLX_FUZZ_FORMAT_PCX)
constexpr auto kReader = vlx::ReadPcx;
bool Write(const vlx::CImage& i, vlx::OutputBuffer& o) { return vlx::WritePcx(i, o); }
#elif defined(VLX_FUZZ_FORMAT_GIF)
constexpr auto kReader = vlx::ReadGif;
bool Write(const vlx::CImage& i, vlx::OutputBuffer& o) { return vlx::WriteGif(i, o); }
#elif defined(VLX_FUZZ_FORMAT_TARGA)
constexpr auto kReader = vlx::ReadTarga;
bool Write(const vlx::CImage& i, vlx::OutputBuffer& o) { return vlx::WriteTarga(i, 1, o); }
#else
#error "choose a format with VLX_FUZZ_FORMAT_BMP, _PCX, _GIF or _TARGA"
#endif

#if defined(VLX_FUZZ_FORMAT_BMP)
// A few bytes of RLE may rightly ask for a 2 GB blank picture; the reader
// allows it, but allocating it under the sanitizers takes a second a run.
// Such sizes are covered by the malformed-file tests: skip them here.
bool Oversized(const uint8_t* data, size_t size) {
    if (size < 26) return false;
    auto le32 = [data](size_t at) {
        return static_cast<int64_t>(static_cast<int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                                         static_cast<uint32_t>(data[at + 3]) << 24));
    };
    if (le32(14) == 12) return false;  // 16-bit sizes: never large
    const int64_t w = le32(18), h = le32(22);
    return w * (h < 0 ? -h : h) > (int64_t{1} << 22);
}
#else
bool Oversized(const uint8_t*, size_t) { return false; }
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Oversized(data, size)) return 0;
    vlx::CImage image;
    if (!kReader(std::span<const uint8_t>(data, size), image)) return 0;
    auto layout = vlx::ValidateDib(image.GetDib(), image.GetDibSize());
    if (!layout) __builtin_trap();
    // A few bytes of RLE may rightly describe a large blank picture: walk
    // the pixels of the smaller ones only, to keep the runs fast.
    uint32_t sum = 0;
    if (layout->imageBytes <= (1u << 20))
        for (int32_t row = 0; row < layout->height; ++row)
            for (int32_t x = 0; x < layout->width; ++x) sum += image.GetPixel(x, row, -1, layout->stride);
    uint32_t transparent = 0;
    if (image.GetTransparentColour(transparent) && layout->bitCount <= 8 && (transparent & 0xFF) >= layout->entries)
        __builtin_trap();
    // Writing it back must work for small pictures (large ones cost time only).
    if (layout->imageBytes <= (1u << 20)) {
        if (std::FILE* file = std::fopen("/dev/null", "wb")) {
            vlx::OutputBuffer out(file);
            Write(image, out);
            out.Flush();
            std::fclose(file);
        }
    }
    return static_cast<int>(sum & 0);
}
