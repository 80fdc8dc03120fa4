#pragma once
// One scan of an open SANE device: sane_start, sane_get_parameters and
// sane_read for every frame until the last, the data assembled into a packed
// bitmap. SaneScanJob runs it on a thread of its own so that the program's
// event loop keeps turning while the device works; sane_cancel may be called
// from the program's thread meanwhile, as SANE allows.
#include <sane/sane.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/MemoryBlock.h"

namespace vlx {

struct SaneScanResult {
    MemoryBlock dib;                          // the picture when status is GOOD
    SANE_Status status = SANE_STATUS_GOOD;    // the device's report
    bool badData = false;                     // the device's data made no picture
    bool outOfMemory = false;
    std::string error;                        // why, in words
};

// What one scan is asked for besides the device's own options.
struct SaneScanRequest {
    int pixelFlavor = 0;
    double xDpi = 75, yDpi = 75;
    size_t maxBytes = size_t{1} << 30;
};

// The scan cycle of one device, shared by the thread that scans and the
// program's thread that may cancel: sane_cancel is never called by both at
// once, and a cancellation that comes before sane_start stops the scan too.
class SaneCycle {
public:
    explicit SaneCycle(SANE_Handle handle) : handle_(handle) {}
    // The scanning thread: false when the scan was cancelled already.
    bool Begin();
    // The scanning thread ends the cycle (sane_cancel), as SANE asks after
    // the last frame and after a failure.
    void End();
    bool Cancelled();
    // The program's thread: cancels a cycle in progress, or the next one.
    void Cancel();

private:
    SANE_Handle handle_;
    std::mutex mutex_;
    bool active_ = false;
    bool cancelled_ = false;
};

// Scans on the calling thread; another thread may cancel through `cycle`.
SaneScanResult RunSaneScan(SANE_Handle handle, const SaneScanRequest& request, SaneCycle& cycle);

class SaneScanJob {
public:
    SaneScanJob(SANE_Handle handle, const SaneScanRequest& request);
    // Cancels a scan still running and waits for its thread.
    ~SaneScanJob();
    SaneScanJob(const SaneScanJob&) = delete;
    SaneScanJob& operator=(const SaneScanJob&) = delete;

    bool Done() const { return done_.load(std::memory_order_acquire); }
    void Cancel();
    // Waits for the scan and hands over what it gave.
    SaneScanResult Take();

private:
    SaneCycle cycle_;
    std::atomic<bool> done_{false};
    SaneScanResult result_;
    std::thread thread_;
};

}  // namespace vlx
