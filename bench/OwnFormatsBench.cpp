// Times the own-coded writers and readers on scanned-page-like A4 pictures at
// 300 and 600 dpi. Run with --write-files=DIR --dpi=N to write one file per
// format into DIR instead (what bench/own_formats_vs_peers.py hands to
// Pillow and ImageMagick).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/FileBytes.h"
#include "imagefiles/GifLzw.h"
#include "imagefiles/OutputBuffer.h"
#include "imagefiles/PictureAccess.h"
#include "platform/TempFile.h"

namespace vlx {
namespace {

int32_t A4Width(int dpi) { return static_cast<int32_t>(8.2677 * dpi + 0.5); }
int32_t A4Height(int dpi) { return static_cast<int32_t>(11.6929 * dpi + 0.5); }

uint32_t Hash(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// A page as a scanner gives it: white paper with a little grain, lines of
// dark "text", a photograph with smooth washes and noise, a coloured band.
CImage MakePage(int dpi) {
    const int32_t w = A4Width(dpi), h = A4Height(dpi);
    CImage page;
    page.AttachDib(CreateDib(w, h, 24, 0, DpiToPelsPerMeter(dpi), DpiToPelsPerMeter(dpi)), Colour24);
    const auto layout = *page.GetLayout();
    uint8_t* bits = page.GetBits();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = bits + layout.stride * static_cast<size_t>(h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t noise = Hash(static_cast<uint32_t>(y) * 40503u + static_cast<uint32_t>(x));
            uint8_t b = 255, g = 255, r = 255;
            const bool photo = y > h / 2 && y < h * 5 / 6 && x > w / 10 && x < w * 9 / 10;
            const bool band = y > h / 12 && y < h / 8;
            const bool textLine = (y / (dpi / 6)) % 2 == 0 && (y % (dpi / 6)) < dpi / 12;
            const bool glyph = textLine && (Hash(static_cast<uint32_t>(x / (dpi / 20)) * 977u + y / (dpi / 6)) & 3) != 0 &&
                               (x % (dpi / 20)) < dpi / 30;
            if (photo) {
                r = static_cast<uint8_t>((x * 255 / w + (noise & 15)) & 255);
                g = static_cast<uint8_t>((y * 255 / h + (noise >> 4 & 15)) & 255);
                b = static_cast<uint8_t>(((x + y) * 127 / (w + h) + 64 + (noise >> 8 & 15)) & 255);
            } else if (band) {
                r = 200, g = 30, b = 40;
            } else if (glyph && x > w / 12 && x < w * 11 / 12) {
                r = g = b = static_cast<uint8_t>(20 + (noise & 7));
            } else if ((noise & 63) == 0) {
                r = g = b = 250;  // paper grain
            }
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return page;
}

// A palette picture of the page's size and resolution, every entry and
// pixel 0.
CImage BlankLike(const CImage& page, int bits, ColourType type) {
    const auto layout = *page.GetLayout();
    CImage out;
    out.AttachDib(CreateDib(layout.width, layout.height, bits, 1u << bits, page.GetXPelsPerMeter(),
                            page.GetYPelsPerMeter()),
                  type);
    return out;
}

// The same page on a 6 x 6 x 6 colour cube plus 40 greys.
CImage MakePalettePage(const CImage& page) {
    const auto src = *page.GetLayout();
    CImage out = BlankLike(page, 8, Colour256);
    RgbQuad* pal = out.GetPalette();
    for (int i = 0; i < 216; ++i)
        pal[i] = RgbQuad{static_cast<uint8_t>(i % 6 * 51), static_cast<uint8_t>(i / 6 % 6 * 51),
                         static_cast<uint8_t>(i / 36 * 51), 0};
    for (int i = 0; i < 40; ++i) pal[216 + i] = RgbQuad{uint8_t(i * 255 / 39), uint8_t(i * 255 / 39), uint8_t(i * 255 / 39), 0};
    const auto dst = *out.GetLayout();
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* s = page.GetBits() + src.stride * static_cast<size_t>(y);
        uint8_t* d = out.GetBits() + dst.stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < src.width; ++x) {
            const int b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
            d[x] = (r == g && g == b) ? static_cast<uint8_t>(216 + r * 39 / 255)
                                      : static_cast<uint8_t>((r + 25) / 51 * 36 + (g + 25) / 51 * 6 + (b + 25) / 51);
        }
    }
    return out;
}

// The 8-bit page on 16 colours, each palette entry mapped to its nearest:
// black, the glyphs' dark grey, mid greys, the paper's white and its grain,
// the band's red and eight colours for the photograph (whose noise flips its
// pixels between neighbouring entries where its washes cross from one to the
// next, as in a scan reduced to 16 colours).
CImage MakeSixteenColourPage(const CImage& page) {
    const auto src = *page.GetLayout();
    CImage out = BlankLike(page, 4, Colour16);
    RgbQuad* pal = out.GetPalette();
    const uint8_t greys[] = {0, 24, 96, 160, 250, 255};
    int entries = 0;
    for (uint8_t g : greys) pal[entries++] = RgbQuad{g, g, g, 0};
    pal[entries++] = RgbQuad{40, 30, 200, 0};
    for (int i = 0; i < 8; ++i)
        pal[entries++] = RgbQuad{static_cast<uint8_t>(i & 1 ? 176 : 80), static_cast<uint8_t>(i & 2 ? 208 : 48),
                                 static_cast<uint8_t>(i & 4 ? 208 : 48), 0};
    pal[entries++] = RgbQuad{128, 128, 128, 0};
    uint8_t nearest[256];
    const RgbQuad* from = page.GetPalette();
    for (int c = 0; c < 256; ++c) {
        int best = 0, bestDistance = 1 << 30;
        for (int e = 0; e < 16; ++e) {
            const int b = from[c].blue - pal[e].blue, g = from[c].green - pal[e].green, r = from[c].red - pal[e].red;
            const int distance = r * r + g * g + b * b;
            if (distance < bestDistance) best = e, bestDistance = distance;
        }
        nearest[c] = static_cast<uint8_t>(best);
    }
    const auto dst = *out.GetLayout();
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* s = page.GetBits() + src.stride * static_cast<size_t>(y);
        uint8_t* d = out.GetBits() + dst.stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < src.width; x += 2) {
            const uint8_t second = x + 1 < src.width ? nearest[s[x + 1]] : 0;
            d[x / 2] = static_cast<uint8_t>(nearest[s[x]] << 4 | second);
        }
    }
    return out;
}

struct Format {
    const char* name;
    const char* extension;
    int bits;
    std::function<bool(const CImage&, OutputBuffer&)> write;
    std::function<bool(std::span<const uint8_t>, CImage&)> read;
};

const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        {"bmp24", "bmp", 24, WriteBmp, ReadBmp},
        {"os2bmp24", "bmp", 24, WriteOs2Bmp, ReadBmp},
        {"rle8", "bmp", 8, WriteRle, ReadBmp},
        {"rle4", "bmp", 4, WriteRle, ReadBmp},
        {"pcx24", "pcx", 24, WritePcx, ReadPcx},
        {"pcx8", "pcx", 8, WritePcx, ReadPcx},
        {"tga24", "tga", 24, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 0, o); }, ReadTarga},
        {"tga24rle", "tga", 24, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 1, o); }, ReadTarga},
        {"tga8", "tga", 8, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 0, o); }, ReadTarga},
        {"gif8", "gif", 8, WriteGif, ReadGif},
    };
    return formats;
}

const CImage& Page(int dpi, int bits) {
    static std::map<std::pair<int, int>, std::unique_ptr<CImage>> pages;
    auto& slot = pages[{dpi, bits}];
    if (!slot)
        slot = std::make_unique<CImage>(bits == 24  ? MakePage(dpi)
                                        : bits == 8 ? MakePalettePage(Page(dpi, 24))
                                                    : MakeSixteenColourPage(Page(dpi, 8)));
    return *slot;
}

// The file as CImage::SaveToFile writes it (without the final sync): with
// the stream buffer, through the output buffer.
bool WriteFile(const Format& f, const CImage& image, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const StreamBuffer streamBuffer(file);
    bool ok;
    {
        OutputBuffer out(file);
        ok = f.write(image, out);
        ok = out.Flush() && ok;
    }
    return std::fclose(file) == 0 && ok;
}

// With the process id: two runs at once must not share their files.
std::string ScratchPath(const Format& f) {
    return TempDirectory() + "/vlxbench-" + std::to_string(getpid()) + "-" + f.name + "." + f.extension;
}

void SetPixelBytes(benchmark::State& state, const CImage& image) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image.GetWidth() * image.GetHeight() *
                            image.GetBitCount() / 8);
}

// Writing a file, through the output buffer, to the disk.
void BM_Write(benchmark::State& state, const Format* f, int dpi) {
    const CImage& page = Page(dpi, f->bits);
    const std::string path = ScratchPath(*f);
    for (auto _ : state)
        if (!WriteFile(*f, page, path)) state.SkipWithError("write failed");
    SetPixelBytes(state, page);
    std::remove(path.c_str());
}

// Reading the file's bytes from the disk as CImage::LoadFromFile does, then
// the reader on them.
void BM_Read(benchmark::State& state, const Format* f, int dpi) {
    const CImage& page = Page(dpi, f->bits);
    const std::string path = ScratchPath(*f);
    WriteFile(*f, page, path);
    for (auto _ : state) {
        const MemoryBlock bytes = ReadWholeFile(path);
        CImage image;
        if (!f->read({bytes.data(), bytes.size()}, image)) state.SkipWithError("read failed");
    }
    SetPixelBytes(state, page);
    std::remove(path.c_str());
}

// The reference of the readers' target: reading the file's bytes plus one
// pass over the pixels of the picture, allocated as the readers allocate it.
void BM_BytesAndOnePass(benchmark::State& state, const Format* f, int dpi) {
    const CImage& page = Page(dpi, f->bits);
    const DibLayout layout = *page.GetLayout();
    const std::string path = ScratchPath(*f);
    WriteFile(*f, page, path);
    for (auto _ : state) {
        const MemoryBlock bytes = ReadWholeFile(path);
        auto copy = BuildPicture(layout.width, layout.height, layout.bitCount, layout.entries);
        std::memcpy(copy->block.data(), page.GetDib(), page.GetDibSize());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::DoNotOptimize(copy->block.data());
    }
    SetPixelBytes(state, page);
    std::remove(path.c_str());
}

// The GIF writer's LZW alone (string table, bit packer, sub-blocks), its
// output thrown away: rows from the top, as the writer feeds them.
void BM_GifLzw(benchmark::State& state, int dpi) {
    const CImage& page = Page(dpi, 8);
    const auto layout = *page.GetLayout();
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        OutputBuffer out(sink);
        GifSubBlockWriter blocks(out);
        LzwEncoder encoder(8, blocks);
        for (int32_t y = layout.height - 1; y >= 0; --y)
            encoder.Add(page.GetBits() + layout.stride * static_cast<size_t>(y), static_cast<size_t>(layout.width));
        encoder.Finish();
        out.Flush();
    }
    std::fclose(sink);
    SetPixelBytes(state, page);
}

void Register() {
    for (int dpi : {300, 600})
        benchmark::RegisterBenchmark(("GifLzw/" + std::to_string(dpi) + "/").c_str(), BM_GifLzw, dpi)
            ->Unit(benchmark::kMillisecond);
    for (int dpi : {300, 600})
        for (const Format& f : Formats()) {
            const std::string suffix = std::string(f.name) + "/" + std::to_string(dpi);
            // CPU time: everything runs on this thread, and a loaded machine
            // stretches wall-clock times far more than CPU times.
            benchmark::RegisterBenchmark(("Write/" + suffix).c_str(), BM_Write, &f, dpi)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Read/" + suffix).c_str(), BM_Read, &f, dpi)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BytesAndOnePass/" + suffix).c_str(), BM_BytesAndOnePass, &f, dpi)
                ->Unit(benchmark::kMillisecond);
        }
}

int WriteFiles(const std::string& dir, int dpi) {
    for (const Format& f : Formats()) {
        const std::string path = dir + "/" + f.name + "-" + std::to_string(dpi) + "." + f.extension;
        if (!WriteFile(f, Page(dpi, f.bits), path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

}  // namespace
}  // namespace vlx

int main(int argc, char** argv) {
    std::string dir;
    int dpi = 300;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-files=", 14) == 0) dir = argv[i] + 14;
        if (std::strncmp(argv[i], "--dpi=", 6) == 0) dpi = std::atoi(argv[i] + 6);
    }
    if (!dir.empty()) return vlx::WriteFiles(dir, dpi);
    vlx::Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
