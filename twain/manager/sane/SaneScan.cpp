#include "twain/manager/sane/SaneScan.h"

#include <memory>
#include <vector>

#include "twain/manager/sane/SaneImageBuilder.h"

namespace vlx {

namespace {

constexpr SANE_Int kReadBytes = 1 << 18;

SaneScanResult Failed(SaneCycle& cycle, SANE_Status status, const std::string& error) {
    cycle.End();
    SaneScanResult r;
    r.status = status;
    r.error = error;
    return r;
}

SaneScanResult BadData(SaneCycle& cycle, const SaneImageBuilder& builder) {
    SaneScanResult r = Failed(cycle, SANE_STATUS_IO_ERROR, builder.Error());
    r.badData = !builder.OutOfMemory();
    r.outOfMemory = builder.OutOfMemory();
    if (r.outOfMemory) r.status = SANE_STATUS_NO_MEM;
    return r;
}

}  // namespace

bool SaneCycle::Begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = !cancelled_;
    return active_;
}

void SaneCycle::End() {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = false;
    sane_cancel(handle_);
}

bool SaneCycle::Cancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

void SaneCycle::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (active_) sane_cancel(handle_);
}

SaneScanResult RunSaneScan(SANE_Handle handle, const SaneScanRequest& request, SaneCycle& cycle) {
    SaneImageBuilder builder(request.pixelFlavor, request.xDpi, request.yDpi, request.maxBytes);
    std::vector<uint8_t> buffer(kReadBytes);
    if (!cycle.Begin()) {
        SaneScanResult r;
        r.status = SANE_STATUS_CANCELLED;
        r.error = sane_strstatus(SANE_STATUS_CANCELLED);
        return r;
    }
    for (;;) {
        SANE_Status status = sane_start(handle);
        if (status != SANE_STATUS_GOOD) return Failed(cycle, status, sane_strstatus(status));
        SANE_Parameters p{};
        status = sane_get_parameters(handle, &p);
        if (status != SANE_STATUS_GOOD) return Failed(cycle, status, sane_strstatus(status));
        if (!builder.BeginFrame(p)) return BadData(cycle, builder);
        for (;;) {
            if (cycle.Cancelled()) return Failed(cycle, SANE_STATUS_CANCELLED, sane_strstatus(SANE_STATUS_CANCELLED));
            SANE_Int length = 0;
            status = sane_read(handle, buffer.data(), kReadBytes, &length);
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) return Failed(cycle, status, sane_strstatus(status));
            if (length < 0 || length > kReadBytes)
                return Failed(cycle, SANE_STATUS_IO_ERROR, "the device claims to have read more than it was given");
            if (!builder.Add(buffer.data(), static_cast<size_t>(length))) return BadData(cycle, builder);
        }
        if (!builder.EndFrame()) return BadData(cycle, builder);
        if (p.last_frame || builder.Complete()) break;
    }
    // Ends the scan cycle, as SANE asks after the last frame.
    cycle.End();
    SaneScanResult r;
    r.dib = builder.Finish();
    if (!r.dib) {
        r.status = SANE_STATUS_IO_ERROR;
        r.badData = true;
        r.error = builder.Error();
    }
    return r;
}

SaneScanJob::SaneScanJob(SANE_Handle handle, const SaneScanRequest& request) : cycle_(handle) {
    thread_ = std::thread([this, handle, request] {
        result_ = RunSaneScan(handle, request, cycle_);
        done_.store(true, std::memory_order_release);
    });
}

SaneScanJob::~SaneScanJob() {
    if (thread_.joinable()) {
        if (!Done()) Cancel();
        thread_.join();
    }
}

void SaneScanJob::Cancel() { cycle_.Cancel(); }

SaneScanResult SaneScanJob::Take() {
    if (thread_.joinable()) thread_.join();
    return std::move(result_);
}

}  // namespace vlx
