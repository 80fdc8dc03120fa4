/*
 * Implements the device context over an in-memory canvas of 24-bit colours. Logical coordinates go
 * through ToDevice, and the clip is kept in device pixels. Both DIB drawing calls end in Blit,
 * which stretches a DIB by nearest-pixel sampling, with mirroring and copy, AND or OR raster
 * operations. Palette calls change no pixels: they only move the current palette token and append
 * events, and counters record successful draws so tests can see which path ran.
 */
#include "platform/SoftwareRaster.h"

#include <algorithm>
#include <limits>

#include "platform/DibPixels.h"

namespace vlx {

namespace {

// Clamps to the int32 range, so a point scaled far past the canvas lands on an extreme device
// coordinate instead of wrapping.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// v * num / den rounded to the nearest integer, halves away from zero.
int64_t ScaleRounded(int64_t v, int64_t num, int64_t den) {
    const int64_t p = v * num;
    // Doubling both p and den rounds to nearest: 3 * 1 / 2 gives (6 + 2) / 4 = 2, and -3 gives -2,
    // so halves move away from zero.
    return p >= 0 ? (2 * p + den) / (2 * den) : -((-2 * p + den) / (2 * den));
}

Rect Normalised(Rect r) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    return r;
}

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return Rect{};
    return r;
}

// Source coordinate sampled for device offset `d` of `span` pixels stretched
// from `count` source pixels: the source pixel under the centre of the
// device pixel (nearest pixel, no blending).
// Wide arithmetic: a destination may span the whole 32-bit range.
int64_t Sample(int64_t d, int64_t span, int64_t count) {
    // Worked example with 4 device pixels drawn from 2 source pixels: d = 0 gives 1 * 2 / 8 = 0
    // and d = 3 gives 7 * 2 / 8 = 1, so each source pixel covers two device pixels. __int128 is a
    // GCC and Clang extension.
    return static_cast<int64_t>((static_cast<__int128>(2 * d + 1) * count) /
                                (2 * static_cast<__int128>(span)));
}

}  // namespace

SoftwareRaster::SoftwareRaster(int32_t width, int32_t height, uint32_t fill) {
    // The product is taken in 64 bits so it cannot overflow before the kMaxPixels check. A
    // rejected size leaves the width, height and pixels empty, and later draws then paint nothing.
    if (width <= 0 || height <= 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels)
        return;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill & 0xFFFFFF);
}

uint32_t SoftwareRaster::GetPixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void SoftwareRaster::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
        colour & 0xFFFFFF;
}

void SoftwareRaster::Fill(uint32_t colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour & 0xFFFFFF);
}

void SoftwareRaster::SetMappingMode(MappingMode mode, int dotsPerInch) {
    mode_ = mode;
    // A non-positive resolution falls back to 96; scaling by 0 would map every logical point to
    // the device origin.
    dpi_ = dotsPerInch > 0 ? dotsPerInch : 96;
}

Point SoftwareRaster::ToDevice(Point logical) const {
    const int upi = UnitsPerInch(mode_);
    // With zero units per inch the point passes through unchanged. Otherwise y is negated, because
    // logical y grows upwards.
    if (upi == 0) return logical;
    return Point{Saturate(ScaleRounded(logical.x, dpi_, upi)),
                 Saturate(-ScaleRounded(logical.y, dpi_, upi))};
}

void SoftwareRaster::SetClipRect(const std::optional<Rect>& clip) {
    if (!clip) {
        clip_.reset();
        return;
    }
    const Point a = ToDevice({clip->left, clip->top});
    const Point b = ToDevice({clip->right, clip->bottom});
    // The mapped corners are normalised because the y flip reverses them: logical top 0 and bottom
    // -100 become device top 0 and a positive bottom.
    clip_ = Normalised(Rect{a.x, a.y, b.x, b.y});
}

int SoftwareRaster::SelectPalette(std::span<const RgbQuad> colours, bool background) {
    const int previous = currentPalette_;
    // Tokens come from a counter that starts at 1, so each selection gets a fresh token and 0
    // stays the default palette. The previous token is returned so the caller can pass it to
    // RestorePalette.
    currentPalette_ = nextPalette_++;
    PaletteEvent event;
    event.kind = PaletteEvent::Selected;
    event.colours.assign(colours.begin(), colours.end());
    event.background = background;
    event.palette = currentPalette_;
    paletteEvents_.push_back(std::move(event));
    return previous;
}

void SoftwareRaster::RestorePalette(int token) {
    currentPalette_ = token;
    PaletteEvent event;
    event.kind = PaletteEvent::Restored;
    event.palette = token;
    paletteEvents_.push_back(std::move(event));
}

bool SoftwareRaster::StretchDib(const Rect& dest, const Rect& source, const uint8_t* dib,
                                size_t dibSize, RasterOp op) {
    if (!Blit(dest, source, dib, dibSize, op)) return false;
    ++stretches_;
    return true;
}

bool SoftwareRaster::DrawDibSmooth(const Rect& dest, const Rect& source, const uint8_t* dib,
                                   size_t dibSize, bool realizePalette) {
    // When the smooth service is off, nothing is validated, logged or drawn.
    if (!smoothAvailable_) return false;
    const auto layout = ValidateDib(dib, dibSize);
    if (!layout) return false;
    // The event carries the DIB's own colour table and the current token, and does not change
    // which palette is current. It is logged before the blit runs.
    if (realizePalette && layout->entries > 0) {
        PaletteEvent event;
        event.kind = PaletteEvent::RealizedBySmooth;
        const RgbQuad* table = DibPalette(dib);
        event.colours.assign(table, table + layout->entries);
        event.palette = currentPalette_;
        paletteEvents_.push_back(std::move(event));
    }
    if (!Blit(dest, source, dib, dibSize, RasterOp::Copy)) return false;
    ++smoothDraws_;
    return true;
}

bool SoftwareRaster::Blit(const Rect& dest, const Rect& source, const uint8_t* dib, size_t dibSize,
                          RasterOp op) {
    const auto layout = ValidateDib(dib, dibSize);
    // An invalid DIB is the only failure. Empty rectangles, an empty canvas or a fully clipped
    // area return true with nothing drawn.
    if (!layout) return false;

    const Point a = ToDevice({dest.left, dest.top});
    const Point b = ToDevice({dest.right, dest.bottom});
    // A destination that is reversed after mapping draws mirrored. In a metric mode, a logical top
    // above the bottom maps to increasing device y and is therefore not mirrored.
    bool mirrorX = b.x < a.x;
    bool mirrorY = b.y < a.y;
    const Rect device = Normalised(Rect{a.x, a.y, b.x, b.y});
    // An inverted source rectangle mirrors as well; both together cancel.
    if (source.right < source.left) mirrorX = !mirrorX;
    if (source.bottom < source.top) mirrorY = !mirrorY;
    const Rect src = Normalised(source);

    const int64_t dw = static_cast<int64_t>(device.right) - device.left;
    const int64_t dh = static_cast<int64_t>(device.bottom) - device.top;
    const int64_t sw = static_cast<int64_t>(src.right) - src.left;
    const int64_t sh = static_cast<int64_t>(src.bottom) - src.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || pixels_.empty()) return true;

    Rect visible = Intersect(device, Rect{0, 0, width_, height_});
    if (clip_) visible = Intersect(visible, *clip_);
    if (visible.IsEmpty()) return true;

    // Source column of every visible device column, -1 outside the picture.
    std::vector<int32_t> columns(static_cast<size_t>(visible.Width()));
    for (int32_t x = visible.left; x < visible.right; ++x) {
        int64_t offset = static_cast<int64_t>(x) - device.left;
        // Mirroring counts from the far edge: offset 0 of a 10-pixel span becomes 9.
        if (mirrorX) offset = dw - 1 - offset;
        const int64_t sx = src.left + Sample(offset, dw, sw);
        // Columns that a source rectangle reaching past the DIB's width would sample are marked
        // -1, and the canvas is left unchanged there.
        columns[static_cast<size_t>(x - visible.left)] =
            (sx >= 0 && sx < layout->width) ? static_cast<int32_t>(sx) : -1;
    }

    const RgbQuad* table = DibPalette(dib);
    for (int32_t y = visible.top; y < visible.bottom; ++y) {
        int64_t offset = static_cast<int64_t>(y) - device.top;
        if (mirrorY) offset = dh - 1 - offset;
        const int64_t sy = src.top + Sample(offset, dh, sh);
        // Rows outside the DIB likewise leave the canvas unchanged.
        if (sy < 0 || sy >= layout->height) continue;
        const uint8_t* line = DibTopDownRow(dib, *layout, static_cast<int32_t>(sy));
        uint32_t* out = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        for (int32_t x = visible.left; x < visible.right; ++x) {
            const int32_t sx = columns[static_cast<size_t>(x - visible.left)];
            if (sx < 0) continue;
            const uint32_t colour = DibPixelColour(line, sx, *layout, table);
            // visible lies inside the canvas, so x and y index pixels_ without further checks.
            uint32_t& target = out[x];
            switch (op) {
                case RasterOp::Copy: target = colour; break;
                case RasterOp::And: target &= colour; break;
                case RasterOp::Or: target |= colour; break;
            }
        }
    }
    return true;
}

}  // namespace vlx
