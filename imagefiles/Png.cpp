// PNG through libpng. libpng reports fatal errors by jumping to the buffer of
// png_jmpbuf(); Guarded() below sets it. Every libpng call that can fail runs
// inside a Guarded() step that owns nothing with a destructor, so the jump
// never skips one. Handles, the picture block and row tables live outside.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/CodecPicture.h"

namespace vlx {
namespace {

// Size of the compressed data chunks (IDAT) we write.
constexpr size_t kDataChunkBytes = 65536;

[[noreturn]] void ErrorToGuard(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void DiscardWarning(png_structp, png_const_charp) {}

template <class Step>
bool Guarded(png_structp png, Step&& step) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    step();
    return true;
}

class PngWriter {
public:
    PngWriter() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorToGuard, DiscardWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngWriter() { png_destroy_write_struct(&png_, info_ ? &info_ : nullptr); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    bool Created() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

class PngReader {
public:
    PngReader() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorToGuard, DiscardWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    bool Created() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

void WriteToFile(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length) png_error(png, "Write Error");
}

void FlushFile(png_structp png) { std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))); }

struct MemoryInput {
    std::span<const uint8_t> data;
    size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > input->data.size() - input->position) png_error(png, "read Error");
    std::memcpy(out, input->data.data() + input->position, length);
    input->position += length;
}

// Samples of 16 bits reduced the way libpng's own scaling does.
uint8_t Scale16(unsigned value) { return static_cast<uint8_t>((value * 255 + 32895) >> 16); }

// 2-bit rows, unpacked to one byte per pixel, repacked as 4-bit pixels.
void PackNibbles(const uint8_t* unpacked, uint8_t* out, int32_t width, unsigned factor) {
    for (int32_t x = 0; x < width; x += 2) {
        const unsigned high = unpacked[x] * factor;
        const unsigned low = x + 1 < width ? unpacked[x + 1] * factor : 0;
        out[x >> 1] = static_cast<uint8_t>((high << 4) | low);
    }
}

}  // namespace

bool WritePng(const CImage& image, std::FILE* file) {
    auto view = codec::ViewPicture(image);
    if (!view || !file) return false;
    const DibLayout& layout = view->layout;
    const int bits = layout.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;

    const bool greyTable = bits == 8 && codec::IsAllGrey(view->palette, layout.entries);
    int colourType = PNG_COLOR_TYPE_PALETTE;
    if (bits == 24) colourType = PNG_COLOR_TYPE_RGB;
    else if (bits == 1 || greyTable) colourType = PNG_COLOR_TYPE_GRAY;
    const int depth = bits == 24 ? 8 : bits;
    const bool invertMono = bits == 1 && view->palette[0].red != 0;

    // Rows go to libpng straight from the picture, except grey rows whose
    // table is not the plain ramp: those are mapped through one row buffer.
    const codec::GreyLookup grey = codec::MakeGreyLookup(view->palette, layout.entries);
    const bool mapGrey = greyTable && !codec::IsIdentity(grey);
    MemoryBlock row;
    if (mapGrey && !(row = MemoryBlock::Allocate(static_cast<size_t>(layout.width)))) return false;

    // The palette, and the transparent colour as a tRNS chunk.
    const uint32_t paletteSize = std::min<uint32_t>(layout.entries, 1u << depth);
    png_color palette[256] = {};
    for (uint32_t i = 0; i < paletteSize; ++i)
        palette[i] = png_color{view->palette[i].red, view->palette[i].green, view->palette[i].blue};
    uint32_t transparent = 0;
    const bool hasTransparent = image.GetTransparentColour(transparent);
    const uint32_t index = transparent & 0xFF;
    png_color_16 trnsColour{};
    png_byte trnsAlpha[256];
    int trnsCount = 0;
    if (hasTransparent) {
        if (colourType == PNG_COLOR_TYPE_RGB) {
            trnsColour.red = transparent & 0xFF;
            trnsColour.green = (transparent >> 8) & 0xFF;
            trnsColour.blue = (transparent >> 16) & 0xFF;
            trnsCount = 1;
        } else if (colourType == PNG_COLOR_TYPE_GRAY && bits == 1) {
            // The sample as it lands in the file, after any inversion.
            trnsColour.gray = static_cast<png_uint_16>((index & 1) ^ (invertMono ? 1 : 0));
            trnsCount = 1;
        } else if (colourType == PNG_COLOR_TYPE_GRAY && index < layout.entries) {
            trnsColour.gray = view->palette[index].red;
            trnsCount = 1;
        } else if (colourType == PNG_COLOR_TYPE_PALETTE && index < paletteSize) {
            std::fill_n(trnsAlpha, index + 1, png_byte{255});
            trnsAlpha[index] = 0;
            trnsCount = static_cast<int>(index + 1);
        }
    }

    PngWriter writer;
    if (!writer.Created()) return false;
    png_structp png = writer.png();
    png_infop info = writer.info();
    return Guarded(png, [&] {
        png_set_write_fn(png, file, WriteToFile, FlushFile);
        png_set_compression_level(png, 9);
        // Rows of 8-bit samples take whichever of these filters suits each
        // best (palette and smaller samples stay unfiltered). Average is left
        // out: on scans it saves a few percent at most and makes deflate's
        // search at level 9 far longer. The larger hash (memory level 9) and
        // 64 KB data chunks shorten the work of writing and of reading.
        if (depth == 8 && colourType != PNG_COLOR_TYPE_PALETTE)
            png_set_filter(png, PNG_FILTER_TYPE_BASE,
                           PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_PAETH);
        png_set_compression_mem_level(png, 9);
        png_set_compression_buffer_size(png, kDataChunkBytes);
        png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                     depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, static_cast<int>(paletteSize));
        if (trnsCount > 0)
            png_set_tRNS(png, info, colourType == PNG_COLOR_TYPE_PALETTE ? trnsAlpha : nullptr, trnsCount,
                         colourType == PNG_COLOR_TYPE_PALETTE ? nullptr : &trnsColour);
        png_set_pHYs(png, info, static_cast<png_uint_32>(std::max(0, image.GetXPelsPerMeter())),
                     static_cast<png_uint_32>(std::max(0, image.GetYPelsPerMeter())), PNG_RESOLUTION_METER);
        png_write_info(png, info);
        if (colourType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
        if (invertMono) png_set_invert_mono(png);
        for (int32_t y = 0; y < layout.height; ++y) {
            const uint8_t* source = view->TopRow(y);
            if (mapGrey) {
                codec::MapToGrey(source, row.data(), static_cast<size_t>(layout.width), grey);
                source = row.data();
            }
            png_write_row(png, source);
        }
        png_write_end(png, info);
    });
}

bool ReadPng(std::span<const uint8_t> data, CImage& image) {
    if (data.size() < 9 || png_sig_cmp(data.data(), 0, 8) != 0) return false;

    PngReader reader;
    if (!reader.Created()) return false;
    png_structp png = reader.png();
    png_infop info = reader.info();
    MemoryInput input{data};

    png_uint_32 width = 0, height = 0;
    int fileDepth = 0, fileType = 0;
    const bool headerRead = Guarded(png, [&] {
        png_set_read_fn(png, &input, ReadFromMemory);
        png_read_info(png, info);
        int interlace = 0;
        png_get_IHDR(png, info, &width, &height, &fileDepth, &fileType, &interlace, nullptr, nullptr);
        if (fileDepth == 16) png_set_scale_16(png);
        if (fileType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
        if (fileType & PNG_COLOR_MASK_COLOR && fileType != PNG_COLOR_TYPE_PALETTE) png_set_bgr(png);
        if (fileDepth == 2) png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
    });
    if (!headerRead) return false;
    // Deflate packs at most 1032 bytes into one: a picture larger than that
    // (filter bytes included) is not what the file holds.
    const int channels = fileType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : fileType == PNG_COLOR_TYPE_RGB ? 3
                         : fileType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const uint64_t fileRowBytes = (uint64_t{width} * channels * fileDepth + 7) / 8 + 1;
    if (fileRowBytes * height > uint64_t{data.size()} * 1032 + 1024) return false;

    const bool paletted = fileType == PNG_COLOR_TYPE_PALETTE;
    const bool colour = (fileType & PNG_COLOR_MASK_COLOR) && !paletted;
    int depth = colour ? 24 : std::min(fileDepth, 8);
    if (depth == 2) depth = 4;
    // 2-bit grey samples become 4-bit ones on the same ramp.
    const unsigned twoBitFactor = paletted ? 1 : 5;

    // Resolution, only when given in pixels per metre.
    png_uint_32 xppm = 0, yppm = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (!png_get_pHYs(png, info, &xppm, &yppm, &unit) || unit != PNG_RESOLUTION_METER) xppm = yppm = 0;

    MemoryBlock block = CreateDib(width, height, depth, colour ? 0 : 1u << depth,
                                  codec::UsablePelsPerMeter(xppm), codec::UsablePelsPerMeter(yppm));
    if (!block) return false;
    auto layout = ValidateDib(block.data(), block.size());
    if (!layout) return false;

    uint32_t transparentWord = 0;
    png_bytep trnsAlpha = nullptr;
    int trnsCount = 0;
    png_color_16p trnsColour = nullptr;
    const bool hasTrns = png_get_tRNS(png, info, &trnsAlpha, &trnsCount, &trnsColour) != 0;
    if (paletted) {
        png_colorp plte = nullptr;
        int plteCount = 0;
        if (!png_get_PLTE(png, info, &plte, &plteCount)) return false;
        RgbQuad* palette = DibPalette(block.data());
        for (int i = 0; i < std::min(plteCount, 1 << depth); ++i)
            palette[i] = RgbQuad{plte[i].blue, plte[i].green, plte[i].red, 0};
        if (hasTrns && trnsAlpha) {
            const png_bytep clear = std::find(trnsAlpha, trnsAlpha + trnsCount, png_byte{0});
            if (clear != trnsAlpha + trnsCount) transparentWord = kTransparentDefined | uint32_t(clear - trnsAlpha);
        }
    } else if (colour) {
        if (hasTrns && trnsColour) {
            const auto level = [&](png_uint_16 v) -> uint32_t { return fileDepth == 16 ? Scale16(v) : v & 0xFF; };
            transparentWord = kTransparentDefined | level(trnsColour->red) | (level(trnsColour->green) << 8) |
                              (level(trnsColour->blue) << 16);
        }
    } else {
        codec::FillGreyRamp(block.data(), depth);
        if (hasTrns && trnsColour) {
            uint32_t sample = fileDepth == 16 ? Scale16(trnsColour->gray) : trnsColour->gray;
            if (fileDepth == 2) sample *= twoBitFactor;
            if (sample < (1u << depth)) transparentWord = kTransparentDefined | sample;
        }
    }

    // Rows go straight into the block (bottom-up), except 2-bit pictures,
    // which are decoded one byte per pixel first and repacked.
    const bool repack = fileDepth == 2;
    MemoryBlock unpacked;
    const size_t decodedStride = repack ? static_cast<size_t>(width) : layout->stride;
    if (repack && !(unpacked = MemoryBlock::Allocate(decodedStride * height))) return false;
    MemoryBlock rowTable = MemoryBlock::Allocate(sizeof(png_bytep) * height);
    if (!rowTable) return false;
    auto* rows = reinterpret_cast<png_bytep*>(rowTable.data());
    uint8_t* bits = block.data() + layout->bitsOffset;
    uint8_t* decoded = repack ? unpacked.data() : bits;
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = decoded + decodedStride * (repack ? y : height - 1 - y);
    if (png_get_rowbytes(png, info) > decodedStride) return false;

    if (!Guarded(png, [&] { png_read_image(png, rows); })) return false;
    if (repack)
        for (png_uint_32 y = 0; y < height; ++y)
            PackNibbles(rows[y], bits + layout->stride * (height - 1 - y), layout->width, twoBitFactor);

    const int colourType = colour ? Colour24
                           : paletted ? ColourTypeFromBitCount(depth)
                           : depth == 1 ? BlackWhite
                           : depth == 4 ? Grey16
                                        : Grey256;
    return codec::InstallPicture(image, std::move(block), colourType, transparentWord, FormatPng);
}

}  // namespace vlx
