// TIFF writing through libtiff, on the file the caller opened (libtiff never
// closes it).
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include <tiffio.h>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/CodecPicture.h"
#include "imagefiles/TiffHandle.h"

namespace vlx {
namespace {

using tiff::OpenOptions;
using tiff::TiffHandle;

// Encoded bytes libtiff holds before it writes them to the file.
constexpr tmsize_t kRawBufferBytes = 256 * 1024;

// Each procedure below receives the caller's FILE, handed to TIFFClientOpenExt as the client
// handle.
std::FILE* FileOf(thandle_t handle) { return static_cast<std::FILE*>(handle); }

tmsize_t FileRead(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<size_t>(size), FileOf(handle)));
}
tmsize_t FileWrite(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), FileOf(handle)));
}
// Reports the position ftello gives after the move, or all bits set when fseeko refuses it.
toff_t FileSeek(thandle_t handle, toff_t offset, int whence) {
    if (fseeko(FileOf(handle), static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(FileOf(handle)));
}
// Returning 0 without closing anything leaves the FILE with the caller, even when TiffHandle's
// destructor runs TIFFClose.
int KeepOpen(thandle_t) { return 0; }
// Flushes first so that bytes still in stdio's buffer count toward the size fstat reports; either
// failure reports 0.
toff_t FileSize(thandle_t handle) {
    struct stat st {};
    if (std::fflush(FileOf(handle)) != 0 || fstat(fileno(FileOf(handle)), &st) != 0) return 0;
    return static_cast<toff_t>(st.st_size);
}
// Returning 0 declines memory mapping, so libtiff reaches the file only through FileRead,
// FileWrite and FileSeek.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}



// Maps the caller's choice index, 0 to 5, onto a libtiff compression; for example, 2 gives LZW.
// Any other index gives no value, and WriteTiff then fails.
std::optional<uint16_t> CompressionFor(int choice) {
    static constexpr std::array<uint16_t, 6> kCompressions = {
        COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW,
        COMPRESSION_JPEG, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4};
    if (choice < 0 || choice >= static_cast<int>(kCompressions.size())) return std::nullopt;
    return kCompressions[static_cast<size_t>(choice)];
}

// Colour maps are 16-bit values; entries past the picture's table stay 0.
bool SetColourMap(TIFF* tif, const codec::PictureView& view) {
    std::array<uint16_t, 256> red{}, green{}, blue{};
    // Caps the copy at the table size the depth allows, so a layout claiming 20 entries at 4 bits
    // copies 16; 8 bits fills at most all 256.
    const uint32_t count = std::min<uint32_t>(view.layout.entries, 1u << view.layout.bitCount);
    for (uint32_t i = 0; i < count; ++i) {
        // Multiplying by 257 spreads 0..255 over 0..65535: 255 becomes 65535 and 128 becomes
        // 32896.
        red[i] = static_cast<uint16_t>(view.palette[i].red * 257);
        green[i] = static_cast<uint16_t>(view.palette[i].green * 257);
        blue[i] = static_cast<uint16_t>(view.palette[i].blue * 257);
    }
    // libtiff sizes the three arrays from BitsPerSample, so that tag must already be set when this
    // runs, as WriteTiff does.
    return TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) == 1;
}

}  // namespace

bool WriteTiff(const CImage& image, int compressionChoice, std::FILE* file, const std::string& path) {
    auto view = codec::ViewPicture(image);
    const auto compression = CompressionFor(compressionChoice);
    // A missing picture, an unknown compression choice or a null file ends the write before
    // anything is opened.
    if (!view || !compression || !file) return false;
    const DibLayout& layout = view->layout;
    const int bits = layout.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;

    // A 1-bit picture whose first entry has zero red is written min-is-black, any other
    // min-is-white. Samples are copied unchanged, so index 0 shows as that photometric's dark or
    // light end.
    const bool greyTable = bits == 8 && codec::IsAllGrey(view->palette, layout.entries);
    uint16_t photometric = PHOTOMETRIC_RGB;
    if (bits == 1) photometric = view->palette[0].red == 0 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
    else if (bits == 4 || (bits == 8 && !greyTable)) photometric = PHOTOMETRIC_PALETTE;
    else if (bits == 8) photometric = PHOTOMETRIC_MINISBLACK;

    const size_t rowBytes = view->RowBytes();
    MemoryBlock row = MemoryBlock::Allocate(rowBytes);
    if (!row) return false;
    const codec::GreyLookup grey = codec::MakeGreyLookup(view->palette, layout.entries);
    // For a grey table that is not the lookup's identity, rows pass through MapToGrey, because
    // min-is-black samples are read as tones rather than table indices.
    const bool mapGrey = greyTable && !codec::IsIdentity(grey);

    OpenOptions options;
    // Pending stdio output is flushed before libtiff takes over the stream; a failed flush stops
    // the write.
    if (!options.get() || std::fflush(file) != 0) return false;
    // "b" asks libtiff for big-endian byte order.
    TiffHandle tif(TIFFClientOpenExt(path.c_str(), "wb", file, FileRead, FileWrite, FileSeek, KeepOpen,
                                     FileSize, NoMap, NoUnmap, options.get()));
    if (!tif) return false;
    TIFF* t = tif.get();
    // Every tag is set before the first scanline; the && chain stops at the first refusal, and
    // negative resolutions are clamped to 0 before conversion.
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
    // The picture is one strip; left alone, libtiff would gather all of it in
    // a buffer of its own before writing. This one goes out each time it fills.
    if (!ok || TIFFWriteBufferSetup(t, nullptr, kRawBufferBytes) != 1) return false;

    for (int32_t y = 0; y < layout.height; ++y) {
        // TopRow numbers rows from the top, matching TIFF scanline y under the default top-left
        // orientation.
        const uint8_t* source = view->TopRow(y);
        if (bits == 24)
            codec::SwapRedBlue(source, row.data(), static_cast<size_t>(layout.width));
        else if (mapGrey)
            codec::MapToGrey(source, row.data(), rowBytes, grey);
        else
            std::memcpy(row.data(), source, rowBytes);  // the encoder may scribble on its input
        // A negative return means the encode or write failed; returning false closes the handle,
        // leaving whatever was already written in the caller's file.
        if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
    }
    // TIFFFlush writes the remaining strip data and the directory; the FILE stays open for the
    // caller to close.
    return TIFFFlush(t) == 1;
}

}  // namespace vlx
