// Loads arbitrary bytes as a swap stream: every stream must either load a
// sound picture or be refused, without reading or allocating past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/Archive.h"
#include "image/CImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream(data, data + size);
    vlx::Archive archive(stream, vlx::Archive::Loading);
    vlx::CImage image;
    if (image.Serialize(archive) && image.HasImage()) {
        // What loaded must be whole: walk every pixel.
        const auto layout = image.GetLayout();
        if (!layout) __builtin_trap();
        uint32_t sum = 0;
        for (int32_t row = 0; row < layout->height; ++row)
            for (int32_t x = 0; x < layout->width; ++x) sum += image.GetPixel(x, row);
        (void)sum;
    }
    return 0;
}
