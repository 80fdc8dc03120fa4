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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlx::CImage image;
    if (!kReader(std::span<const uint8_t>(data, size), image)) return 0;
    auto layout = vlx::ValidateDib(image.GetDib(), image.GetDibSize());
    if (!layout) __builtin_trap();
    // A few bytes of RLE may rightly describe a large blank picture: walk
    // the pixels of the smaller ones only, to keep the runs fast.
    uint32_t sum = 0;
    if (layout->imageBytes <= (16u << 20))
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
