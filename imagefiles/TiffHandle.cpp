/*
 * Builds the per-open libtiff options the reader and writer share: every message goes to a handler
 * that drops it, and any single allocation is capped at 512 MB.
 */
#include "imagefiles/TiffHandle.h"

#include <mutex>

namespace vlx::tiff {
namespace {

constexpr tmsize_t kMaxTiffAllocation = tmsize_t{512} * 1024 * 1024;

int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

OpenOptions::OpenOptions() : options_(TIFFOpenOptionsAlloc()) {
    static std::once_flag once;
    // The process-wide handlers are cleared once per process, on the first construction.
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    if (!options_) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options_, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, Silent, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options_, kMaxTiffAllocation);
}

OpenOptions::~OpenOptions() {
    if (options_) TIFFOpenOptionsFree(options_);
}

}  // namespace vlx::tiff
