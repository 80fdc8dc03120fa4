// Times the pixel operations on photographic-like A4 pages at 300 and
// 600 dpi. Run with --write-picture=PATH --dpi=N to write the page as a
// binary PPM instead (what bench/ops_vs_imagemagick.py feeds to the other
// programs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/CImage.h"
#include "image/Filters.h"
#include "PhotoPage.h"

namespace vlx {
namespace {

const CImage& Page(int dpi) {
    static std::map<int, std::unique_ptr<CImage>> pages;
    auto& page = pages[dpi];
    if (!page) page = std::make_unique<CImage>(bench::MakePhotoPage(dpi));
    return *page;
}

// The page at a lower depth, for the turns of palette pictures.
const CImage& PageAt(int dpi, int colourType) {
    if (colourType == Colour24) return Page(dpi);
    static std::map<std::pair<int, int>, std::unique_ptr<CImage>> pages;
    auto& page = pages[{dpi, colourType}];
    if (!page) {
        page = std::make_unique<CImage>(Page(dpi));
        if (!page->ConvertTo(colourType, 0)) page->Reset();
    }
    return *page;
}

using Operation = std::function<bool(CImage&)>;

// Timed: the operation on a fresh copy of the page, including whatever it
// allocates for its result and frees of the old picture. Not timed: making
// the copy, and freeing the result afterwards, which is no part of what the
// user waits for.
void RunOperation(benchmark::State& state, int dpi, const Operation& operation, int colourType = Colour24) {
    const CImage& page = PageAt(dpi, colourType);
    if (!page.HasImage()) {
        state.SkipWithError("no page at this depth");
        return;
    }
    std::optional<CImage> work;
    for (auto _ : state) {
        state.PauseTiming();
        work.reset();
        work.emplace(page);
        state.ResumeTiming();
        if (!operation(*work)) state.SkipWithError("operation failed");
        benchmark::DoNotOptimize(work->GetDib());
    }
    work.reset();  // after the timed loop: not counted
    state.SetItemsProcessed(state.iterations() * page.GetWidth() * int64_t{page.GetHeight()});
}

void RegisterAll() {
    std::vector<std::pair<std::string, Operation>> operations;
    static const char* const kFilterNames[] = {"sharpen", "blur", "fine_detail", "coarse_detail",
                                               "noise_reduction", "relief", "edges", "laplace"};
    for (size_t i = 0; i < kNamedFilters.size(); ++i) {
        const std::string kernel(kNamedFilters[i].kernel);
        operations.emplace_back(std::string("convolve_") + kFilterNames[i],
                                [kernel](CImage& im) { return im.Convolve(kernel); });
    }
    for (int level = 1; level < kDescreenLevels; ++level) {
        const std::string kernel(kDescreenKernels[level]);
        operations.emplace_back("descreen_" + std::to_string(level),
                                [kernel](CImage& im) { return im.Convolve(kernel); });
    }
    operations.emplace_back("brightness", [](CImage& im) { return im.AdjustBrightness(30); });
    operations.emplace_back("contrast", [](CImage& im) { return im.AdjustContrast(30); });
    operations.emplace_back("gamma", [](CImage& im) { return im.AdjustGamma(2.2); });
    operations.emplace_back("colour_balance", [](CImage& im) { return im.AdjustColourBalance(1200, 1000, 900); });
    operations.emplace_back("hue_saturation", [](CImage& im) { return im.AdjustHueSaturation(30, 18); });
    operations.emplace_back("negative", [](CImage& im) { return im.Negative(); });
    operations.emplace_back("grey_channel", [](CImage& im) { return im.UseChannel(3); });
    operations.emplace_back("mirror_horizontal", [](CImage& im) { return im.MirrorHorizontal(); });
    operations.emplace_back("mirror_vertical", [](CImage& im) { return im.MirrorVertical(); });
    for (int type : {1, 2, 3})
        operations.emplace_back("rotate_" + std::to_string(type), [type](CImage& im) { return im.Rotate(type); });

    for (int dpi : {300, 600})
        for (const auto& [name, operation] : operations)
            benchmark::RegisterBenchmark(("ops/" + name + "/" + std::to_string(dpi)).c_str(),
                                         [dpi, operation](benchmark::State& s) { RunOperation(s, dpi, operation); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MeasureProcessCPUTime();

    // The turns at the palette depths, each with its own transpose (not
    // compared with other programs: the script times ops/ only).
    const std::pair<int, const char*> depths[] = {{Grey256, "8bit"}, {Grey16, "4bit"}, {BlackWhite, "1bit"}};
    for (int dpi : {300, 600})
        for (auto [type, depth] : depths)
            for (int turn : {1, 2, 3})
                benchmark::RegisterBenchmark(
                    ("depths/rotate_" + std::to_string(turn) + "/" + depth + "/" + std::to_string(dpi)).c_str(),
                    [dpi, type, turn](benchmark::State& s) {
                        RunOperation(s, dpi, [turn](CImage& im) { return im.Rotate(turn); }, type);
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MeasureProcessCPUTime();
}

}  // namespace
}  // namespace vlx

int main(int argc, char** argv) {
    const char* picture = nullptr;
    int dpi = 300;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-picture=", 16) == 0)
            picture = argv[i] + 16;
        else if (std::strncmp(argv[i], "--dpi=", 6) == 0)
            dpi = std::atoi(argv[i] + 6);
        else
            rest.push_back(argv[i]);
    }
    if (picture) {
        if (dpi < 10 || dpi > 1200) {
            std::fprintf(stderr, "--dpi must lie within 10...1200\n");
            return 2;
        }
        if (!vlx::bench::WritePpm(vlx::bench::MakePhotoPage(dpi), picture)) {
            std::fprintf(stderr, "cannot write %s\n", picture);
            return 1;
        }
        return 0;
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    vlx::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
