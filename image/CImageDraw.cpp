// Drawing a picture into a device context: placement of the output rectangle,
// choice between the smooth service and device stretching, palette
// realisation, and the two ways of showing a transparent colour.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "image/CImage.h"
#include "platform/DeviceContext.h"

namespace vlx {

namespace {

int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int64_t Width(const Rect& r) { return static_cast<int64_t>(r.right) - r.left; }
int64_t Height(const Rect& r) { return static_cast<int64_t>(r.bottom) - r.top; }

int32_t Truncated(double v) {
    if (std::isnan(v)) return 0;
    return Saturate(static_cast<int64_t>(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                                    double(std::numeric_limits<int32_t>::max()))));
}

// Largest rectangle of the source's proportions inside `dest`, anchored at
// r's top-left corner.
void RatioFit(Rect& r, const Rect& dest, int64_t sw, int64_t sh) {
    const double dw = static_cast<double>(Width(dest));
    const double dh = static_cast<double>(Height(dest));
    const double s = static_cast<double>(sw) / static_cast<double>(sh);
    // A destination without height (or without any size) has no proportions;
    // the result is the destination's size, that is nothing to draw.
    const double a = dh != 0 ? dw / dh : std::numeric_limits<double>::infinity();
    int64_t width = Width(dest);
    int64_t height = Height(dest);
    if (std::fabs(a) > std::fabs(s)) {
        width = Truncated(s * dh);
    } else if (std::fabs(a) < std::fabs(s)) {
        height = Truncated(dw / s);
    }
    r.right = Saturate(r.left + width);
    r.bottom = Saturate(r.top + height);
}

// The output rectangle: the destination adjusted to the source size as the
// flags ask, then centred.
Rect ComputeDrawRect(const Rect& dest, uint32_t flags, int32_t sourceWidth, int32_t sourceHeight) {
    const int64_t sw = sourceWidth;
    const int64_t sh = sourceHeight;
    const bool keepRatio = (flags & DRAW_KEEP_RATIO) != 0 && sw != 0 && sh != 0;
    Rect r = dest;
    bool fitted = false;

    auto fit = [&] {
        RatioFit(r, dest, sw, sh);
        fitted = true;
    };

    if (sw < Width(r)) {
        if (!(flags & DRAW_GROW_X))
            r.right = Saturate(r.left + sw);
        else if (keepRatio)
            fit();
    }
    if (sh < Height(r)) {
        if (!(flags & DRAW_GROW_Y))
            r.bottom = Saturate(r.top + sh);
        else if (keepRatio)
            fit();
    }
    // Once fitted, reducing keeps the fit.
    if (Width(r) < sw) {
        if (!(flags & DRAW_SHRINK_X))
            r.right = Saturate(r.left + sw);
        else if (keepRatio && !fitted)
            fit();
    }
    if (Height(r) < sh) {
        if (!(flags & DRAW_SHRINK_Y))
            r.bottom = Saturate(r.top + sh);
        else if (keepRatio && !fitted)
            fit();
    }

    if (flags & DRAW_CENTRE_X) {
        const int64_t width = Width(r);
        r.left = Saturate(dest.left + (Width(dest) >> 1) - (width >> 1));
        r.right = Saturate(r.left + width);
    }
    if (flags & DRAW_CENTRE_Y) {
        const int64_t height = Height(r);
        r.top = Saturate(dest.top + (Height(dest) >> 1) - (height >> 1));
        r.bottom = Saturate(r.top + height);
    }
    return r;
}

// Selects and realises a palette built from `table` for the lifetime of the
// object, then selects back the one that was there.
class PaletteScope {
public:
    PaletteScope(DeviceContext& dc, uint32_t flags, std::span<const RgbQuad> table) : dc_(dc) {
        if (!(flags & DRAW_REALIZE_PALETTE) || table.empty()) return;
        token_ = dc_.SelectPalette(table, (flags & DRAW_BACKGROUND_PALETTE) != 0);
        selected_ = true;
    }
    ~PaletteScope() {
        if (selected_) dc_.RestorePalette(token_);
    }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    DeviceContext& dc_;
    int token_ = 0;
    bool selected_ = false;
};

constexpr RgbQuad kWhite{0xFF, 0xFF, 0xFF, 0};
constexpr RgbQuad kBlack{0, 0, 0, 0};

uint8_t* Row(uint8_t* dib, const DibLayout& layout, int32_t row) {
    return dib + layout.bitsOffset + static_cast<size_t>(row) * layout.stride;
}

bool IsColour(const uint8_t* p, uint32_t colour) {
    return p[0] == static_cast<uint8_t>(colour >> 16) &&
           p[1] == static_cast<uint8_t>(colour >> 8) && p[2] == static_cast<uint8_t>(colour);
}

// A copy of a 24-bit block in which transparent pixels become `transparent`
// and, when `others` is given, every other pixel becomes that colour.
MemoryBlock RecolourCopy(const uint8_t* dib, size_t size, const DibLayout& layout, uint32_t colour,
                         uint8_t transparent, std::optional<uint8_t> others) {
    MemoryBlock copy = MemoryBlock::CopyOf(dib, size);
    if (!copy) return copy;
    for (int32_t row = 0; row < layout.height; ++row) {
        uint8_t* p = Row(copy.data(), layout, row);
        for (int32_t x = 0; x < layout.width; ++x, p += 3) {
            if (IsColour(p, colour))
                std::memset(p, transparent, 3);
            else if (others)
                std::memset(p, *others, 3);
        }
    }
    return copy;
}

// Where and how one picture is being drawn.
struct Target {
    DeviceContext& dc;
    Rect rect;
    Rect source;
    uint32_t flags;
};

// One pass: transparent pixels painted white.
bool DrawOverWhite(const Target& t, const uint8_t* dib, size_t size, const DibLayout& layout,
                   uint32_t transparent) {
    MemoryBlock white;
    if (layout.bitCount <= 8) {
        white = MemoryBlock::CopyOf(dib, size);
        if (white) DibPalette(white.data())[transparent] = kWhite;
    } else {
        white = RecolourCopy(dib, size, layout, transparent, 0xFF, std::nullopt);
    }
    if (!white) return false;
    PaletteScope scope(t.dc, t.flags, std::span(DibPalette(white.data()), layout.entries));
    return t.dc.StretchDib(t.rect, t.source, white.data(), white.size(), RasterOp::Copy);
}

// Two passes for 24-bit pixels: AND with a mask that is white where the
// picture is transparent and black elsewhere, then OR with the picture
// blacked out where it is transparent.
bool DrawMasked24(const Target& t, const uint8_t* dib, size_t size, const DibLayout& layout,
                  uint32_t transparent) {
    const MemoryBlock mask = RecolourCopy(dib, size, layout, transparent, 0xFF, uint8_t{0});
    const MemoryBlock image = RecolourCopy(dib, size, layout, transparent, 0x00, std::nullopt);
    if (!mask || !image) return false;
    PaletteScope scope(t.dc, t.flags, std::span(DibPalette(dib), layout.entries));
    return t.dc.StretchDib(t.rect, t.source, mask.data(), mask.size(), RasterOp::And) &&
           t.dc.StretchDib(t.rect, t.source, image.data(), image.size(), RasterOp::Or);
}

// The same two passes for palette pictures, made by rewriting the colour
// table in place; the table is put back as it was before returning.
bool DrawMaskedPalette(const Target& t, uint8_t* dib, size_t size, const DibLayout& layout,
                       uint32_t transparent) {
    RgbQuad* colours = DibPalette(dib);
    std::array<RgbQuad, kMaxPaletteEntries> saved;
    std::copy_n(colours, layout.entries, saved.begin());
    PaletteScope scope(t.dc, t.flags, std::span<const RgbQuad>(saved.data(), layout.entries));

    for (uint32_t i = 0; i < layout.entries; ++i) colours[i] = i == transparent ? kWhite : kBlack;
    bool ok = t.dc.StretchDib(t.rect, t.source, dib, size, RasterOp::And);
    std::copy_n(saved.begin(), layout.entries, colours);
    colours[transparent] = kBlack;
    ok = t.dc.StretchDib(t.rect, t.source, dib, size, RasterOp::Or) && ok;
    std::copy_n(saved.begin(), layout.entries, colours);
    return ok;
}

}  // namespace

bool CImage::Draw(DeviceContext& dc, const Rect& dest, uint32_t flags, const Rect& source) {
    const auto layout = GetLayout();
    if (!layout) return false;

    Rect src = source;
    if (src.Width() < 0 && src.Height() < 0) src = Rect{0, 0, layout->width, layout->height};
    Rect r = ComputeDrawRect(dest, flags, src.Width(), src.Height());
    if (flags & DRAW_CLIP) dc.SetClipRect(dest);
    drawnRect_ = r;

    uint32_t transparent = 0;
    const bool useTransparency = (flags & DRAW_TRANSPARENT) && GetTransparentColour(transparent);
    const bool printer = dc.IsPrinter();
    if (!printer && !(flags & (DRAW_USE_GDI | DRAW_TRANSPARENT_AS_WHITE)) && !useTransparency)
        return dc.DrawDibSmooth(r, src, dib_.data(), dib_.size(),
                                (flags & DRAW_REALIZE_PALETTE) != 0);

    if (dc.GetMappingMode() != MappingMode::Text) {
        if (r.right < r.left) std::swap(r.left, r.right);
        if (r.top < r.bottom) std::swap(r.top, r.bottom);
    }
    const Target target{dc, r, src, flags};

    // A palette index past the table, or a bit count with neither palette
    // nor 24-bit pixels, has no pixel of the transparent colour.
    const bool palette = layout->bitCount <= 8;
    if (!useTransparency || !(palette ? transparent < layout->entries : layout->bitCount == 24)) {
        PaletteScope scope(dc, flags, std::span(DibPalette(dib_.data()), layout->entries));
        return dc.StretchDib(r, src, dib_.data(), dib_.size(), RasterOp::Copy);
    }
    if (printer || (flags & DRAW_TRANSPARENT_AS_WHITE))
        return DrawOverWhite(target, dib_.data(), dib_.size(), *layout, transparent);
    if (palette) return DrawMaskedPalette(target, dib_.data(), dib_.size(), *layout, transparent);
    return DrawMasked24(target, dib_.data(), dib_.size(), *layout, transparent);
}

}  // namespace vlx
