#include "imagefiles/CodecPicture.h"

#include <cmath>
#include <limits>

#include "image/CImage.h"

namespace vlx::codec {

std::optional<PictureView> ViewPicture(const CImage& image) {
    auto layout = image.GetLayout();
    if (!layout) return std::nullopt;
    PictureView view;
    view.layout = *layout;
    view.palette = DibPalette(image.GetDib());
    view.bits = image.GetDib() + layout->bitsOffset;
    return view;
}

bool IsAllGrey(const RgbQuad* palette, uint32_t entries) {
    for (uint32_t i = 0; i < entries; ++i)
        if (palette[i].red != palette[i].green || palette[i].red != palette[i].blue) return false;
    return true;
}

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

void SwapRedBlue(const uint8_t* src, uint8_t* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 3) {
        const uint8_t blue = src[0];
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = blue;
    }
}

uint32_t PelsPerMeterToWholeDpi(int32_t ppm, uint32_t max) {
    if (ppm <= 0) return 0;
    const double dpi = PelsPerMeterToDpi(ppm);
    return dpi >= max ? max : static_cast<uint32_t>(dpi);
}

int32_t UsablePelsPerMeter(double ppm) {
    if (!(ppm >= 1.0) || ppm > std::numeric_limits<int32_t>::max()) return kDefaultPelsPerMeter;
    return static_cast<int32_t>(ppm);
}

int32_t PelsPerMeterFromDpi(double dpi) { return UsablePelsPerMeter(dpi * 39.37007874015748 + 0.5); }

int32_t PelsPerMeterFromDpcm(double dpcm) { return UsablePelsPerMeter(dpcm * 100.0 + 0.5); }

void FillGreyRamp(uint8_t* dib, int bits) {
    const uint32_t count = 1u << bits;
    RgbQuad* palette = DibPalette(dib);
    for (uint32_t v = 0; v < count; ++v) {
        const auto grey = static_cast<uint8_t>(v * 255 / (count - 1));
        palette[v] = RgbQuad{grey, grey, grey, 0};
    }
}

bool InstallPicture(CImage& image, MemoryBlock block, int colourType, uint32_t transparentWord,
                    int sourceFormat) {
    if (!image.AttachDib(std::move(block), colourType)) return false;
    image.SetTransparentWord(transparentWord);
    image.SetSourceFormat(sourceFormat);
    return true;
}

}  // namespace vlx::codec
