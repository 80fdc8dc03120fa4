#include "twain/manager/sane/SaneScan.h"

#include <csignal>
#include <memory>
#include <pthread.h>
#include <vector>

#include "twain/manager/sane/SaneImageBuilder.h"

namespace vlx {

namespace {

constexpr SANE_Int kReadBytes = 1 << 18;

SaneScanResult Failed(SANE_Handle handle, SANE_Status status, const std::string& error) {
    sane_cancel(handle);
    SaneScanResult r;
    r.status = status;
    r.error = error;
    return r;
}

SaneScanResult BadData(SANE_Handle handle, const SaneImageBuilder& builder) {
    SaneScanResult r = Failed(handle, SANE_STATUS_IO_ERROR, builder.Error());
    r.badData = !builder.OutOfMemory();
    r.outOfMemory = builder.OutOfMemory();
    if (r.outOfMemory) r.status = SANE_STATUS_NO_MEM;
    return r;
}

}  // namespace

SaneScanResult RunSaneScan(SANE_Handle handle, const SaneScanRequest& request,
                           const std::atomic<bool>& cancelled) {
    SaneImageBuilder builder(request.pixelFlavor, request.xDpi, request.yDpi, request.maxBytes);
    std::vector<uint8_t> buffer(kReadBytes);
    if (cancelled.load()) {
        SaneScanResult r;
        r.status = SANE_STATUS_CANCELLED;
        r.error = sane_strstatus(SANE_STATUS_CANCELLED);
        return r;
    }
    for (;;) {
        SANE_Status status = sane_start(handle);
        if (status != SANE_STATUS_GOOD) return Failed(handle, status, sane_strstatus(status));
        SANE_Parameters p{};
        status = sane_get_parameters(handle, &p);
        if (status != SANE_STATUS_GOOD) return Failed(handle, status, sane_strstatus(status));
        if (!builder.BeginFrame(p)) return BadData(handle, builder);
        for (;;) {
            if (cancelled.load()) return Failed(handle, SANE_STATUS_CANCELLED, sane_strstatus(SANE_STATUS_CANCELLED));
            SANE_Int length = 0;
            status = sane_read(handle, buffer.data(), kReadBytes, &length);
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) return Failed(handle, status, sane_strstatus(status));
            if (length < 0 || length > kReadBytes)
                return Failed(handle, SANE_STATUS_IO_ERROR, "the device claims to have read more than it was given");
            if (!builder.Add(buffer.data(), static_cast<size_t>(length))) return BadData(handle, builder);
        }
        if (!builder.EndFrame()) return BadData(handle, builder);
        if (p.last_frame || builder.Complete()) break;
    }
    // Ends the scan cycle, as SANE asks after the last frame.
    sane_cancel(handle);
    SaneScanResult r;
    r.dib = builder.Finish();
    if (!r.dib) {
        r.status = SANE_STATUS_IO_ERROR;
        r.badData = true;
        r.error = builder.Error();
    }
    return r;
}

SaneScanJob::SaneScanJob(SANE_Handle handle, const SaneScanRequest& request) {
    thread_ = std::thread([this, handle, request] {
        // Backends feed their data through pipes from reader threads started
        // by sane_start, which inherit this thread's signal mask: a
        // cancellation that closes the pipe under a writer must give that
        // writer an error, not end the program with SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        result_ = RunSaneScan(handle, request, cancelled_);
        done_.store(true, std::memory_order_release);
    });
}

SaneScanJob::~SaneScanJob() {
    if (thread_.joinable()) {
        if (!Done()) Cancel();
        thread_.join();
    }
}

void SaneScanJob::Cancel() { cancelled_.store(true); }

SaneScanResult SaneScanJob::Take() {
    if (thread_.joinable()) thread_.join();
    return std::move(result_);
}

}  // namespace vlx
