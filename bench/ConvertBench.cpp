// Times the depth conversions of a 24-bit page on photographic-like A4 pages
// at 300 and 600 dpi.
//   --write-picture=PATH --dpi=N   writes the page as a binary PPM (what
//                                  bench/convert_vs_imagemagick.py feeds to
//                                  the other programs) and times nothing;
//   --memory=NAME --dpi=N          runs one conversion once and prints, in
//                                  bytes, the picture, the new block and the
//                                  most memory the conversion added.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PhotoPage.h"
#include "image/CImage.h"

namespace vlx {
namespace {

using bench::A4Height;
using bench::A4Width;
using bench::Random;
using bench::Clouds;

// Smooth colour washes with soft shading, grainy areas, and a few
// sharp-edged objects: many colours, as in a scanned photograph.
CImage MakePage(int dpi) {
    // The page size in pixels follows the dpi, and the same dpi goes into the header as pixels per
    // metre.
    const int32_t width = A4Width(dpi), height = A4Height(dpi);
    const int32_t ppm = DpiToPelsPerMeter(dpi);
    CImage page;
    page.AttachDib(CreateDib(width, height, 24, 0, ppm, ppm), Colour24);
    // A fixed seed, so each run builds the same page from the same draws, taken in this order.
    Random random(977);
    const Clouds red(7, random), green(6, random), blue(8, random), grain(10, random), light(3, random);
    struct Disc { double x, y, radius; double r, g, b; };
    std::vector<Disc> discs;
    // Twelve discs, each with a centre, a radius of 0.03 plus a tenth of a draw and a colour of
    // three draws scaled by 255, all in page fractions.
    for (int i = 0; i < 12; ++i)
        discs.push_back({random.Unit(), random.Unit(), 0.03 + random.Unit() * 0.1, random.Unit() * 255,
                         random.Unit() * 255, random.Unit() * 255});
    uint8_t* bits = page.GetBits();
    const size_t stride = page.GetLayout()->stride;
    for (int32_t y = 0; y < height; ++y) {
        // Bottom-up storage: picture row y goes to stored row height - 1 - y.
        uint8_t* p = bits + stride * static_cast<size_t>(height - 1 - y);
        // u and v are page fractions, so the pattern scales with the dpi and both pages look
        // alike.
        const double v = double(y) / height;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const double u = double(x) / width;
            // Shade scales all channels: a light value of 0.8 gives 0.6 + 0.4 = 1, leaving the
            // colour unchanged.
            const double shade = 0.6 + 0.5 * light.At(u, v);
            double r = 255 * red.At(u, v) * shade, g = 255 * green.At(u, v) * shade, b = 255 * blue.At(u, v) * shade;
            const double amount = grain.At(u, v);
            // A fresh draw per pixel gives -12...12, scaled by 1.5 where the grain exceeds 0.5 and
            // by 0.3 elsewhere: at most 18 or 3.6 levels, before the per-channel factors.
            const double n = (int(random.Next() % 25) - 12) * (amount > 0.5 ? 1.5 : 0.3);
            r += n;
            g += n * 0.9;
            b += n * 1.1;
            for (const Disc& d : discs) {
                // v runs over the height, about 1.414 times the A4 width, so scaling dy by 1.414
                // makes the discs round on the page.
                const double dx = u - d.x, dy = (v - d.y) * 1.414;
                const double dist = dx * dx + dy * dy;
                if (dist < d.radius * d.radius) {
                    // The blend weight is 1 at the centre and 0 at the rim, linear in squared
                    // distance: at half the radius the disc colour gets 0.75. Later discs blend
                    // over earlier ones.
                    const double edge = 1 - dist / (d.radius * d.radius);
                    r = r * (1 - edge) + d.r * edge;
                    g = g * (1 - edge) + d.g * edge;
                    b = b * (1 - edge) + d.b * edge;
                }
            }
            // Clamps to 0...255, then truncates: 254.9 gives 254.
            auto clamp = [](double c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
            // The bytes are stored blue, green, red.
            p[0] = clamp(b);
            p[1] = clamp(g);
            p[2] = clamp(r);
        }
    }
    return page;
}

const CImage& Page(int dpi) {
    // Each page is built on its first request and kept for the run; map nodes do not move, so
    // returned references stay valid as other dpis are added.
    static std::map<int, std::unique_ptr<CImage>> pages;
    auto& page = pages[dpi];
    if (!page) page = std::make_unique<CImage>(MakePage(dpi));
    return *page;
}

struct Conversion {
    const char* name;
    // Passed to ConvertTo with dither as its second argument, which is 0 for the dessin entries
    // and 1 for the photo ones.
    int type;
    int dither;
};

// The conversions timed; the names are the ones the comparison script uses.
constexpr Conversion kConversions[] = {
    {"colour256_dessin", Colour256, 0}, {"colour256_photo", Colour256, 1}, {"colour16_photo", Colour16, 1},
    {"grey256", Grey256, 0},            {"blackwhite_photo", BlackWhite, 1},
    {"colour16_dessin", Colour16, 0},   {"blackwhite_dessin", BlackWhite, 0},
};

void RunConversion(benchmark::State& state, int dpi, Conversion conversion) {
    const CImage& page = Page(dpi);
    for (auto _ : state) {
        // Copying the page is untimed; the conversion and the copy's release at the end of the
        // iteration are timed.
        state.PauseTiming();
        CImage work(page);
        state.ResumeTiming();
        if (!work.ConvertTo(conversion.type, conversion.dither)) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(work.GetDib());
    }
    // Items are pixels; the int64_t factor makes the product 64-bit, so iterations times width
    // times height does not overflow int.
    state.SetItemsProcessed(state.iterations() * page.GetWidth() * int64_t{page.GetHeight()});
}

void RegisterAll() {
    // Two dpis times seven conversions make 14 benchmarks, named convert/<name>/<dpi>; the lambda
    // copies dpi and the conversion, which outlive the loop only that way.
    for (int dpi : {300, 600})
        for (const Conversion& c : kConversions)
            benchmark::RegisterBenchmark(("convert/" + std::string(c.name) + "/" + std::to_string(dpi)).c_str(),
                                         [dpi, c](benchmark::State& s) { RunConversion(s, dpi, c); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}

// Resident memory figures of this process, in bytes.
long StatusBytes(const char* field) {
    // Fields are in kilobytes: "VmRSS:   20480 kB" gives 20480, since stol skips the blanks and
    // stops at the space, times 1024. A missing field gives -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field))) * 1024;
    return -1;
}

// Returns 2 for an unknown name and 1 for a failed conversion.
int MeasureMemory(const char* name, int dpi) {
    for (const Conversion& c : kConversions) {
        if (std::strcmp(c.name, name) != 0) continue;
        // The copy is made before the peak is reset, so its memory counts in before and not in
        // added.
        CImage work(Page(dpi));
        // Forget the high-water mark of building the page.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusBytes("VmRSS:");
        if (!work.ConvertTo(c.type, c.dither)) return 1;
        // added is how far the peak rose above the resident size just before converting.
        const long peak = StatusBytes("VmHWM:");
        std::printf("{\"picture\": %zu, \"new_block\": %zu, \"added\": %ld}\n", Page(dpi).GetDibSize(),
                    work.GetDibSize(), peak - before);
        return 0;
    }
    std::fprintf(stderr, "unknown conversion %s\n", name);
    return 2;
}

}  // namespace
}  // namespace vlx

int main(int argc, char** argv) {
    const char* picture = nullptr;
    const char* memory = nullptr;
    int dpi = 300;
    std::vector<char*> rest;
    // Starts at 0, so the program name stays first in what the library gets.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-picture=", 16) == 0) picture = argv[i] + 16;
        else if (std::strncmp(argv[i], "--memory=", 9) == 0) memory = argv[i] + 9;
        else if (std::strncmp(argv[i], "--dpi=", 6) == 0) dpi = std::atoi(argv[i] + 6);
        else rest.push_back(argv[i]);
    }
    // --write-picture wins over --memory; either one ends the program without timing anything.
    if (picture) return vlx::bench::WritePpm(vlx::Page(dpi), picture) ? 0 : 1;
    if (memory) return vlx::MeasureMemory(memory, dpi);
    int count = static_cast<int>(rest.size());
    // Only the arguments not taken here reach the library; registration follows Initialize, and
    // the library's filter picks among the benchmarks when they run.
    benchmark::Initialize(&count, rest.data());
    vlx::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
