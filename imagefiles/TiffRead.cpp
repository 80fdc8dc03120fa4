// TIFF reading through libtiff, from the file's bytes in memory.
#include <algorithm>
#include <cstring>
#include <utility>

#include <tiffio.h>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/CodecPicture.h"
#include "imagefiles/TiffHandle.h"

namespace vlx {
namespace {

using tiff::FieldOr;
using tiff::OpenOptions;
using tiff::TiffHandle;

// Rows of the RGBA reader are fetched in bands of about this many bytes.
constexpr uint64_t kBandBytes = 8u * 1024 * 1024;

// --- client procedures on bytes in memory (reading) -------------------------

struct MemorySource {
    std::span<const uint8_t> data;
    uint64_t position = 0;
};

MemorySource& SourceOf(thandle_t handle) { return *static_cast<MemorySource*>(handle); }

tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size) {
    MemorySource& src = SourceOf(handle);
    if (size <= 0 || src.position >= src.data.size()) return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size), src.data.size() - src.position);
    std::memcpy(buffer, src.data.data() + src.position, count);
    src.position += count;
    return static_cast<tmsize_t>(count);
}
tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
    MemorySource& src = SourceOf(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = src.position;
    else if (whence == SEEK_END) base = src.data.size();
    else if (whence != SEEK_SET) return static_cast<toff_t>(-1);
    // Offsets are unsigned; a "negative" one wraps and is refused when it
    // lands beyond any plausible position.
    const uint64_t target = base + offset;
    if (target > (uint64_t{1} << 62)) return static_cast<toff_t>(-1);
    src.position = target;
    return target;
}
int KeepOpen(thandle_t) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}
toff_t MemorySize(thandle_t handle) { return SourceOf(handle).data.size(); }
int MemoryMap(thandle_t handle, void** base, toff_t* size) {
    MemorySource& src = SourceOf(handle);
    *base = const_cast<uint8_t*>(src.data.data());
    *size = src.data.size();
    return 1;
}

// --- reading -----------------------------------------------------------------

std::pair<int32_t, int32_t> ReadResolution(TIFF* tif) {
    const uint16_t unit = FieldOr<uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    float x = 0, y = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) != 1) x = 0;
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) != 1) y = 0;
    if (unit == RESUNIT_INCH) return {codec::PelsPerMeterFromDpi(x), codec::PelsPerMeterFromDpi(y)};
    if (unit == RESUNIT_CENTIMETER) return {codec::PelsPerMeterFromDpcm(x), codec::PelsPerMeterFromDpcm(y)};
    return {kDefaultPelsPerMeter, kDefaultPelsPerMeter};
}

class RgbaReader {
public:
    RgbaReader() = default;
    ~RgbaReader() {
        if (begun_) TIFFRGBAImageEnd(&image_);
    }
    RgbaReader(const RgbaReader&) = delete;
    RgbaReader& operator=(const RgbaReader&) = delete;

    bool Begin(TIFF* tif) {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tif, message)) return false;
        begun_ = TIFFRGBAImageBegin(&image_, tif, 1, message) == 1;
        if (begun_) image_.req_orientation = ORIENTATION_BOTLEFT;
        return begun_;
    }
    bool Get(uint32_t* raster, uint32_t width, uint32_t firstRow, uint32_t rows) {
        image_.row_offset = static_cast<int>(firstRow);
        image_.col_offset = 0;
        return TIFFRGBAImageGet(&image_, raster, width, rows) == 1;
    }

private:
    TIFFRGBAImage image_{};
    bool begun_ = false;
};

uint16_t Orientation(TIFF* tif) { return FieldOr<uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT); }

// Whether the first stored row is shown at the top (whatever the columns do).
bool StoredFromTop(TIFF* tif) {
    const uint16_t orientation = Orientation(tif);
    return orientation == ORIENTATION_TOPLEFT || orientation == ORIENTATION_TOPRIGHT ||
           orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTTOP;
}

// Decodes the picture through libtiff's RGBA reader, a band of rows at a
// time (so that its 32-bit raster stays small), and hands each decoded row
// with the memory row it belongs to (rows are bottom-up) to `store`.
template <class Store>
bool ReadThroughRgba(TIFF* tif, const DibLayout& layout, Store&& store) {
    RgbaReader reader;
    if (!reader.Begin(tif)) return false;
    const auto width = static_cast<uint32_t>(layout.width);
    const auto height = static_cast<uint32_t>(layout.height);

    // Bands follow the strips (or tiles) so that none is decoded twice.
    uint32_t unit = TIFFIsTiled(tif) ? FieldOr<uint32_t>(tif, TIFFTAG_TILELENGTH, height)
                                     : FieldOr<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, height);
    unit = std::clamp<uint32_t>(unit, 1, height);
    const uint64_t units = std::max<uint64_t>(1, kBandBytes / (uint64_t{width} * 4 * unit));
    const uint32_t band = static_cast<uint32_t>(std::min<uint64_t>(height, units * unit));
    // Asked for bottom-up rows, the reader turns files stored from the top
    // over (band by band) and leaves files stored from the bottom as they are.
    const bool storedFromTop = StoredFromTop(tif);
    MemoryBlock raster = MemoryBlock::Allocate(uint64_t{width} * band * 4);
    if (!raster) return false;
    auto* pixels = reinterpret_cast<uint32_t*>(raster.data());

    for (uint32_t top = 0; top < height; top += band) {
        const uint32_t rows = std::min(band, height - top);
        if (!reader.Get(pixels, width, top, rows)) return false;
        // Turned over, raster row k is stored row top + rows - 1 - k, shown at
        // that height from the top; otherwise it is stored row top + k, shown
        // at that height from the bottom.
        const uint32_t firstMemoryRow = storedFromTop ? height - top - rows : top;
        for (uint32_t k = 0; k < rows; ++k) store(firstMemoryRow + k, pixels + uint64_t{width} * k);
    }
    return true;
}

// Whether rows can be read one scanline at a time: strips of interleaved
// samples that libtiff decodes as stored (not old-style JPEG), in rows
// shown left to right.
bool ReadsByScanline(TIFF* tif) {
    const uint16_t compression = FieldOr<uint16_t>(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    const uint16_t orientation = Orientation(tif);
    return !TIFFIsTiled(tif) && compression != COMPRESSION_OJPEG &&
           (orientation == ORIENTATION_TOPLEFT || orientation == ORIENTATION_BOTLEFT) &&
           (FieldOr<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 ||
            FieldOr<uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_CONTIG);
}

// Reads every stored row into the memory row where it shows; `fix` adjusts
// each row.
template <class Fix>
bool ReadScanlines(TIFF* tif, MemoryBlock& block, Fix&& fix) {
    auto layout = ValidateDib(block.data(), block.size());
    if (TIFFScanlineSize64(tif) > layout->stride) return false;
    uint8_t* bits = block.data() + layout->bitsOffset;
    const bool fromTop = StoredFromTop(tif);
    for (int32_t y = 0; y < layout->height; ++y) {
        uint8_t* row = bits + layout->stride * static_cast<size_t>(fromTop ? layout->height - 1 - y : y);
        if (TIFFReadScanline(tif, row, static_cast<uint32_t>(y), 0) < 0) return false;
        fix(row);
    }
    return true;
}

// Eight-bit RGB strips are read as they are stored, other colour pictures
// through the RGBA reader.
bool ReadColour(TIFF* tif, MemoryBlock& block) {
    auto layout = ValidateDib(block.data(), block.size());
    const auto pixels = static_cast<size_t>(layout->width);
    uint16_t extra = 0, *extraTypes = nullptr;
    if (ReadsByScanline(tif) && FieldOr<uint16_t>(tif, TIFFTAG_PHOTOMETRIC, 0) == PHOTOMETRIC_RGB &&
        FieldOr<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1) == 8 &&
        FieldOr<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1) == 3 &&
        (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) != 1 || extra == 0))
        return ReadScanlines(tif, block, [pixels](uint8_t* row) { codec::SwapRedBlue(row, row, pixels); });

    uint8_t* bits = block.data() + layout->bitsOffset;
    return ReadThroughRgba(tif, *layout, [&](uint32_t memoryRow, const uint32_t* rgba) {
        uint8_t* out = bits + layout->stride * memoryRow;
        for (size_t x = 0; x < pixels; ++x, out += 3) {
            out[0] = static_cast<uint8_t>(TIFFGetB(rgba[x]));
            out[1] = static_cast<uint8_t>(TIFFGetG(rgba[x]));
            out[2] = static_cast<uint8_t>(TIFFGetR(rgba[x]));
        }
    });
}

// Grey and bilevel pictures index an ascending grey ramp with the tone each
// pixel shows: samples as stored for min-is-black, inverted for min-is-white.
bool ReadGrey(TIFF* tif, MemoryBlock& block, int depth) {
    auto layout = ValidateDib(block.data(), block.size());
    if (ReadsByScanline(tif)) {
        const bool invert = FieldOr<uint16_t>(tif, TIFFTAG_PHOTOMETRIC, 0) == PHOTOMETRIC_MINISWHITE;
        const size_t rowBits = static_cast<size_t>(layout->width) * depth;
        const size_t fullBytes = rowBits / 8;
        const auto lastMask = static_cast<uint8_t>(0xFF00 >> (rowBits % 8));
        return ReadScanlines(tif, block, [&](uint8_t* row) {
            if (!invert) return;
            for (size_t i = 0; i < fullBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
            if (lastMask != 0) row[fullBytes] ^= lastMask;
        });
    }
    // Tiles and separate planes: the RGBA reader applies the photometric
    // sense, so its red byte, cut to the bit depth, is the tone.
    uint8_t* bits = block.data() + layout->bitsOffset;
    const uint32_t mask = (1u << depth) - 1;
    return ReadThroughRgba(tif, *layout, [&](uint32_t memoryRow, const uint32_t* rgba) {
        uint8_t* out = bits + layout->stride * memoryRow;
        for (int32_t x = 0; x < layout->width; ++x) {
            const uint32_t value = TIFFGetR(rgba[x]) & mask;
            if (depth == 8) {
                out[x] = static_cast<uint8_t>(value);
            } else if (depth == 4) {
                out[x >> 1] = static_cast<uint8_t>(out[x >> 1] | (value << ((x & 1) ? 0 : 4)));
            } else {
                out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (value << (7 - (x & 7))));
            }
        }
    });
}

bool ReadPalette(TIFF* tif, MemoryBlock& block, int depth) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || !red || !green || !blue) return false;
    const uint32_t count = 1u << depth;
    // Maps written in 8-bit units (every value at most 255) are taken as they stand.
    bool eightBit = true;
    for (uint32_t i = 0; i < count; ++i)
        if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eightBit = false;
    const auto scale = [eightBit](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v * 255u / 65535u); };
    RgbQuad* palette = DibPalette(block.data());
    for (uint32_t i = 0; i < count; ++i) palette[i] = RgbQuad{scale(blue[i]), scale(green[i]), scale(red[i]), 0};

    return ReadScanlines(tif, block, [](uint8_t*) {});
}

// The most any compression packs into one byte of the file, in decoded bytes:
// fax codes need a bit per row at least, JPEG a bit per 8 x 8 block, and
// no other codec comes near 4096.
bool PlausibleForInput(TIFF* tif, uint32_t width, uint32_t height, uint64_t inputBytes) {
    const uint64_t inputBits = inputBytes * 8;
    switch (FieldOr<uint16_t>(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE)) {
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
            return height <= inputBits;
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG:
            return (uint64_t{width} + 7) / 8 * ((uint64_t{height} + 7) / 8) <= inputBits;
        default:
            return static_cast<uint64_t>(TIFFScanlineSize64(tif)) * height <= inputBytes * 4096;
    }
}

}  // namespace

bool ReadTiff(std::span<const uint8_t> data, CImage& image) {
    static constexpr uint8_t kSignatures[4][4] = {
        {0x49, 0x49, 0x2A, 0x00}, {0x4D, 0x4D, 0x00, 0x2A},   // classic
        {0x49, 0x49, 0x2B, 0x00}, {0x4D, 0x4D, 0x00, 0x2B}};  // BigTIFF
    if (data.size() <= 9) return false;
    if (std::none_of(std::begin(kSignatures), std::end(kSignatures),
                     [&](const uint8_t* s) { return std::memcmp(data.data(), s, 4) == 0; }))
        return false;

    OpenOptions options;
    if (!options.get()) return false;
    MemorySource source{data};
    TiffHandle tif(TIFFClientOpenExt("memory", "r", &source, MemoryRead, RefuseWrite, MemorySeek, KeepOpen,
                                     MemorySize, MemoryMap, NoUnmap, options.get()));
    if (!tif) return false;
    TIFF* t = tif.get();

    uint32_t width = 0, height = 0;
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) != 1)
        return false;
    const uint16_t bitsPerSample = FieldOr<uint16_t>(t, TIFFTAG_BITSPERSAMPLE, 1);
    const uint16_t samples = FieldOr<uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    uint16_t photometric = 0xFFFF;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool tableDepth = samples == 1 && (bitsPerSample == 1 || bitsPerSample == 4 || bitsPerSample == 8);
    const bool palette = tableDepth && photometric == PHOTOMETRIC_PALETTE && !TIFFIsTiled(t);
    const bool grey = tableDepth && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
    const int depth = palette || grey ? bitsPerSample : 24;

    if (!PlausibleForInput(t, width, height, data.size())) return false;

    const auto [xppm, yppm] = ReadResolution(t);
    MemoryBlock block = CreateDib(width, height, depth, depth == 24 ? 0 : 1u << depth, xppm, yppm);
    if (!block) return false;

    int colourType = Colour24;
    bool read = false;
    if (palette) {
        read = ReadPalette(t, block, depth);
        colourType = ColourTypeFromBitCount(depth);
    } else if (grey) {
        codec::FillGreyRamp(block.data(), depth);
        read = ReadGrey(t, block, depth);
        colourType = depth == 1 ? BlackWhite : depth == 4 ? Grey16 : Grey256;
    } else {
        read = ReadColour(t, block);
    }
    return read && codec::InstallPicture(image, std::move(block), colourType, 0, FormatTiff);
}

}  // namespace vlx