// Times a native transfer of a full A4 page, 24-bit, at 300 and 600 dpi:
// once the flatbed's scan alone, once the whole way through the session,
// the manager (found beside this program) and the flatbed module. The
// "ns_per_byte" counter is the time per byte of bitmap delivered.
#include <benchmark/benchmark.h>

#include "platform/PackedBitmap.h"
#include "twain/TwainSession.h"
#include "twain/manager/flatbed/FlatbedScan.h"

namespace vlx {
namespace {

constexpr double kA4Width = 210.0 / 25.4, kA4Height = 297.0 / 25.4;

void SetPerByte(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["ns_per_byte"] = benchmark::Counter(
        static_cast<double>(bytes) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void FlatbedScan(benchmark::State& state) {
    FlatbedScanSettings s;
    s.xDpi = s.yDpi = static_cast<double>(state.range(0));
    s.right = kA4Width;
    s.bottom = kA4Height;
    size_t bytes = 0;
    for (auto _ : state) {
        MemoryBlock dib = ScanTestPage(s);
        bytes = dib.size();
        benchmark::DoNotOptimize(dib.data());
    }
    SetPerByte(state, bytes);
}
BENCHMARK(FlatbedScan)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

class KeepingSession : public TwainSession {
public:
    size_t bytes = 0;

protected:
    void OnImage(TransferredImage image) override {
        bytes = image.dib.size();
        DisableSource();
    }
};

void NativeTransfer(benchmark::State& state) {
    KeepingSession session;
    if (!session.OpenManager() || !session.OpenSource()) {
        state.SkipWithError("no manager or flatbed beside the program");
        return;
    }
    const double dpi = static_cast<double>(state.range(0));
    TwImageLayout layout{};
    layout.frame = {ToFix32(0), ToFix32(0), ToFix32(kA4Width), ToFix32(kA4Height)};
    if (!session.SetCapFix32(tw::ICAP_XRESOLUTION, dpi) || !session.SetCapFix32(tw::ICAP_YRESOLUTION, dpi) ||
        !session.SetPixelType(tw::TWPT_RGB) ||
        !session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout)) {
        state.SkipWithError("the flatbed refused the settings");
        return;
    }
    session.SetShowUI(false);
    for (auto _ : state) {
        session.bytes = 0;
        session.Acquire();
        if (session.bytes == 0) {
            state.SkipWithError("transfer failed");
            return;
        }
    }
    SetPerByte(state, session.bytes);
}
BENCHMARK(NativeTransfer)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vlx

BENCHMARK_MAIN();
