#include "twain/manager/sane/SaneScan.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <vector>

#include "twain/manager/sane/SaneImageBuilder.h"

namespace vlx {

namespace {

constexpr SANE_Int kReadBytes = 1 << 18;

// Threads of this process, -1 when the system does not say.
int ProcessThreads() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    int threads = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
    std::fclose(status);
    return threads;
}

// Many backends read the device in a thread of their own (SANE's common
// thread helper) which they stop with an asynchronous pthread_cancel in
// sane_cancel or the next sane_start. Caught while it frees its memory on
// the way out, such a thread leaves the allocator locked and a later scan
// hangs. So before either call the reader threads that sane_start began are
// given a moment to end by themselves: at the end of a frame they have
// nothing left to do.
class ReaderThreads {
public:
    void BeforeStart() { before_ = ProcessThreads(); }
    void LetFinish(std::chrono::milliseconds bound) const {
        if (before_ < 0) return;
        const auto until = std::chrono::steady_clock::now() + bound;
        while (ProcessThreads() > before_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

private:
    int before_ = -1;
};

constexpr std::chrono::milliseconds kAfterFrame{250};
constexpr std::chrono::milliseconds kAfterFailure{50};

SaneScanResult Failed(SANE_Handle handle, const ReaderThreads& readers, SANE_Status status,
                      const std::string& error) {
    readers.LetFinish(kAfterFailure);
    sane_cancel(handle);
    SaneScanResult r;
    r.status = status;
    r.error = error;
    return r;
}

SaneScanResult BadData(SANE_Handle handle, const ReaderThreads& readers, const SaneImageBuilder& builder) {
    SaneScanResult r = Failed(handle, readers, SANE_STATUS_IO_ERROR, builder.Error());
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
    ReaderThreads readers;
    for (;;) {
        readers.BeforeStart();
        SANE_Status status = sane_start(handle);
        if (status != SANE_STATUS_GOOD) return Failed(handle, readers, status, sane_strstatus(status));
        SANE_Parameters p{};
        status = sane_get_parameters(handle, &p);
        if (status != SANE_STATUS_GOOD) return Failed(handle, readers, status, sane_strstatus(status));
        if (!builder.BeginFrame(p)) return BadData(handle, readers, builder);
        for (;;) {
            if (cancelled.load()) return Failed(handle, readers, SANE_STATUS_CANCELLED, sane_strstatus(SANE_STATUS_CANCELLED));
            SANE_Int length = 0;
            status = sane_read(handle, buffer.data(), kReadBytes, &length);
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) return Failed(handle, readers, status, sane_strstatus(status));
            if (length < 0 || length > kReadBytes)
                return Failed(handle, readers, SANE_STATUS_IO_ERROR, "the device claims to have read more than it was given");
            if (!builder.Add(buffer.data(), static_cast<size_t>(length))) return BadData(handle, readers, builder);
        }
        readers.LetFinish(kAfterFrame);
        if (!builder.EndFrame()) return BadData(handle, readers, builder);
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
