#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Geometry.h"
#include "platform/MemoryBlock.h"
#include "platform/PackedBitmap.h"

namespace vlx {

class Archive;
class Clipboard;
class DeviceContext;

// Picture kinds; the order is the one of every image-type list.
enum ColourType : int32_t {
    Colour24 = 0,
    Colour256 = 1,
    Colour16 = 2,
    Grey256 = 3,
    Grey16 = 4,
    BlackWhite = 5,
    ColourUnknown = 6,
};

// The type a bit count implies when the picture's own type was lost:
// 1 -> black and white, 4 -> 16 colours, 8 -> 256 colours, 24 -> 24-bit.
ColourType ColourTypeFromBitCount(int bitCount);

// Flags of CImage::Draw.
enum DrawFlags : uint32_t {
    DRAW_REALIZE_PALETTE = 0x0001,
    DRAW_BACKGROUND_PALETTE = 0x0002,
    DRAW_CENTRE_X = 0x0004,
    DRAW_CENTRE_Y = 0x0008,
    DRAW_GROW_X = 0x0010,
    DRAW_SHRINK_X = 0x0020,
    DRAW_GROW_Y = 0x0040,
    DRAW_SHRINK_Y = 0x0080,
    DRAW_KEEP_RATIO = 0x0100,
    DRAW_USE_GDI = 0x0200,
    DRAW_CLIP = 0x0400,
    DRAW_TRANSPARENT = 0x0800,
    DRAW_TRANSPARENT_AS_WHITE = 0x1000,
};

constexpr uint32_t kTransparentDefined = 0x80000000u;
constexpr int32_t kNoSourceFormat = 9;

// The one in-memory picture: a packed bitmap in one owned block, plus its
// colour type, transparent colour and the format it was read in. It can move
// its pixels to a temporary file ("swap out") and back. Copies are deep.
//
// Every operation returns true on success; on failure the picture is left as
// it was. While swapped out, the picture behaves as empty for everything but
// SwapIn, Reset and CopyFrom.
class CImage {
public:
    CImage();
    ~CImage();
    CImage(const CImage& other);
    CImage& operator=(const CImage& other);
    CImage(CImage&& other) noexcept;
    CImage& operator=(CImage&& other) noexcept;

    // --- the block and its attributes -------------------------------------
    void Reset();
    // Takes the block over (after Reset). The block is validated first; an
    // empty or malformed block fails and leaves the picture as it was.
    bool AttachDib(MemoryBlock block, int colourType);
    // Reset, then a byte-for-byte copy of `dib`; the colour type comes from
    // the bit count, the source format is cleared.
    bool SetFromDibCopy(const uint8_t* dib, size_t size);
    bool CopyFrom(const CImage& other);

    bool HasImage() const { return !dib_.empty(); }
    bool IsSwapped() const { return swapped_; }
    int GetColourType() const { return colourType_; }
    void SetColourType(int colourType) { colourType_ = colourType; }
    int GetSourceFormat() const { return sourceFormat_; }
    void SetSourceFormat(int format) { sourceFormat_ = format; }

    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int GetBitCount() const;
    int32_t GetXPelsPerMeter() const;
    int32_t GetYPelsPerMeter() const;
    // An argument of 0 leaves that axis as it is.
    bool SetResolution(int32_t xPelsPerMeter, int32_t yPelsPerMeter);

    void SetTransparentColour(uint32_t value, bool enabled);
    // True when a transparent colour is set; `value` gets bits 0-30.
    bool GetTransparentColour(uint32_t& value) const;
    uint32_t GetTransparentWord() const { return transparent_; }
    void SetTransparentWord(uint32_t word) { transparent_ = word; }

    // Raw access to the block (null while empty or swapped).
    uint8_t* GetDib() { return dib_.data(); }
    const uint8_t* GetDib() const { return dib_.data(); }
    size_t GetDibSize() const { return dib_.size(); }
    // Header, palette, stride and pixel base, computed from the header.
    std::optional<DibLayout> GetLayout() const;
    RgbQuad* GetPalette();
    const RgbQuad* GetPalette() const;
    uint32_t GetPaletteEntries() const;
    uint8_t* GetBits();
    const uint8_t* GetBits() const;
    // Installs a rebuilt block in place of the current one, keeping colour
    // type, transparent colour and source format. The block must be valid.
    bool ReplaceDib(MemoryBlock block);
    // Gives the block away, leaving the picture empty (attributes kept).
    MemoryBlock DetachDib();

    // Pixel (x, memory row): a palette index, or 0x00BBGGRR for 24 bits;
    // other bit counts read 0 and ignore writes. `entries` < 0, `stride` 0
    // and `bits` null are computed from the header; loops pass them.
    uint32_t GetPixel(int32_t x, int32_t row, int entries = -1, size_t stride = 0,
                      const uint8_t* bits = nullptr) const;
    void SetPixel(int32_t x, int32_t row, uint32_t value, int entries = -1, size_t stride = 0,
                  uint8_t* bits = nullptr);

    // --- drawing ----------------------------------------------------------
    // Draws the `source` part of the picture ((0,0,-1,-1): all of it) into
    // `dest` following `flags` (DrawFlags). The rectangle actually covered is
    // kept in GetDrawnRect().
    bool Draw(DeviceContext& dc, const Rect& dest, uint32_t flags,
              const Rect& source = Rect{0, 0, -1, -1});
    const Rect& GetDrawnRect() const { return drawnRect_; }

    // --- clipboard --------------------------------------------------------
    // The block, plus a text item with the transparent colour when one is set.
    bool CopyToClipboard(Clipboard& clipboard) const;
    // True when the clipboard offers a sound 1, 4, 8 or 24-bit bitmap.
    static bool CanPaste(const Clipboard& clipboard);
    bool PasteFromClipboard(const Clipboard& clipboard);

    // --- swapping ---------------------------------------------------------
    // Writes the picture to a new "img" temporary file and frees the pixels,
    // but only once the whole file is written and closed; on any failure
    // the picture stays in memory and no file is left behind.
    bool SwapOut();
    // Reads the file back and deletes it; colour type, source format and
    // transparent colour stay those of this object. A file that cannot be
    // read back is kept and the picture stays swapped.
    bool SwapIn();
    const std::string& GetSwapPath() const { return swapPath_; }
    // Stores into or loads from `archive` (direction is the archive's).
    // Loading replaces the picture only with a whole, sound block (colour
    // type unknown, transparent colour from the stream); storing a swapped
    // picture fails rather than writing it as empty.
    bool Serialize(Archive& archive);

    // --- depth conversion, quantization and dithering ---------------------
    // Converts to `type` (ColourType 0-5). `dither` 0 maps each pixel to its
    // nearest palette colour ("Dessin"), 1 diffuses the error ("Photo").
    // 16- and 32-bit pictures are first rebuilt as 24 bits. The transparent
    // colour follows its first pixel through a quantization.
    bool ConvertTo(int type, int dither);
    // Reduces a 24-bit picture to 256 or 16 adaptive palette colours, or to
    // black and white when `colours` is 2 (ordered dither or threshold).
    bool Quantize(int colours, int dither);
    // Replaces every colour by its grey value, in place: the pixels of a
    // 24-bit picture, the colour table of a palette picture.
    bool ToGrey();
    // Re-encodes with the bit count of `type`, never fewer bits than now:
    // 24 bits take their colours from the table, palette pictures keep
    // their indices.
    bool Expand(int type);

    // --- pixel operations and filters -------------------------------------
    // Colour corrections. Each changes the colour bytes of every pixel (24
    // bits, and the transparent colour with them, so that it keeps matching)
    // or of every palette entry (palette pictures: pixels untouched). 16- and
    // 32-bit blocks, which only exist on their way to a conversion, are
    // refused.
    bool AdjustBrightness(int n);                  // 0: nothing
    bool AdjustContrast(int n);                    // 0: nothing
    bool AdjustGamma(double gamma);                // 1: nothing; <= 0 or NaN fails
    // Gains in thousandths per channel (1000: nothing).
    bool AdjustColourBalance(uint32_t red, uint32_t green, uint32_t blue);
    // Saturation and hue shift in percent (both 0: nothing).
    bool AdjustHueSaturation(int saturation, int hue);
    bool Negative();
    // 0 red, 1 green, 2 blue, anything else the grey value.
    bool UseChannel(int channel);

    // Geometry. Horizontal mirror and rotations take 1, 4, 8 and 24 bits.
    bool MirrorHorizontal();
    bool MirrorVertical();
    // 1: quarter turn counter-clockwise, 2: half turn, 3: quarter turn
    // clockwise. Quarter turns exchange the two resolutions.
    bool Rotate(int type);

    // Convolution of a 24-bit picture with a kernel text "divisor, offset,
    // size, coefficients..." (see image/Filters.h). A malformed kernel fails
    // and leaves the picture untouched.
    bool Convolve(std::string_view kernel);

    // The smallest rectangle (columns, lines counted from the top; right and
    // bottom exclusive) holding every pixel that is not background: white for
    // 24 bits, the palette's brightest entry otherwise. Nothing when the
    // picture is empty, all background or of another depth.
    std::optional<Rect> FindContentRect() const;
    // Keeps `keep` (same coordinates), which must be non-empty and inside
    // the picture; header, palette and resolutions are kept. Margins left,
    // top, right, bottom to remove are Rect{left, top, width - right,
    // height - bottom}.
    bool Crop(const Rect& keep);
    // Crops to FindContentRect() unless that is the whole picture or there
    // is nothing but background; `cropped` tells whether the picture changed.
    bool RemoveWhiteBorders(bool* cropped = nullptr);

    // --- image files --------------------------------------------------------
    // Writes the picture as `formatCode` (FileFormat 0-8) with its variant
    // parameter (JPEG quality, TIFF compression choice, Targa RLE). The file
    // is written beside `path` under a temporary name and takes its place
    // only once complete, so a failed save leaves what was there untouched.
    // Sets the source format on success.
    bool SaveToFile(const std::string& path, int formatCode, int parameter = 0);
    // Reads a file of any of the nine formats, recognised by its content.
    // On failure the picture and its attributes stay as they were.
    bool LoadFromFile(const std::string& path);
    // Reads a picture resource (the bytes the resource module holds for it);
    // only GIF pictures (format code 4) are stored so.
    bool LoadFromResource(std::span<const unsigned char> resource, int formatCode);

private:
    bool swapped_ = false;
    uint32_t transparent_ = 0;
    int32_t sourceFormat_ = kNoSourceFormat;
    int32_t colourType_ = ColourUnknown;
    std::string swapPath_;
    Rect drawnRect_{};
    MemoryBlock dib_;
};

}  // namespace vlx
