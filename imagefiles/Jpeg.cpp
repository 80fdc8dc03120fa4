// JPEG through libjpeg (version 62 API). libjpeg reports fatal errors by
// calling an exit routine that must not return; ours jumps back to Guarded()
// below. Every libjpeg call runs inside a Guarded() step, and a step owns
// nothing with a destructor, so the jump never skips one. The handles, the
// picture block and the row buffers live outside the steps.
#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/CodecPicture.h"
#include "imagefiles/OutputBuffer.h"

namespace vlx {
namespace {

constexpr size_t kJpegBufferSize = 10236;
// Rows handed to libjpeg per call when they come straight from the picture.
constexpr JDIMENSION kRowsPerCall = 16;
// Coefficient memory libjpeg may take for one picture (progressive files keep
// every coefficient), and the most scans a progressive file may hold.
constexpr long kMaxDecoderMemory = 2048L * 1024 * 1024;
constexpr int kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void ExitToGuard(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void DiscardMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ExitToGuard;
    err.pub.output_message = DiscardMessage;
}

// Runs `step`; false when libjpeg gave up inside it.
template <class Step>
bool Guarded(ErrorManager& err, Step&& step) {
    if (setjmp(err.jump) != 0) return false;
    step();
    return true;
}

class Compressor {
public:
    Compressor() {
        InstallErrorManager(err_);
        cinfo_.err = &err_.pub;
        created_ = Guarded(err_, [this] { jpeg_create_compress(&cinfo_); });
    }
    ~Compressor() { jpeg_destroy_compress(&cinfo_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool Created() const { return created_; }
    jpeg_compress_struct& Info() { return cinfo_; }
    ErrorManager& Errors() { return err_; }

private:
    ErrorManager err_{};
    jpeg_compress_struct cinfo_{};
    bool created_ = false;
};

class Decompressor {
public:
    Decompressor() {
        InstallErrorManager(err_);
        cinfo_.err = &err_.pub;
        created_ = Guarded(err_, [this] { jpeg_create_decompress(&cinfo_); });
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    bool Created() const { return created_; }
    jpeg_decompress_struct& Info() { return cinfo_; }
    ErrorManager& Errors() { return err_; }

private:
    ErrorManager err_{};
    jpeg_decompress_struct cinfo_{};
    bool created_ = false;
};

// --- destination: the output buffer, written out each time it is full -----

struct Destination {
    jpeg_destination_mgr pub;
    OutputBuffer* out;
    size_t size;
};

Destination& DestinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<Destination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo) {
    Destination& d = DestinationOf(cinfo);
    d.pub.next_output_byte = d.out->Data();
    d.pub.free_in_buffer = d.size;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    Destination& d = DestinationOf(cinfo);
    d.out->SetUsed(d.size);
    d.out->Drain();
    if (!d.out->Ok()) ERREXIT(cinfo, JERR_FILE_WRITE);
    InitDestination(cinfo);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    Destination& d = DestinationOf(cinfo);
    d.out->SetUsed(d.size - d.pub.free_in_buffer);
    d.out->Drain();
    if (!d.out->Ok()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// --- decoding helpers --------------------------------------------------------

// Hostile progressive files can hold endless scans, each one a full pass.
void LimitScans(j_common_ptr common) {
    auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->progressive_mode && cinfo->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// Every block of every component costs at least one bit of entropy-coded
// data, so a picture larger than that is not what the file holds.
bool FitsInInput(const jpeg_decompress_struct& cinfo, size_t inputBytes) {
    const uint64_t bits = static_cast<uint64_t>(inputBytes) * 8;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        if (static_cast<uint64_t>(comp.width_in_blocks) * comp.height_in_blocks > bits) return false;
    }
    return true;
}

int32_t DensityToPelsPerMeter(int unit, unsigned density) {
    switch (unit) {
        case 1: return codec::PelsPerMeterFromDpi(density);
        case 2: return codec::PelsPerMeterFromDpcm(density);
        default: return kDefaultPelsPerMeter;
    }
}

// CMYK and YCCK (decoded to CMYK) to blue-green-red. Files with an Adobe
// marker store the inks inverted, as most programs write them.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, size_t pixels, bool inverted) {
    for (size_t i = 0; i < pixels; ++i, cmyk += 4, bgr += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
        bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
        bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
    }
}

}  // namespace

bool WriteJpeg(const CImage& image, int quality, OutputBuffer& out) {
    auto view = codec::ViewPicture(image);
    if (!view) return false;
    const DibLayout& layout = view->layout;
    const bool colour = layout.bitCount == 24;
    if (!colour && !(layout.bitCount == 8 && codec::IsAllGrey(view->palette, layout.entries))) return false;

    // Rows go to libjpeg straight from the picture (colour ones in their
    // blue-green-red order); only grey rows whose table is not the plain
    // ramp are mapped to grey levels through one row buffer.
    const codec::GreyLookup grey = codec::MakeGreyLookup(view->palette, layout.entries);
    const bool mapGrey = !colour && !codec::IsIdentity(grey);
    MemoryBlock row;
    if (mapGrey && !(row = MemoryBlock::Allocate(static_cast<size_t>(layout.width)))) return false;

    Compressor compressor;
    if (!compressor.Created()) return false;
    out.Drain();
    Destination dest{{}, &out, std::min(kJpegBufferSize, out.Capacity())};
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;

    jpeg_compress_struct& cinfo = compressor.Info();
    const bool written = Guarded(compressor.Errors(), [&] {
        cinfo.dest = &dest.pub;
        cinfo.image_width = static_cast<JDIMENSION>(layout.width);
        cinfo.image_height = static_cast<JDIMENSION>(layout.height);
        cinfo.input_components = colour ? 3 : 1;
        cinfo.in_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
        jpeg_set_defaults(&cinfo);
        if (quality != 0) jpeg_set_quality(&cinfo, quality, TRUE);
        cinfo.optimize_coding = TRUE;
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.density_unit = 1;
        cinfo.X_density = static_cast<UINT16>(codec::PelsPerMeterToWholeDpi(image.GetXPelsPerMeter(), 65535));
        cinfo.Y_density = static_cast<UINT16>(codec::PelsPerMeterToWholeDpi(image.GetYPelsPerMeter(), 65535));
        jpeg_start_compress(&cinfo, TRUE);
        JSAMPROW rows[kRowsPerCall];
        while (cinfo.next_scanline < cinfo.image_height) {
            const JDIMENSION y = cinfo.next_scanline;
            JDIMENSION count = 0;
            if (mapGrey) {
                codec::MapToGrey(view->TopRow(static_cast<int32_t>(y)), row.data(), static_cast<size_t>(layout.width),
                                 grey);
                rows[count++] = row.data();
            } else {
                // libjpeg only reads the rows it is given.
                for (; count < kRowsPerCall && y + count < cinfo.image_height; ++count)
                    rows[count] = const_cast<JSAMPROW>(view->TopRow(static_cast<int32_t>(y + count)));
            }
            if (jpeg_write_scanlines(&cinfo, rows, count) == 0) ERREXIT(&cinfo, JERR_CANT_SUSPEND);
        }
        jpeg_finish_compress(&cinfo);
    });
    return written && out.Ok();
}

bool ReadJpeg(std::span<const uint8_t> data, CImage& image) {
    if (data.size() <= 10 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return false;

    Decompressor decompressor;
    if (!decompressor.Created()) return false;
    jpeg_decompress_struct& cinfo = decompressor.Info();
    jpeg_progress_mgr progress{};
    progress.progress_monitor = LimitScans;

    const bool headerRead = Guarded(decompressor.Errors(), [&] {
        cinfo.progress = &progress;
        cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
        jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&cinfo, TRUE);
    });
    if (!headerRead || !FitsInInput(cinfo, data.size())) return false;

    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool inverted = cinfo.saw_Adobe_marker;
    const int bits = grey ? 8 : 24;
    const int32_t xppm = DensityToPelsPerMeter(cinfo.density_unit, cinfo.X_density);
    const int32_t yppm = DensityToPelsPerMeter(cinfo.density_unit, cinfo.Y_density);
    MemoryBlock block = CreateDib(cinfo.image_width, cinfo.image_height, bits, grey ? 256 : 0, xppm, yppm);
    if (!block) return false;
    if (grey) codec::FillGreyRamp(block.data(), 8);
    auto layout = ValidateDib(block.data(), block.size());
    if (!layout) return false;
    MemoryBlock cmykRow;
    if (cmyk && !(cmykRow = MemoryBlock::Allocate(static_cast<size_t>(layout->width) * 4))) return false;
    uint8_t* bitsBase = block.data() + layout->bitsOffset;

    const bool decoded = Guarded(decompressor.Errors(), [&] {
        cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        if (cinfo.output_width != static_cast<JDIMENSION>(layout->width) ||
            cinfo.output_height != static_cast<JDIMENSION>(layout->height))
            ERREXIT(&cinfo, JERR_EMPTY_IMAGE);
        while (cinfo.output_scanline < cinfo.output_height) {
            uint8_t* target = bitsBase + layout->stride * (layout->height - 1 - cinfo.output_scanline);
            JSAMPROW rowPointer = cmyk ? cmykRow.data() : target;
            if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
            if (cmyk) CmykToBgr(cmykRow.data(), target, static_cast<size_t>(layout->width), inverted);
        }
        jpeg_finish_decompress(&cinfo);
    });
    if (!decoded) return false;
    return codec::InstallPicture(image, std::move(block), grey ? Grey256 : Colour24, 0, FormatJpeg);
}

}  // namespace vlx
