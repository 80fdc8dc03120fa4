/*
 * Converts a picture between the six colour types by running a fixed route of up to three steps,
 * looked up by source and target type. 16- and 32-bit blocks are first rebuilt as 24 bits, and a
 * recorded type that does not match the block's bit count stops the conversion. When the route
 * quantizes and a transparent colour is defined, the first pixel of that colour is found
 * beforehand, and its value after conversion becomes the new transparent colour. The recorded type
 * is updated after each step, so a failure part-way leaves type and bits consistent.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "image/CImage.h"
#include "image/GreyRow.h"

namespace vlx {
namespace {

// One step of a conversion route.
enum class Step : uint8_t {
    // None pads routes shorter than three steps; the conversion loop skips it without touching the
    // recorded type.
    None,
    Expand24, Expand256, Expand16, ExpandGrey256, ExpandGrey16,
    Quantize256, Quantize16, QuantizeBlackWhite,
    Grey,
    GreyAndPack,
    ClearTransparent,
};

using Route = std::array<Step, 3>;
constexpr Step N = Step::None;

// Routes[from][to]; an all-None route has nothing to do.
constexpr Route kRoutes[6][6] = {
    // from Colour24
    {Route{N, N, N}, Route{Step::Quantize256, N, N}, Route{Step::Quantize16, N, N},
     Route{Step::GreyAndPack, N, N}, Route{Step::Quantize16, Step::Grey, N},
     Route{Step::QuantizeBlackWhite, Step::ClearTransparent, N}},
    // from Colour256
    {Route{Step::Expand24, N, N}, Route{N, N, N}, Route{Step::Expand24, Step::Quantize16, N},
     Route{Step::Grey, N, N}, Route{Step::Expand24, Step::Quantize16, Step::Grey},
     Route{Step::Expand24, Step::QuantizeBlackWhite, Step::ClearTransparent}},
    // from Colour16
    {Route{Step::Expand24, N, N}, Route{Step::Expand256, N, N}, Route{N, N, N},
     Route{Step::Grey, Step::ExpandGrey256, N}, Route{Step::Grey, N, N},
     Route{Step::Expand24, Step::QuantizeBlackWhite, Step::ClearTransparent}},
    // from Grey256
    {Route{Step::Expand24, N, N}, Route{N, N, N}, Route{Step::Expand24, Step::Quantize16, N},
     Route{N, N, N}, Route{Step::Expand24, Step::Quantize16, Step::Grey},
     Route{Step::Expand24, Step::QuantizeBlackWhite, Step::ClearTransparent}},
    // from Grey16
    {Route{Step::Expand24, N, N}, Route{Step::Expand256, N, N}, Route{N, N, N},
     Route{Step::ExpandGrey256, N, N}, Route{N, N, N},
     Route{Step::Expand24, Step::QuantizeBlackWhite, Step::ClearTransparent}},
    // from BlackWhite
    {Route{Step::Expand24, N, N}, Route{Step::Expand256, N, N}, Route{Step::Expand16, N, N},
     Route{Step::ExpandGrey256, N, N}, Route{Step::ExpandGrey16, N, N}, Route{N, N, N}},
};

// The bit count a block of each colour type has; 0 for any value outside the six types.
int BitsOfType(int type) {
    switch (type) {
        case Colour24: return 24;
        case Colour256:
        case Grey256: return 8;
        case Colour16:
        case Grey16: return 4;
        case BlackWhite: return 1;
        default: return 0;
    }
}

// The first pixel, memory rows in order and each left to right, whose value
// (palette index, or 0x00BBGGRR) is `value`.
bool FindFirstPixel(const CImage& image, uint32_t value, int32_t& foundX, int32_t& foundRow) {
    const auto layout = image.GetLayout();
    if (!layout) return false;
    const uint8_t* bits = image.GetDib() + layout->bitsOffset;
    const int entries = static_cast<int>(layout->entries);
    for (int32_t row = 0; row < layout->height; ++row) {
        const uint8_t* line = bits + layout->stride * static_cast<size_t>(row);
        for (int32_t x = 0; x < layout->width; ++x) {
            uint32_t v;
            if (layout->bitCount == 24) {
                const uint8_t* p = line + 3 * static_cast<size_t>(x);
                // Pixels are stored blue, green, red, and the value puts red in the low byte:
                // bytes 10, 20, 30 give 0x000A141E.
                v = p[2] | (uint32_t{p[1]} << 8) | (uint32_t{p[0]} << 16);
            } else {
                // Palette pictures compare the palette index itself.
                v = image.GetPixel(x, row, entries, layout->stride, bits);
            }
            if (v == value) {
                foundX = x;
                foundRow = row;
                return true;
            }
        }
    }
    // No pixel of that value means no mark, and ConvertTo then leaves the transparent word as it
    // was.
    return false;
}

// 16- and 32-bit pictures as 24 bits: 32 bits keep their blue, green and red
// bytes; each 5-bit field of 16 bits (blue low) is stretched to 0..255.
MemoryBlock RebuildAs24(const uint8_t* dib, const DibLayout& layout) {
    // 24-bit output carries no colour table, hence 0 entries.
    const auto out = ComputeDibLayout(layout.width, layout.height, 24, 0);
    if (!out) return {};
    MemoryBlock block = MemoryBlock::Allocate(out->totalBytes);
    if (!block) return block;
    BitmapInfoHeader h = ReadInfoHeader(dib);
    h.bitCount = 24;
    h.clrUsed = 0;
    h.sizeImage = static_cast<uint32_t>(out->imageBytes);
    WriteInfoHeader(block.data(), h);

    uint8_t stretch[32];
    // 8.2258 is about 255/31, so field 0 maps to 0, 16 to 132 and 31 to 255.
    for (int f = 0; f < 32; ++f) stretch[f] = static_cast<uint8_t>(f * 8.2258 + 0.5);
    for (int32_t y = 0; y < layout.height; ++y) {
        const uint8_t* in = dib + layout.bitsOffset + layout.stride * static_cast<size_t>(y);
        uint8_t* o = block.data() + out->bitsOffset + out->stride * static_cast<size_t>(y);
        if (layout.bitCount == 32) {
            for (int32_t x = 0; x < layout.width; ++x, in += 4, o += 3) {
                // The fourth byte of each 32-bit pixel is dropped.
                o[0] = in[0];
                o[1] = in[1];
                o[2] = in[2];
            }
        } else {
            for (int32_t x = 0; x < layout.width; ++x, in += 2, o += 3) {
                // The 16-bit word is read little-endian; bit 15 lies outside the three fields and
                // is ignored.
                const uint32_t v = in[0] | (uint32_t{in[1]} << 8);
                o[0] = stretch[v & 31];
                o[1] = stretch[(v >> 5) & 31];
                o[2] = stretch[(v >> 10) & 31];
            }
        }
    }
    return block;
}

// Turns a 24-bit picture grey and packs it to 8 bits with the grey ramp, the
// pixels taking their blue byte, in one pass that writes the grey values
// straight to the new block. Nothing is touched when the block cannot be
// had.
MemoryBlock GreyAndPack(CImage& image, const DibLayout& layout) {
    const auto out = ComputeDibLayout(layout.width, layout.height, 8, 256);
    // When the layout cannot be computed, nothing is allocated and the caller falls back.
    MemoryBlock block = out ? MemoryBlock::Allocate(out->totalBytes) : MemoryBlock{};
    if (!block) return block;
    BitmapInfoHeader h = ReadInfoHeader(image.GetDib());
    h.bitCount = 8;
    // With a 256-entry ramp, each index equals its grey level.
    h.clrUsed = h.clrImportant = 256;
    h.sizeImage = static_cast<uint32_t>(out->imageBytes);
    WriteInfoHeader(block.data(), h);
    RgbQuad* palette = DibPalette(block.data());
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        palette[i] = RgbQuad{v, v, v, 0};
    }
    const uint8_t* src = image.GetDib() + layout.bitsOffset;
    uint8_t* dst = block.data() + out->bitsOffset;
    for (int32_t y = 0; y < layout.height; ++y)
        GreyValues24(src + layout.stride * static_cast<size_t>(y), layout.width, dst + out->stride * static_cast<size_t>(y));
    image.SetTransparentWord(GreyTransparentWord(image.GetTransparentWord()));
    return block;
}

}  // namespace

bool CImage::ConvertTo(int type, int dither) {
    // Only 0 and 1 are accepted for dither; any other value fails before anything changes.
    if (type < Colour24 || type > BlackWhite || (dither != 0 && dither != 1)) return false;
    auto layout = GetLayout();
    if (!layout) return false;

    // No route starts at 16 or 32 bits, so these are rebuilt as 24 bits first; the transparent
    // colour is dropped and the type becomes Colour24.
    if (layout->bitCount == 16 || layout->bitCount == 32) {
        MemoryBlock block = RebuildAs24(dib_.data(), *layout);
        if (!block) return false;
        dib_ = std::move(block);
        transparent_ = 0;
        colourType_ = Colour24;
        // The block was replaced, so the layout is read again for the later checks.
        layout = GetLayout();
    }
    // Also covers a target of Colour24 just reached by the rebuild.
    if (type == colourType_) return true;
    const int from = colourType_ == ColourUnknown ? ColourTypeFromBitCount(layout->bitCount) : colourType_;
    // A recorded type that does not describe the block would send the route astray.
    if (from < Colour24 || from > BlackWhite || BitsOfType(from) != layout->bitCount) return false;

    const Route& route = kRoutes[from][type];
    // Quantizing builds a new palette, so the old transparent value no longer names the same
    // pixels; remembering a pixel's place lets transparency follow it.
    const bool quantizes = std::any_of(route.begin(), route.end(), [](Step s) {
        return s == Step::Quantize256 || s == Step::Quantize16;
    });
    int32_t markX = 0, markRow = 0;
    // The search runs on the source bits before any step, with the defined flag stripped from the
    // value it looks for.
    const bool marked = quantizes && (transparent_ & kTransparentDefined) &&
                        FindFirstPixel(*this, transparent_ & ~kTransparentDefined, markX, markRow);

    // After each step the recorded type follows the block, so that a route
    // failing half-way leaves a picture whose type matches its bits.
    int current = from;
    for (Step step : route) {
        bool ok = true;
        switch (step) {
            // continue skips the type update below, so padding steps change nothing.
            case Step::None: continue;
            case Step::Expand24: ok = Expand(Colour24); current = Colour24; break;
            case Step::Expand256: ok = Expand(Colour256); current = Colour256; break;
            case Step::Expand16: ok = Expand(Colour16); current = Colour16; break;
            case Step::ExpandGrey256: ok = Expand(Grey256); current = Grey256; break;
            case Step::ExpandGrey16: ok = Expand(Grey16); current = Grey16; break;
            case Step::Quantize256: ok = Quantize(256, dither); current = Colour256; break;
            case Step::Quantize16: ok = Quantize(16, dither); current = Colour16; break;
            case Step::QuantizeBlackWhite:
                ok = Quantize(2, dither);
                current = BlackWhite;
                break;
            // Grey keeps the bit count, so current stays as it was and the final assignment
            // records the grey type.
            case Step::Grey: ok = ToGrey(); break;
            case Step::GreyAndPack: {
                MemoryBlock block = GreyAndPack(*this, *GetLayout());
                ok = static_cast<bool>(block);
                if (ok) dib_ = std::move(block);
                else ToGrey();  // the grey step stays done
                // current is stored only when ok; if allocation failed, the block is grey at 24
                // bits and the recorded type stays Colour24.
                current = Grey256;
                break;
            }
            // Routes to black-and-white drop the transparent colour after quantizing to two
            // colours.
            case Step::ClearTransparent: transparent_ = 0; break;
        }
        if (!ok) return false;
        colourType_ = current;
    }
    // The pixel at the marked place now holds its converted value, which becomes the transparent
    // colour.
    if (marked) transparent_ = kTransparentDefined | GetPixel(markX, markRow);
    // For an all-None route, such as Grey256 to Colour256, only the recorded type changes.
    colourType_ = type;
    return true;
}

}  // namespace vlx
