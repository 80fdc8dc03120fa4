#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/Geometry.h"
#include "platform/PackedBitmap.h"

namespace vlx {

// Raster operations a stretched bitmap is combined with (destination = D,
// source = S): Copy S, And D & S, Or D | S.
enum class RasterOp { Copy, And, Or };

// Text: one logical unit is one device pixel, y grows downwards. The others
// are the metric and English modes: y grows upwards, so a rectangle that
// covers something on the page has top > bottom.
enum class MappingMode { Text, LoMetric, HiMetric, LoEnglish, HiEnglish, Twips };

// Logical units per inch of a metric or English mode (0.1 mm, 0.01 mm,
// 0.01 in, 0.001 in, 1/1440 in); 0 for the text mode, which has no scale.
constexpr int UnitsPerInch(MappingMode mode) {
    switch (mode) {
        case MappingMode::LoMetric: return 254;
        case MappingMode::HiMetric: return 2540;
        case MappingMode::LoEnglish: return 100;
        case MappingMode::HiEnglish: return 1000;
        case MappingMode::Twips: return 1440;
        case MappingMode::Text: break;
    }
    return 0;
}

// Where pictures are drawn: a window, a printer page, or a software raster in
// tests. Coordinates are logical units of the context's mapping mode.
class DeviceContext {
public:
    virtual ~DeviceContext() = default;

    virtual bool IsPrinter() const = 0;
    virtual MappingMode GetMappingMode() const = 0;

    // Restricts drawing to `clip` (logical units); std::nullopt removes the
    // clip.
    virtual void SetClipRect(const std::optional<Rect>& clip) = 0;

    // Selects a logical palette built from `colours` (background or
    // foreground) and realises it. Returns a token for RestorePalette, which
    // selects back the palette that was there before.
    virtual int SelectPalette(std::span<const RgbQuad> colours, bool background) = 0;
    virtual void RestorePalette(int token) = 0;

    // Device stretching, COLORONCOLOR (nearest pixel, no blending): the
    // `source` rectangle of the packed bitmap, in picture pixels with row 0
    // the top line, is stretched onto `dest` and combined with `op`. A dest
    // that is inverted once mapped to the device (right < left, or bottom <
    // top in text mode, top < bottom in the y-up modes) is drawn mirrored.
    // False when the bitmap is malformed; nothing is drawn then.
    virtual bool StretchDib(const Rect& dest, const Rect& source, const uint8_t* dib,
                            size_t dibSize, RasterOp op) = 0;

    // The smooth drawing service used for windows when neither printing nor
    // transparency is involved. Returns false when the service cannot be
    // opened, in which case nothing is drawn.
    virtual bool DrawDibSmooth(const Rect& dest, const Rect& source, const uint8_t* dib,
                               size_t dibSize, bool realizePalette) = 0;
};

}  // namespace vlx
