// Feeds arbitrary bytes to one reader (chosen at build time) and walks every
// pixel of what it accepts, so that a picture whose block does not match its
// header shows up under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"

namespace {

#if defined(VLX_FUZZ_FORMAT_JPEG)
constexpr auto kReader = vlx::ReadJpeg;
#elif defined(VLX_FUZZ_FORMAT_TIFF)
constexpr auto kReader = vlx::ReadTiff;
#elif defined(VLX_FUZZ_FORMAT_PNG)
constexpr auto kReader = vlx::ReadPng;
#else
#error "choose a format with VLX_FUZZ_FORMAT_JPEG, _TIFF or _PNG"
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlx::CImage image;
    if (!kReader(std::span<const uint8_t>(data, size), image)) return 0;
    auto layout = vlx::ValidateDib(image.GetDib(), image.GetDibSize());
    if (!layout) __builtin_trap();
    uint32_t sum = 0;
    for (int32_t row = 0; row < layout->height; ++row)
        for (int32_t x = 0; x < layout->width; ++x) sum += image.GetPixel(x, row, -1, layout->stride);
    uint32_t transparent = 0;
    if (image.GetTransparentColour(transparent) && layout->bitCount <= 8 && (transparent & 0xFF) >= layout->entries)
        __builtin_trap();
    return static_cast<int>(sum & 0);
}
