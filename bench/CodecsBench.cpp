// Saving and reading a 300 dpi A4 scan (2480 x 3508) with every save choice
// of JPEG, TIFF and PNG. Run with --dump-picture=PATH (and --dump-grey=PATH)
// to write the colour picture as raw RGB rows from the top (and the grey one
// as its levels): what compare_codecs.py gives Pillow;
// or with --save=FORMAT,PARAM,BITS,PATH to write the file one save produces
// (what Pillow reads when its reader is timed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "platform/TempFile.h"

namespace vlx {
namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;
// About 300 dpi in pixels per metre: 300 / 0.0254 is 11811.02, given as both resolutions.
constexpr int32_t kPelsPerMeter = 11811;

// A page-like picture: soft gradients, a few flat areas and a little sensor noise.
uint32_t ScanColour(int32_t x, int32_t y) {
    // Hashes the coordinates, so each pixel's noise is the same on every run and at every depth.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Three bits of the hash give 0...7, so the noise lies in -4...3.
    const int noise = static_cast<int>((h >> 24) & 7) - 4;
    // Paper bands of 400 rows alternate with 800-row gradient bands, paper first, plus a 200-pixel
    // paper margin: row 450 at x = 300 is gradient, row 1250 is paper.
    const bool paper = (y / 400) % 3 == 0 || x < 200;
    // Red rises across the width from 60 to 209: at x = 2479, 60 + 371850 / 2480 = 60 + 149.
    const int r = paper ? 235 : 60 + x * 150 / kWidth;
    const int g = paper ? 232 : 90 + y * 120 / kHeight;
    const int b = paper ? 225 : 200 - (x + y) * 120 / (kWidth + kHeight);
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    // Red sits in the low byte, blue in the third and the top byte stays zero, so c >> 16 gives
    // blue alone.
    return clamp(r + noise) | clamp(g + noise) << 8 | clamp(b + noise) << 16;
}

CImage MakeScan(int bits) {
    // Palette pictures get 1 << bits grey entries (256 or 2) and the 24-bit one none; with no
    // entries the palette loop never runs, so entries - 1 never wraps.
    const uint32_t entries = bits == 24 ? 0 : 1u << bits;
    MemoryBlock block = CreateDib(kWidth, kHeight, bits, entries, kPelsPerMeter, kPelsPerMeter);
    RgbQuad* palette = DibPalette(block.data());
    for (uint32_t i = 0; i < entries; ++i) {
        // The greys spread evenly from 0 to 255, so in the 1-bit palette entry 0 is black and
        // entry 1 is white.
        const auto v = static_cast<uint8_t>(i * 255 / (entries - 1));
        palette[i] = RgbQuad{v, v, v, 0};
    }
    CImage image;
    // Any depth other than 24 or 8 is attached as black and white.
    image.AttachDib(std::move(block), bits == 24 ? Colour24 : bits == 8 ? Grey256 : BlackWhite);
    const auto layout = *image.GetLayout();
    uint8_t* bitsBase = image.GetBits();
    for (int32_t y = 0; y < kHeight; ++y) {
        // Rows are stored bottom-up, so picture row y is stored row kHeight - 1 - y.
        uint8_t* row = bitsBase + layout.stride * static_cast<size_t>(kHeight - 1 - y);
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t c = ScanColour(x, y);
            // Luma weights per thousand: a noise-free paper pixel gives (299 * 235 + 587 * 232 +
            // 114 * 225) / 1000 = 232.
            const uint32_t grey = (299 * (c & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c >> 16)) / 1000;
            if (bits == 24) {
                // The bytes are stored blue, green, red.
                row[3 * x] = static_cast<uint8_t>(c >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(c);
            } else if (bits == 8) {
                row[x] = static_cast<uint8_t>(grey);
            } else if (grey >= 128) {
                // Eight pixels per byte with the leftmost in the high bit: x = 10 sets mask 0x20
                // in byte 1. A set bit is palette entry 1, white.
                row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
    return image;
}

const CImage& Scan(int bits) {
    // All three pictures are built together on the first call and kept for the run, so no timed
    // loop builds them; any bit count other than 24 or 8 gets the bilevel one.
    static const CImage colour = MakeScan(24), grey = MakeScan(8), bilevel = MakeScan(1);
    return bits == 24 ? colour : bits == 8 ? grey : bilevel;
}

// Falls back to a fixed path when no unique temporary file can be made.
std::string ScratchPath() { return CreateUniqueTempFile("vlxbench").value_or("/tmp/vlxbench"); }

bool Save(int format, int parameter, const CImage& image, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = false;
    if (format == FormatJpeg) {
        // The JPEG output passes through a buffer whose Flush writes out what it still holds
        // before the file is closed.
        OutputBuffer out(file, 10236);
        ok = WriteJpeg(image, parameter, out) && out.Flush();
    } else if (format == FormatTiff) {
        ok = WriteTiff(image, parameter, file, path);
    } else {
        // Every format code other than JPEG and TIFF is written as PNG.
        ok = WritePng(image, file);
    }
    // fclose is evaluated first, so the file is closed even when writing failed; success needs
    // both.
    return std::fclose(file) == 0 && ok;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        // Reads 64 KiB at a time until fread gives 0; a file that cannot be opened gives an empty
        // vector.
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
    }
    return bytes;
}

// The 24-bit picture as red-green-blue rows, or the 8-bit one as its grey
// levels, from the top.
bool DumpPicture(int bits, const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const CImage& image = Scan(bits);
    // Output rows are packed, with no stride padding: 7440 bytes at 24 bits, 2480 at 8.
    const size_t stride = image.GetLayout()->stride, rowBytes = static_cast<size_t>(kWidth) * bits / 8;
    std::vector<uint8_t> row(rowBytes);
    bool ok = true;
    // Rows go out from the top, undoing the bottom-up storage, and writing stops at the first
    // short write.
    for (int32_t y = 0; y < kHeight && ok; ++y) {
        const uint8_t* source = image.GetBits() + stride * static_cast<size_t>(kHeight - 1 - y);
        // Steps one pixel of 3 or 1 bytes; at 24 bits the stored blue, green, red become red,
        // green, blue.
        for (size_t i = 0; i < rowBytes; i += bits / 8) {
            row[i] = bits == 24 ? source[i + 2] : source[i];
            if (bits == 24) {
                row[i + 1] = source[i + 1];
                row[i + 2] = source[i];
            }
        }
        ok = std::fwrite(row.data(), 1, rowBytes, out) == rowBytes;
    }
    return std::fclose(out) == 0 && ok;
}

// Arguments: format code, parameter, bit count.
void BM_Save(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0)), parameter = static_cast<int>(state.range(1));
    const CImage& image = Scan(static_cast<int>(state.range(2)));
    // Every iteration rewrites the same scratch file, so the timing includes opening and closing
    // it.
    const std::string path = ScratchPath();
    for (auto _ : state)
        if (!Save(format, parameter, image, path)) state.SkipWithError("save failed");
    // The last save's file size becomes the bytes counter before the file is removed.
    state.counters["bytes"] = static_cast<double>(ReadAll(path).size());
    std::remove(path.c_str());
}

void BM_Read(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0)), parameter = static_cast<int>(state.range(1));
    const std::string path = ScratchPath();
    // Saved and read into memory once, untimed, so the loop times decoding alone, with no disk
    // reads.
    if (!Save(format, parameter, Scan(static_cast<int>(state.range(2))), path)) {
        state.SkipWithError("save failed");
        return;
    }
    const std::vector<uint8_t> bytes = ReadAll(path);
    std::remove(path.c_str());
    // Picks the reader as Save picks the writer: any code other than JPEG and TIFF means PNG.
    auto reader = format == FormatJpeg ? ReadJpeg : format == FormatTiff ? ReadTiff : ReadPng;
    for (auto _ : state) {
        // A fresh image per iteration; its release at the end of the iteration is timed too.
        CImage image;
        if (!reader(bytes, image)) state.SkipWithError("read failed");
    }
}

// Every save choice of the three formats, at each depth the save dialog offers it for.
void SaveChoices(benchmark::internal::Benchmark* b) {
    b->ArgNames({"format", "param", "bits"});
    b->Args({FormatJpeg, 80, 24})->Args({FormatJpeg, 80, 8});
    // TIFF choices differ by depth: 0...3 at 24 bits, 0, 2 and 3 at 8, and 0, 1, 2, 4 and 5 at 1;
    // with JPEG and PNG that makes 17 cases.
    for (int choice : {0, 1, 2, 3}) b->Args({FormatTiff, choice, 24});
    for (int choice : {0, 2, 3}) b->Args({FormatTiff, choice, 8});
    for (int choice : {0, 1, 2, 4, 5}) b->Args({FormatTiff, choice, 1});
    b->Args({FormatPng, 0, 24})->Args({FormatPng, 0, 8})->Args({FormatPng, 0, 1});
    // Wall-clock time, since a save includes file output.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Save)->Apply(SaveChoices);
// Both benchmarks use the same 17 cases, so each save has a matching read.
BENCHMARK(BM_Read)->Apply(SaveChoices);

}  // namespace
}  // namespace vlx

int main(int argc, char** argv) {
    // Helper modes for compare_codecs.py: write pictures or one saved file, then stop.
    bool helper = false;
    // Helper flags run in order and may be combined; other arguments are skipped here.
    for (int i = 1; i < argc; ++i) {
        int format = 0, parameter = 0, bits = 0, consumed = 0;
        bool ok = true;
        // %n stores the characters matched so far and is not counted in the result:
        // "--save=5,0,8,out" reads three numbers, sets consumed to 13 and leaves the path "out".
        if (std::sscanf(argv[i], "--save=%d,%d,%d,%n", &format, &parameter, &bits, &consumed) == 3 && consumed > 0)
            ok = vlx::Save(format, parameter, vlx::Scan(bits), argv[i] + consumed);
        else if (std::strncmp(argv[i], "--dump-picture=", 15) == 0)
            ok = vlx::DumpPicture(24, argv[i] + 15);
        else if (std::strncmp(argv[i], "--dump-grey=", 12) == 0)
            ok = vlx::DumpPicture(8, argv[i] + 12);
        else
            continue;
        // The first failing helper ends the program with 1.
        if (!ok) return 1;
        helper = true;
    }
    // Once any helper has run, no benchmark runs.
    if (helper) return 0;
    benchmark::Initialize(&argc, argv);
    // Arguments the library does not take, such as a mistyped helper flag, end the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
