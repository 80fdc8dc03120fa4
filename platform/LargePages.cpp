#include "platform/LargePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vlx {

// Only the 2 MiB-aligned span inside the block is advised. A 5 MiB block at 1 MiB gives first 2
// MiB and last 6 MiB, so 4 MiB are advised; madvise's result is ignored.
void AdviseLargePages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    if (data == nullptr || bytes < 2 * kLarge) return;
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t last = (start + bytes) & ~(kLarge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace vlx
