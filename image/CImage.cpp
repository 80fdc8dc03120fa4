/*
 * Implements the picture's life cycle around its owned block dib_: construction, deep copy and
 * move, reset, installing a block, header reads and raw pixel access. Reset frees the block,
 * clears the attributes and deletes any swap file; the destructor and move assignment both go
 * through it. AttachDib, SetFromDibCopy and ReplaceDib validate or copy the new block before
 * touching the current one, so a rejected block changes nothing. Header values are read from the
 * block on each call rather than cached, so they follow any block change. GetPixel and SetPixel
 * decode the packed rows for 1, 4, 8 and 24 bits and take the palette size, stride and bits base
 * from callers that loop.
 */
#include "image/CImage.h"

#include <cstdio>
#include <fstream>
#include <utility>

#include "platform/TempFile.h"

namespace vlx {

ColourType ColourTypeFromBitCount(int bitCount) {
    switch (bitCount) {
        case 1: return BlackWhite;
        case 4: return Colour16;
        case 8: return Colour256;
        case 24: return Colour24;
        default: return ColourUnknown;
    }
}

CImage::CImage() = default;

// Destruction goes through Reset, so a swap file still on disk is deleted with the picture.
CImage::~CImage() { Reset(); }

CImage::CImage(const CImage& other) { CopyFrom(other); }

CImage& CImage::operator=(const CImage& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

// The source is left unswapped, with no swap path and default attributes, so its destructor cannot
// delete the file now owned here; drawnRect_ is only copied.
CImage::CImage(CImage&& other) noexcept
    : swapped_(std::exchange(other.swapped_, false)),
      transparent_(std::exchange(other.transparent_, 0)),
      sourceFormat_(std::exchange(other.sourceFormat_, kNoSourceFormat)),
      colourType_(std::exchange(other.colourType_, ColourUnknown)),
      swapPath_(std::exchange(other.swapPath_, {})),
      drawnRect_(other.drawnRect_),
      dib_(std::move(other.dib_)) {}

CImage& CImage::operator=(CImage&& other) noexcept {
    if (this != &other) {
        Reset();
        swapped_ = std::exchange(other.swapped_, false);
        transparent_ = std::exchange(other.transparent_, 0);
        sourceFormat_ = std::exchange(other.sourceFormat_, kNoSourceFormat);
        colourType_ = std::exchange(other.colourType_, ColourUnknown);
        swapPath_ = std::exchange(other.swapPath_, {});
        drawnRect_ = other.drawnRect_;
        dib_ = std::move(other.dib_);
    }
    return *this;
}

void CImage::Reset() {
    dib_.Reset();
    colourType_ = ColourUnknown;
    sourceFormat_ = kNoSourceFormat;
    transparent_ = 0;
    // Only a non-empty path is removed; clearing it keeps a later Reset from deleting the file
    // again.
    if (swapped_ || !swapPath_.empty()) {
        if (!swapPath_.empty()) std::remove(swapPath_.c_str());
        swapPath_.clear();
    }
    swapped_ = false;
}

bool CImage::AttachDib(MemoryBlock block, int colourType) {
    // Validation runs before Reset, so a rejected block leaves the picture and its attributes
    // untouched; the colour type is taken as given, not derived.
    if (!block || !ValidateDib(block.data(), block.size())) return false;
    Reset();
    dib_ = std::move(block);
    colourType_ = colourType;
    return true;
}

bool CImage::SetFromDibCopy(const uint8_t* dib, size_t size) {
    auto layout = ValidateDib(dib, size);
    if (!layout) return false;
    // The copy is made before Reset, so a failed allocation keeps the old picture.
    MemoryBlock copy = MemoryBlock::CopyOf(dib, size);
    if (!copy) return false;
    Reset();
    dib_ = std::move(copy);
    colourType_ = ColourTypeFromBitCount(layout->bitCount);
    sourceFormat_ = kNoSourceFormat;
    return true;
}

namespace {

// Streams the whole file through the input's buffer; fails when either file cannot be opened, the
// output stream errs or the input hits a hard error.
bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) return false;
    out << in.rdbuf();
    out.flush();
    return static_cast<bool>(out) && !in.bad();
}

}  // namespace

bool CImage::CopyFrom(const CImage& other) {
    if (this == &other) return true;
    // A swapped source is copied file to file into a new "img" temporary, so the copy is swapped
    // too and owns its own file; no pixels are read into memory.
    if (other.swapped_) {
        auto path = CreateUniqueTempFile("img");
        // Each failure path in CopyFrom resets this picture before returning false.
        if (!path) {
            Reset();
            return false;
        }
        // The half-written temporary is removed before failing, so no file is left behind.
        if (!CopyFile(other.swapPath_, *path)) {
            std::remove(path->c_str());
            Reset();
            return false;
        }
        // Reset runs only once the copy exists, deleting this picture's old swap file before the
        // new path is installed.
        Reset();
        swapPath_ = std::move(*path);
        swapped_ = true;
    } else if (other.HasImage()) {
        // The copy is made before Reset, but Reset runs even when it failed, so a failed
        // allocation leaves this picture empty.
        MemoryBlock copy = MemoryBlock::CopyOf(other.dib_.data(), other.dib_.size());
        Reset();
        if (!copy) return false;
        dib_ = std::move(copy);
    } else {
        Reset();
    }
    // The attributes are copied on every successful path, an empty source included; drawnRect_ is
    // not copied.
    colourType_ = other.colourType_;
    sourceFormat_ = other.sourceFormat_;
    transparent_ = other.transparent_;
    return true;
}

// Each getter reads the header anew and gives 0 while the block is empty.
int32_t CImage::GetWidth() const { return HasImage() ? ReadInfoHeader(dib_.data()).width : 0; }
int32_t CImage::GetHeight() const { return HasImage() ? ReadInfoHeader(dib_.data()).height : 0; }
int CImage::GetBitCount() const { return HasImage() ? ReadInfoHeader(dib_.data()).bitCount : 0; }
int32_t CImage::GetXPelsPerMeter() const {
    return HasImage() ? ReadInfoHeader(dib_.data()).xPelsPerMeter : 0;
}
int32_t CImage::GetYPelsPerMeter() const {
    return HasImage() ? ReadInfoHeader(dib_.data()).yPelsPerMeter : 0;
}

bool CImage::SetResolution(int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
    if (!HasImage()) return false;
    BitmapInfoHeader h = ReadInfoHeader(dib_.data());
    // Zero keeps the stored value, so a resolution cannot be set to 0; for example,
    // SetResolution(3780, 0) changes only the horizontal one.
    if (xPelsPerMeter != 0) h.xPelsPerMeter = xPelsPerMeter;
    if (yPelsPerMeter != 0) h.yPelsPerMeter = yPelsPerMeter;
    WriteInfoHeader(dib_.data(), h);
    return true;
}

void CImage::SetTransparentColour(uint32_t value, bool enabled) {
    // The top bit marks the colour as set: value 3 enabled is stored as 0x80000003, and disabling
    // stores 0; a value's own bit 31 is lost on reading.
    transparent_ = enabled ? (value | kTransparentDefined) : 0;
}

bool CImage::GetTransparentColour(uint32_t& value) const {
    value = transparent_ & ~kTransparentDefined;
    return (transparent_ & kTransparentDefined) != 0;
}

std::optional<DibLayout> CImage::GetLayout() const {
    if (!HasImage()) return std::nullopt;
    // Revalidates the whole block on each call instead of keeping the layout.
    return ValidateDib(dib_.data(), dib_.size());
}

uint32_t CImage::GetPaletteEntries() const {
    return HasImage() ? DibPaletteEntries(ReadInfoHeader(dib_.data())) : 0;
}

RgbQuad* CImage::GetPalette() { return HasImage() ? DibPalette(dib_.data()) : nullptr; }
const RgbQuad* CImage::GetPalette() const { return HasImage() ? DibPalette(dib_.data()) : nullptr; }

uint8_t* CImage::GetBits() {
    // Pixels start after the fixed header and 4 bytes per palette entry; for example, an 8-bit
    // picture with 256 entries starts at kInfoHeaderSize + 1024.
    return HasImage() ? dib_.data() + kInfoHeaderSize + 4u * GetPaletteEntries() : nullptr;
}
const uint8_t* CImage::GetBits() const {
    return HasImage() ? dib_.data() + kInfoHeaderSize + 4u * GetPaletteEntries() : nullptr;
}

bool CImage::ReplaceDib(MemoryBlock block) {
    // Unlike AttachDib there is no Reset: colour type, transparent colour, source format and swap
    // path all stay.
    if (!block || !ValidateDib(block.data(), block.size())) return false;
    dib_ = std::move(block);
    return true;
}

MemoryBlock CImage::DetachDib() { return std::move(dib_); }

uint32_t CImage::GetPixel(int32_t x, int32_t row, int entries, size_t stride,
                          const uint8_t* bits) const {
    if (!HasImage()) return 0;
    const BitmapInfoHeader h = ReadInfoHeader(dib_.data());
    // The defaults are worked out from the header on every call, which is why loops pass them in;
    // x and row are not checked, so callers keep them inside the picture.
    if (entries < 0) entries = static_cast<int>(DibPaletteEntries(h));
    if (stride == 0) stride = DibStride(h.width, h.bitCount).value_or(0);
    if (!bits) bits = dib_.data() + kInfoHeaderSize + 4u * static_cast<uint32_t>(entries);
    const uint8_t* line = bits + stride * static_cast<size_t>(row);
    switch (h.bitCount) {
        // The leftmost pixel is the byte's top bit: x = 10 reads byte 1, bit 7 - 2 = 5.
        case 1: return (line[x >> 3] >> (7 - (x & 7))) & 1u;
        // An even x is the high nibble, an odd x the low one.
        case 4: return (x & 1) ? (line[x >> 1] & 0x0F) : (line[x >> 1] >> 4);
        case 8: return line[x];
        case 24: {
            const uint8_t* p = line + 3 * static_cast<size_t>(x);
            // The pixel's first byte lands in bits 16-23 and its third byte in bits 0-7; SetPixel
            // splits a value back the same way.
            return static_cast<uint32_t>(p[2]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[0]) << 16);
        }
        default: return 0;
    }
}

void CImage::SetPixel(int32_t x, int32_t row, uint32_t value, int entries, size_t stride,
                      uint8_t* bits) {
    if (!HasImage()) return;
    const BitmapInfoHeader h = ReadInfoHeader(dib_.data());
    if (entries < 0) entries = static_cast<int>(DibPaletteEntries(h));
    if (stride == 0) stride = DibStride(h.width, h.bitCount).value_or(0);
    if (!bits) bits = dib_.data() + kInfoHeaderSize + 4u * static_cast<uint32_t>(entries);
    uint8_t* line = bits + stride * static_cast<size_t>(row);
    switch (h.bitCount) {
        case 1: {
            // The mask selects the same bit GetPixel reads; only bit 0 of value counts.
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
            if (value & 1) line[x >> 3] |= mask;
            else line[x >> 3] &= static_cast<uint8_t>(~mask);
            break;
        }
        case 4: {
            uint8_t& b = line[x >> 1];
            // Only the low 4 bits of value are stored, and the other pixel's nibble in the shared
            // byte is kept.
            if (x & 1) b = static_cast<uint8_t>((b & 0xF0) | (value & 0x0F));
            else b = static_cast<uint8_t>((b & 0x0F) | ((value & 0x0F) << 4));
            break;
        }
        case 8: line[x] = static_cast<uint8_t>(value); break;
        case 24: {
            uint8_t* p = line + 3 * static_cast<size_t>(x);
            p[0] = static_cast<uint8_t>(value >> 16);
            p[1] = static_cast<uint8_t>(value >> 8);
            p[2] = static_cast<uint8_t>(value);
            break;
        }
        default: break;
    }
}

}  // namespace vlx
