#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace vlx {

// Runs body(first, last) over the rows [0, rows) in contiguous bands, one
// band per core, when the whole job touches at least kMinParallelBytes;
// otherwise, or when a thread cannot be started, on the calling thread.
// Bands never overlap, so bodies that write only their own rows need no
// locking.
inline constexpr size_t kMinParallelBytes = size_t{1} << 18;

template <class Body>
void ParallelRows(int32_t rows, size_t bytesPerRow, Body&& body) {
    if (rows <= 0) return;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cores = std::min({cores, 8u, static_cast<unsigned>(rows)});
    if (cores < 2 || static_cast<size_t>(rows) * bytesPerRow < kMinParallelBytes) {
        body(int32_t{0}, rows);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(cores - 1);
    const int64_t total = rows;
    for (unsigned i = 1; i < cores; ++i) {
        const auto first = static_cast<int32_t>(total * i / cores);
        const auto last = static_cast<int32_t>(total * (i + 1) / cores);
        try {
            helpers.emplace_back([&body, first, last] { body(first, last); });
        } catch (const std::system_error&) {
            // No thread to be had: the calling thread does this band too.
            body(first, last);
        }
    }
    body(int32_t{0}, static_cast<int32_t>(total / cores));
    for (auto& t : helpers) t.join();
}

}  // namespace vlx
