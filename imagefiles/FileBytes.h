#pragma once
#include <string>

#include "platform/MemoryBlock.h"

namespace vlx {

// The whole content of a regular file in one block: what the readers work
// on. Empty for an empty, unreadable or oversized file, or a short read.
MemoryBlock ReadWholeFile(const std::string& path);

}  // namespace vlx
