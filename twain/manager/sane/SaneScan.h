#pragma once
// One scan of an open SANE device: sane_start, sane_get_parameters and
// sane_read for every frame until the last, the data assembled into a packed
// bitmap, and sane_cancel to end the cycle. SaneScanJob runs it on a thread
// of its own so that the program's event loop keeps turning while the device
// works. Every call for the device is made by that thread while it runs:
// backends differ in how well they take a sane_cancel from another thread
// (the test backend can leave its reader thread running), so a cancellation
// is a flag the scanning thread answers after its current read.
#include <sane/sane.h>

#include <atomic>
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

// Scans on the calling thread. `cancelled` is looked at before the scan
// starts and between reads; the scan then ends as cancelled.
SaneScanResult RunSaneScan(SANE_Handle handle, const SaneScanRequest& request,
                           const std::atomic<bool>& cancelled);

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
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
    SaneScanResult result_;
    std::thread thread_;
};

}  // namespace vlx
