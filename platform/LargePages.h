#pragma once
#include <cstddef>

#include "platform/MemoryBlock.h"

namespace vlx {

// Asks the system for large pages under a big block not yet touched. A page
// fault for every 4 KiB costs a sizeable share of a fast operation that fills
// a whole picture; 2 MiB pages cut the faults 512-fold. Only a hint: blocks
// under 4 MiB are left alone, and a refusal changes nothing.
void AdviseLargePages(void* data, size_t bytes);
inline void AdviseLargePages(MemoryBlock& block) { AdviseLargePages(block.data(), block.size()); }

}  // namespace vlx
