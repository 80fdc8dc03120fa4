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
#include <string>
#include <vector>

#include "image/CImage.h"
#include "image/Filters.h"

namespace vlx {
namespace {

// A4 in pixels at `dpi`.
int32_t A4Width(int dpi) { return static_cast<int32_t>(8.2677 * dpi + 0.5); }
int32_t A4Height(int dpi) { return static_cast<int32_t>(11.6929 * dpi + 0.5); }

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_ >> 16);
    }
    double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }

private:
    uint64_t state_;
};

// A smooth random field: a coarse grid of random values, interpolated.
class Clouds {
public:
    Clouds(int cells, Random& random) : cells_(cells), grid_((cells + 2) * (cells + 2)) {
        for (double& v : grid_) v = random.Unit();
    }
    double At(double u, double v) const {  // u, v in 0...1
        const double x = u * cells_, y = v * cells_;
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        double fx = x - ix, fy = y - iy;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto g = [&](int a, int b) { return grid_[b * (cells_ + 2) + a]; };
        const double top = g(ix, iy) + (g(ix + 1, iy) - g(ix, iy)) * fx;
        const double bottom = g(ix, iy + 1) + (g(ix + 1, iy + 1) - g(ix, iy + 1)) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int cells_;
    std::vector<double> grid_;
};

// A page that looks like a photograph to the operations: smooth colour
// washes, textured areas (grain, fine stripes) and sharp-edged objects.
CImage MakePage(int dpi) {
    const int32_t width = A4Width(dpi), height = A4Height(dpi);
    const int32_t ppm = DpiToPelsPerMeter(dpi);
    CImage page;
    page.AttachDib(CreateDib(width, height, 24, 0, ppm, ppm), Colour24);
    Random random(20240501);
    const Clouds red(6, random), green(5, random), blue(7, random), texture(9, random);
    struct Box { double x0, y0, x1, y1; uint8_t r, g, b; };
    std::vector<Box> boxes;
    for (int i = 0; i < 14; ++i) {
        const double x = random.Unit() * 0.8, y = random.Unit() * 0.8;
        boxes.push_back({x, y, x + 0.05 + random.Unit() * 0.15, y + 0.05 + random.Unit() * 0.15,
                         static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()),
                         static_cast<uint8_t>(random.Next())});
    }
    uint8_t* bits = page.GetBits();
    const size_t stride = page.GetLayout()->stride;
    std::vector<double> stripes(width);
    for (int32_t x = 0; x < width; ++x) stripes[x] = std::sin(x * 0.9) * 10;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = bits + stride * static_cast<size_t>(height - 1 - y);
        const double v = double(y) / height;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const double u = double(x) / width;
            double r = 30 + 200 * red.At(u, v), g = 30 + 200 * green.At(u, v), b = 30 + 200 * blue.At(u, v);
            const double grain = texture.At(u, v);
            if (grain > 0.55) {  // textured: grain and fine stripes
                const double n = int(random.Next() % 41) - 20 + stripes[x] * (grain - 0.55) * 4;
                r += n;
                g += n * 0.8;
                b += n * 1.1;
            } else {
                const double n = int(random.Next() % 5) - 2;
                r += n;
                g += n;
                b += n;
            }
            for (const Box& box : boxes)
                if (u >= box.x0 && u < box.x1 && v >= box.y0 && v < box.y1) {
                    r = (r + box.r * 3) / 4;
                    g = (g + box.g * 3) / 4;
                    b = (b + box.b * 3) / 4;
                }
            auto clamp = [](double c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
            p[0] = clamp(b);
            p[1] = clamp(g);
            p[2] = clamp(r);
        }
    }
    return page;
}

const CImage& Page(int dpi) {
    static std::map<int, std::unique_ptr<CImage>> pages;
    auto& page = pages[dpi];
    if (!page) page = std::make_unique<CImage>(MakePage(dpi));
    return *page;
}

bool WritePpm(const CImage& image, const char* path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wb"), std::fclose);
    if (!file) return false;
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    std::fprintf(file.get(), "P6\n%d %d\n255\n", width, height);
    std::vector<uint8_t> line(3 * static_cast<size_t>(width));
    const size_t stride = image.GetLayout()->stride;
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* p = image.GetBits() + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < width; ++x) {
            line[3 * x] = p[3 * x + 2];
            line[3 * x + 1] = p[3 * x + 1];
            line[3 * x + 2] = p[3 * x];
        }
        if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size()) return false;
    }
    return std::fflush(file.get()) == 0;
}

using Operation = std::function<bool(CImage&)>;

void RunOperation(benchmark::State& state, int dpi, const Operation& operation) {
    const CImage& page = Page(dpi);
    for (auto _ : state) {
        state.PauseTiming();
        CImage work(page);
        state.ResumeTiming();
        if (!operation(work)) state.SkipWithError("operation failed");
        benchmark::DoNotOptimize(work.GetDib());
    }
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
        if (!vlx::WritePpm(vlx::MakePage(dpi), picture)) {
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
