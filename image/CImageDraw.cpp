// Drawing a picture into a device context: placement of the output rectangle,
// choice between the smooth service and device stretching, palette
// realisation, and the two ways of showing a transparent colour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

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
    return Saturate(static_cast<int64_t>(
        std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()))));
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

}  // namespace

static Rect ComputeDrawRect(const Rect& dest, uint32_t flags, int32_t sourceWidth, int32_t sourceHeight) {
    const int64_t sw = sourceWidth;
    const int64_t sh = sourceHeight;
    const bool keepRatio = (flags & DRAW_KEEP_RATIO) != 0 && sw != 0 && sh != 0;
    Rect r = dest;
    bool fitted = false;

    if (sw < Width(r)) {
        if (!(flags & DRAW_GROW_X)) r.right = Saturate(r.left + sw);
        else if (keepRatio) RatioFit(r, dest, sw, sh), fitted = true;
    }
    if (sh < Height(r)) {
        if (!(flags & DRAW_GROW_Y)) r.bottom = Saturate(r.top + sh);
        else if (keepRatio) RatioFit(r, dest, sw, sh), fitted = true;
    }
    if (Width(r) < sw) {
        if (!(flags & DRAW_SHRINK_X)) r.right = Saturate(r.left + sw);
        else if (keepRatio && !fitted) RatioFit(r, dest, sw, sh), fitted = true;
    }
    if (Height(r) < sh) {
        if (!(flags & DRAW_SHRINK_Y)) r.bottom = Saturate(r.top + sh);
        else if (keepRatio && !fitted) RatioFit(r, dest, sw, sh), fitted = true;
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

namespace {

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
    return p[0] == static_cast<uint8_t>(colour >> 16) && p[1] == static_cast<uint8_t>(colour >> 8) &&
           p[2] == static_cast<uint8_t>(colour);
}

// A copy of a 24-bit block in which transparent pixels become `transparent`
// and, when `others` is given, every other pixel becomes that colour.
MemoryBlock RecolourCopy(const MemoryBlock& dib, const DibLayout& layout, uint32_t colour,
                         uint8_t transparent, std::optional<uint8_t> others) {
    MemoryBlock copy = MemoryBlock::CopyOf(dib.data(), dib.size());
    if (!copy) return copy;
    for (int32_t row = 0; row < layout.height; ++row) {
        uint8_t* p = Row(copy.data(), layout, row);
        for (int32_t x = 0; x < layout.width; ++x, p += 3) {
            if (IsColour(p, colour)) std::memset(p, transparent, 3);
            else if (others) std::memset(p, *others, 3);
        }
    }
    return copy;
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

    uint32_t transparentValue = 0;
    const bool transparent = (flags & DRAW_TRANSPARENT) && GetTransparentColour(transparentValue);
    const bool printer = dc.IsPrinter();
    const std::span<const RgbQuad> table(DibPalette(dib_.data()), layout->entries);

    if (!printer && !(flags & (DRAW_USE_GDI | DRAW_TRANSPARENT_AS_WHITE)) && !transparent)
        return dc.DrawDibSmooth(r, src, dib_.data(), dib_.size(), (flags & DRAW_REALIZE_PALETTE) != 0);

    if (dc.GetMappingMode() != MappingMode::Text) {
        if (r.right < r.left) std::swap(r.left, r.right);
        if (r.top < r.bottom) std::swap(r.top, r.bottom);
    }

    const bool palette = layout->bitCount <= 8;
    // A palette index past the table, or a bit count with neither palette
    // nor 24-bit pixels, has no pixel of the transparent colour.
    const bool honoured = transparent && (palette ? transparentValue < layout->entries
                                                  : layout->bitCount == 24);
    if (!honoured) {
        PaletteScope scope(dc, flags, table);
        return dc.StretchDib(r, src, dib_.data(), dib_.size(), RasterOp::Copy);
    }

    if (printer || (flags & DRAW_TRANSPARENT_AS_WHITE)) {
        MemoryBlock white;
        if (palette) {
            white = MemoryBlock::CopyOf(dib_.data(), dib_.size());
            if (white) DibPalette(white.data())[transparentValue] = kWhite;
        } else {
            white = RecolourCopy(dib_, *layout, transparentValue, 0xFF, std::nullopt);
        }
        if (!white) return false;
        PaletteScope scope(dc, flags, std::span(DibPalette(white.data()), layout->entries));
        return dc.StretchDib(r, src, white.data(), white.size(), RasterOp::Copy);
    }

    PaletteScope scope(dc, flags, table);
    if (!palette) {
        MemoryBlock mask = RecolourCopy(dib_, *layout, transparentValue, 0xFF, uint8_t{0});
        MemoryBlock image = RecolourCopy(dib_, *layout, transparentValue, 0x00, std::nullopt);
        if (!mask || !image) return false;
        return dc.StretchDib(r, src, mask.data(), mask.size(), RasterOp::And) &&
               dc.StretchDib(r, src, image.data(), image.size(), RasterOp::Or);
    }

    // Palette pictures: the colour table itself is the mask, then the
    // picture with black in place of the transparent colour.
    RgbQuad* colours = DibPalette(dib_.data());
    std::vector<RgbQuad> saved;
    try {
        saved.assign(colours, colours + layout->entries);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < layout->entries; ++i) colours[i] = i == transparentValue ? kWhite : kBlack;
    bool ok = dc.StretchDib(r, src, dib_.data(), dib_.size(), RasterOp::And);
    std::copy(saved.begin(), saved.end(), colours);
    colours[transparentValue] = kBlack;
    ok = dc.StretchDib(r, src, dib_.data(), dib_.size(), RasterOp::Or) && ok;
    std::copy(saved.begin(), saved.end(), colours);
    return ok;
}

}  // namespace vlx
