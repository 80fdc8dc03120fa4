// TIFF through libtiff. The writer hands libtiff the file the caller opened
// (libtiff never closes it); the reader works on the file's bytes in memory.
// libtiff's messages are silenced per handle and, for the few that bypass the
// handle, globally.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <tiffio.h>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/CodecPicture.h"

namespace vlx {
namespace {

// Largest single allocation libtiff may make for one file (a strip or tile).
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{512} * 1024 * 1024;
// Rows of the RGBA reader are fetched in bands of about this many bytes.
constexpr uint64_t kBandBytes = 8u * 1024 * 1024;

// Swallows every message sent through a handle; the nonzero return marks it as handled.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Replaces the process-wide handlers once, under call_once, so concurrent readers and writers do
// not race on them; the change holds for every libtiff user in the process.
void SilenceGlobalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// Owns a TIFF handle; TIFFClose runs the client close procedure, which here
// never closes anything we do not own.
class TiffHandle {
public:
    explicit TiffHandle(TIFF* tif) : tif_(tif) {}
    // For a written file, TIFFClose also writes out anything still pending; its close procedure is
    // KeepOpen or the memory one, so no FILE is closed here.
    ~TiffHandle() {
        if (tif_) TIFFClose(tif_);
    }
    // Copying would let two owners call TIFFClose on one handle.
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;
    TIFF* get() const { return tif_; }
    explicit operator bool() const { return tif_ != nullptr; }

private:
    TIFF* tif_;
};

class OpenOptions {
public:
    // A failed allocation leaves the options null; both callers test get() before opening. Each
    // handle opened with them reports nothing and refuses any single allocation above 512 MiB.
    OpenOptions() : options_(TIFFOpenOptionsAlloc()) {
        if (!options_) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options_, Silent, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options_, Silent, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options_, kMaxTiffAllocation);
    }
    ~OpenOptions() {
        if (options_) TIFFOpenOptionsFree(options_);
    }
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
    TIFFOpenOptions* get() const { return options_; }

private:
    TIFFOpenOptions* options_;
};

// --- client procedures on a FILE* (writing) ---------------------------------

std::FILE* FileOf(thandle_t handle) { return static_cast<std::FILE*>(handle); }

// fread with an item size of 1 returns a byte count, so a short read at the end of the file
// reports only the bytes that came back.
tmsize_t FileRead(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<size_t>(size), FileOf(handle)));
}
tmsize_t FileWrite(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), FileOf(handle)));
}
// The whence values are the C library's own and pass straight through; failure is reported as
// toff_t(-1), success as the new position from ftello.
toff_t FileSeek(thandle_t handle, toff_t offset, int whence) {
    if (fseeko(FileOf(handle), static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(FileOf(handle)));
}
// Doing nothing here is what leaves the caller's FILE open after TIFFClose.
int KeepOpen(thandle_t) { return 0; }
// The flush makes buffered writes count in fstat's size; any failure reports a size of 0.
toff_t FileSize(thandle_t handle) {
    struct stat st {};
    if (std::fflush(FileOf(handle)) != 0 || fstat(fileno(FileOf(handle)), &st) != 0) return 0;
    return static_cast<toff_t>(st.st_size);
}
// Returning 0 says no mapping exists, so libtiff goes through FileRead.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

// --- client procedures on bytes in memory (reading) -------------------------

struct MemorySource {
    // Not owned: the bytes must outlive the handle, as they do in ReadTiff, where `source` and its
    // span are declared before the handle.
    std::span<const uint8_t> data;
    // May lie past the end after a seek; reads from there return 0 bytes.
    uint64_t position = 0;
};

MemorySource& SourceOf(thandle_t handle) { return *static_cast<MemorySource*>(handle); }

tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size) {
    MemorySource& src = SourceOf(handle);
    // Example: 100 bytes, position 95, size 10 asked: 5 bytes are copied and the position becomes
    // 100.
    if (size <= 0 || src.position >= src.data.size()) return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size), src.data.size() - src.position);
    std::memcpy(buffer, src.data.data() + src.position, count);
    src.position += count;
    return static_cast<tmsize_t>(count);
}
// The memory source is only opened for reading, so any write fails.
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
    // Example: at position 10, an offset of -4 wraps to 6 and is accepted; an offset of -20 wraps
    // to nearly 2^64 and is refused, leaving the position unchanged.
    if (target > (uint64_t{1} << 62)) return static_cast<toff_t>(-1);
    src.position = target;
    return target;
}
toff_t MemorySize(thandle_t handle) { return SourceOf(handle).data.size(); }
// Hands libtiff the whole span as a mapping so strips can be read in place; NoUnmap matches it
// because nothing was allocated.
int MemoryMap(thandle_t handle, void** base, toff_t* size) {
    MemorySource& src = SourceOf(handle);
    *base = const_cast<uint8_t*>(src.data.data());
    *size = src.data.size();
    return 1;
}

// --- writing -----------------------------------------------------------------

std::optional<uint16_t> CompressionFor(int choice) {
    // Indexed by the TIFF rows' parameter in the save table, 0 to 5; choice 3, for example, gives
    // JPEG.
    static constexpr std::array<uint16_t, 6> kCompressions = {
        COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW,
        COMPRESSION_JPEG, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4};
    if (choice < 0 || choice >= static_cast<int>(kCompressions.size())) return std::nullopt;
    return kCompressions[static_cast<size_t>(choice)];
}

// Colour maps are 16-bit values; entries past the picture's table stay 0.
bool SetColourMap(TIFF* tif, const codec::PictureView& view) {
    // Zero-filled, so the entries past `count` go out as black.
    std::array<uint16_t, 256> red{}, green{}, blue{};
    // A 4-bit picture with 256 table entries copies only 16.
    const uint32_t count = std::min<uint32_t>(view.layout.entries, 1u << view.layout.bitCount);
    for (uint32_t i = 0; i < count; ++i) {
        // Times 257 spreads 0..255 over 0..65535: 0 gives 0, 128 gives 32896, 255 gives 65535.
        red[i] = static_cast<uint16_t>(view.palette[i].red * 257);
        green[i] = static_cast<uint16_t>(view.palette[i].green * 257);
        blue[i] = static_cast<uint16_t>(view.palette[i].blue * 257);
    }
    // libtiff takes the map's length from the bits per sample, which WriteTiff sets before calling
    // this.
    return TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) == 1;
}

// --- reading -----------------------------------------------------------------

template <class T>
T FieldOr(TIFF* tif, ttag_t tag, T fallback) {
    // On failure the zero-initialised value is dropped for `fallback`; libtiff's own default is
    // used first for tags that have one.
    T value{};
    return TIFFGetFieldDefaulted(tif, tag, &value) == 1 ? value : fallback;
}

std::pair<int32_t, int32_t> ReadResolution(TIFF* tif) {
    const uint16_t unit = FieldOr<uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    float x = 0, y = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) != 1) x = 0;
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) != 1) y = 0;
    // Only inch and centimetre units are converted; no unit, or any other, gives the default
    // resolution on both axes.
    if (unit == RESUNIT_INCH) return {codec::PelsPerMeterFromDpi(x), codec::PelsPerMeterFromDpi(y)};
    if (unit == RESUNIT_CENTIMETER) return {codec::PelsPerMeterFromDpcm(x), codec::PelsPerMeterFromDpcm(y)};
    return {kDefaultPelsPerMeter, kDefaultPelsPerMeter};
}

class RgbaReader {
public:
    RgbaReader() = default;
    ~RgbaReader() {
        // End is called only after a successful Begin.
        if (begun_) TIFFRGBAImageEnd(&image_);
    }
    RgbaReader(const RgbaReader&) = delete;
    RgbaReader& operator=(const RgbaReader&) = delete;

    bool Begin(TIFF* tif) {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tif, message)) return false;
        // The third argument makes decoding stop at the first error.
        begun_ = TIFFRGBAImageBegin(&image_, tif, 1, message) == 1;
        // Must follow Begin, which fills in the structure.
        if (begun_) image_.req_orientation = ORIENTATION_BOTLEFT;
        return begun_;
    }
    bool Get(uint32_t* raster, uint32_t width, uint32_t firstRow, uint32_t rows) {
        // Each call starts at `firstRow`; libtiff decodes only the strips or tiles those rows lie
        // in.
        image_.row_offset = static_cast<int>(firstRow);
        image_.col_offset = 0;
        return TIFFRGBAImageGet(&image_, raster, width, rows) == 1;
    }

private:
    TIFFRGBAImage image_{};
    bool begun_ = false;
};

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
    // A missing or huge rows-per-strip is cut to the height, and zero is raised to 1.
    unit = std::clamp<uint32_t>(unit, 1, height);
    // Example: width 1000 and 16-row strips take 64000 bytes per strip, so 131 strips fit in 8 MiB
    // and a band is 2096 rows, capped at the height; for a row too wide for one strip within the
    // limit, the band is a single strip.
    const uint64_t units = std::max<uint64_t>(1, kBandBytes / (uint64_t{width} * 4 * unit));
    const uint32_t band = static_cast<uint32_t>(std::min<uint64_t>(height, units * unit));
    // Asked for bottom-up rows, the reader turns files stored from the top
    // over (band by band) and leaves files stored from the bottom as they are.
    const uint16_t orientation = FieldOr<uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    const bool storedFromTop = orientation == ORIENTATION_TOPLEFT || orientation == ORIENTATION_TOPRIGHT ||
                               orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTTOP;
    // Width times band times 4 bytes, reused for every band.
    MemoryBlock raster = MemoryBlock::Allocate(uint64_t{width} * band * 4);
    if (!raster) return false;
    auto* pixels = reinterpret_cast<uint32_t*>(raster.data());

    for (uint32_t top = 0; top < height; top += band) {
        // The last band may be shorter.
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

bool ReadColour(TIFF* tif, MemoryBlock& block) {
    // The layout is dereferenced without a check: the block comes from CreateDib in ReadTiff.
    auto layout = ValidateDib(block.data(), block.size());
    uint8_t* bits = block.data() + layout->bitsOffset;
    return ReadThroughRgba(tif, *layout, [&](uint32_t memoryRow, const uint32_t* rgba) {
        uint8_t* out = bits + layout->stride * memoryRow;
        for (int32_t x = 0; x < layout->width; ++x, out += 3) {
            // The picture's rows are blue, green, red, the reverse of the raster's order.
            out[0] = static_cast<uint8_t>(TIFFGetB(rgba[x]));
            out[1] = static_cast<uint8_t>(TIFFGetG(rgba[x]));
            out[2] = static_cast<uint8_t>(TIFFGetR(rgba[x]));
        }
    });
}

// Grey and bilevel pictures: the RGBA reader already applies the photometric
// sense, so the decoded tone, cut to the bit depth, indexes an ascending ramp.
bool ReadGrey(TIFF* tif, MemoryBlock& block, int depth) {
    auto layout = ValidateDib(block.data(), block.size());
    uint8_t* bits = block.data() + layout->bitsOffset;
    // Depth 4 gives a mask of 15; a decoded tone of 255 becomes index 15.
    const uint32_t mask = (1u << depth) - 1;
    return ReadThroughRgba(tif, *layout, [&](uint32_t memoryRow, const uint32_t* rgba) {
        uint8_t* out = bits + layout->stride * memoryRow;
        for (int32_t x = 0; x < layout->width; ++x) {
            const uint32_t value = TIFFGetR(rgba[x]) & mask;
            if (depth == 8) {
                out[x] = static_cast<uint8_t>(value);
            } else if (depth == 4) {
                // Two pixels a byte, the even one in the high half: x = 3 goes to the low half of
                // byte 1. The OR relies on the row being zero to begin with.
                out[x >> 1] = static_cast<uint8_t>(out[x >> 1] | (value << ((x & 1) ? 0 : 4)));
            } else {
                // Eight pixels a byte, leftmost in the top bit: x = 10 sets bit 5 of byte 1.
                out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (value << (7 - (x & 7))));
            }
        }
    });
}

// Reads the file's scanlines straight into the rows, so the file's packing of 1, 4 or 8 bits is
// kept; ReadTiff sends tiled palette files elsewhere.
bool ReadPalette(TIFF* tif, MemoryBlock& block, int depth) {
    auto layout = ValidateDib(block.data(), block.size());
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || !red || !green || !blue) return false;
    const uint32_t count = 1u << depth;
    // Maps written in 8-bit units (every value at most 255) are taken as they stand.
    bool eightBit = true;
    // Any value above 255 switches the whole map to 16-bit scaling: 32896 then becomes 128 and
    // 65535 becomes 255.
    for (uint32_t i = 0; i < count; ++i)
        if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eightBit = false;
    const auto scale = [eightBit](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v * 255u / 65535u); };
    RgbQuad* palette = DibPalette(block.data());
    for (uint32_t i = 0; i < count; ++i) palette[i] = RgbQuad{scale(blue[i]), scale(green[i]), scale(red[i]), 0};

    // Refused unless each decoded scanline fits in one picture row.
    if (TIFFScanlineSize64(tif) > layout->stride) return false;
    uint8_t* bits = block.data() + layout->bitsOffset;
    for (int32_t y = 0; y < layout->height; ++y) {
        // Picture rows are bottom-up: with height 10, file row 0 goes to memory row 9.
        uint8_t* row = bits + layout->stride * static_cast<size_t>(layout->height - 1 - y);
        // Rows are asked for in increasing order, as compressed strips need.
        if (TIFFReadScanline(tif, row, static_cast<uint32_t>(y), 0) < 0) return false;
    }
    return true;
}

}  // namespace

bool WriteTiff(const CImage& image, int compressionChoice, std::FILE* file, const std::string& path) {
    auto view = codec::ViewPicture(image);
    const auto compression = CompressionFor(compressionChoice);
    if (!view || !compression || !file) return false;
    const DibLayout& layout = view->layout;
    const int bits = layout.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;

    // A grey 8-bit table is written as a plain grey picture rather than a palette.
    const bool greyTable = bits == 8 && codec::IsAllGrey(view->palette, layout.entries);
    uint16_t photometric = PHOTOMETRIC_RGB;
    // Only the red of entry 0 decides the sense: 0 means index 0 is black.
    if (bits == 1) photometric = view->palette[0].red == 0 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
    else if (bits == 4 || (bits == 8 && !greyTable)) photometric = PHOTOMETRIC_PALETTE;
    else if (bits == 8) photometric = PHOTOMETRIC_MINISBLACK;

    const size_t rowBytes = view->RowBytes();
    MemoryBlock row = MemoryBlock::Allocate(rowBytes);
    if (!row) return false;
    // Built for every picture but only used when `greyTable` holds.
    const codec::GreyLookup grey = codec::MakeGreyLookup(view->palette, layout.entries);

    SilenceGlobalHandlers();
    OpenOptions options;
    // The flush puts out what the caller wrote earlier before libtiff seeks in the same file.
    if (!options.get() || std::fflush(file) != 0) return false;
    // "b" asks libtiff for big-endian byte order.
    TiffHandle tif(TIFFClientOpenExt(path.c_str(), "wb", file, FileRead, FileWrite, FileSeek, KeepOpen,
                                     FileSize, NoMap, NoUnmap, options.get()));
    if (!tif) return false;
    TIFF* t = tif.get();
    // All of these must be set before the first scanline; the chain stops at the first failure.
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(layout.width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(layout.height)) &&
              TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
              TIFFSetField(t, TIFFTAG_XRESOLUTION, PelsPerMeterToDpi(std::max(0, image.GetXPelsPerMeter()))) &&
              TIFFSetField(t, TIFFTAG_YRESOLUTION, PelsPerMeterToDpi(std::max(0, image.GetYPelsPerMeter()))) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits == 24 ? 8 : bits) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bits == 24 ? 3 : 1) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, *compression);
    if (ok && photometric == PHOTOMETRIC_PALETTE) ok = SetColourMap(t, *view);
    if (!ok) return false;

    // Rows are written from the top down, in the increasing order TIFFWriteScanline needs.
    for (int32_t y = 0; y < layout.height; ++y) {
        const uint8_t* source = view->TopRow(y);
        if (bits == 24)
            codec::SwapRedBlue(source, row.data(), static_cast<size_t>(layout.width));
        else if (greyTable)
            codec::MapToGrey(source, row.data(), rowBytes, grey);
        else
            std::memcpy(row.data(), source, rowBytes);  // the encoder may scribble on its input
        if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
    }
    // Writes the directory; the handle's destructor then closes it, leaving the caller's file
    // open.
    return TIFFFlush(t) == 1;
}

bool ReadTiff(std::span<const uint8_t> data, CImage& image) {
    // The byte-order mark, "II" for little-endian or "MM" for big-endian, then 42 for classic
    // files or 43 for BigTIFF, in that byte order.
    static constexpr uint8_t kSignatures[4][4] = {
        {0x49, 0x49, 0x2A, 0x00}, {0x4D, 0x4D, 0x00, 0x2A},   // classic
        {0x49, 0x49, 0x2B, 0x00}, {0x4D, 0x4D, 0x00, 0x2B}};  // BigTIFF
    // Ten bytes at least are needed before libtiff is asked to open it.
    if (data.size() <= 9) return false;
    if (std::none_of(std::begin(kSignatures), std::end(kSignatures),
                     [&](const uint8_t* s) { return std::memcmp(data.data(), s, 4) == 0; }))
        return false;

    SilenceGlobalHandlers();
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
    // A missing photometric tag matches neither case below, so the picture is read as 24-bit
    // colour.
    uint16_t photometric = 0xFFFF;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool tableDepth = samples == 1 && (bitsPerSample == 1 || bitsPerSample == 4 || bitsPerSample == 8);
    // Tiled palette files are decoded through the RGBA reader as 24-bit colour, since ReadPalette
    // only reads scanlines.
    const bool palette = tableDepth && photometric == PHOTOMETRIC_PALETTE && !TIFFIsTiled(t);
    const bool grey = tableDepth && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
    const int depth = palette || grey ? bitsPerSample : 24;

    const auto [xppm, yppm] = ReadResolution(t);
    // Table pictures get 1 << depth entries; 24-bit pictures get none.
    MemoryBlock block = CreateDib(width, height, depth, depth == 24 ? 0 : 1u << depth, xppm, yppm);
    if (!block) return false;

    int colourType = Colour24;
    bool read = false;
    if (palette) {
        read = ReadPalette(t, block, depth);
        colourType = ColourTypeFromBitCount(depth);
    } else if (grey) {
        // The ramp is written before the pixels, which are indices into it.
        codec::FillGreyRamp(block.data(), depth);
        read = ReadGrey(t, block, depth);
        colourType = depth == 1 ? BlackWhite : depth == 4 ? Grey16 : Grey256;
    } else {
        read = ReadColour(t, block);
    }
    return read && codec::InstallPicture(image, std::move(block), colourType, 0, FormatTiff);
}

}  // namespace vlx
