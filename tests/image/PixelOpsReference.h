#pragma once
// Straightforward versions of the pixel operations, written from their
// definitions one pixel at a time through GetPixel/SetPixel, against which
// the fast paths are compared byte for byte.
#include <cstdint>
#include <functional>
#include <string_view>

#include "image/CImage.h"

namespace vlx::reference {

// Colours as 0x00BBGGRR.
using ColourChange = std::function<uint32_t(uint32_t)>;

// Applies `change` to every pixel of a 24-bit picture and to its transparent
// colour, or to every palette entry of a palette picture.
void ChangeColours(CImage& image, const ColourChange& change);
// One function per byte, the same on every channel.
ColourChange PerByte(const std::function<int64_t(int64_t)>& f);

int64_t Brightness(int64_t v, int n);
int64_t Contrast(int64_t v, int n);
int64_t Gamma(int64_t v, double gamma);
uint32_t ColourBalance(uint32_t colour, uint32_t red, uint32_t green, uint32_t blue);
uint32_t HueSaturation(uint32_t colour, int saturation, int hue);
uint32_t Channel(uint32_t colour, int channel);

CImage MirrorVertical(const CImage& image);
CImage MirrorHorizontal(const CImage& image);
CImage Rotate(const CImage& image, int type);
CImage Convolve(const CImage& image, std::string_view kernel);

}  // namespace vlx::reference
