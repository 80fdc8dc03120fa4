/*
 * Loads a whole regular file into one block: fstat gives the size, a buffer of exactly that size
 * is allocated, and a single fread fills it.
 */
#include "imagefiles/FileBytes.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "imagefiles/PictureAccess.h"
#include "platform/LargePages.h"

namespace vlx {

MemoryBlock ReadWholeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    MemoryBlock block;
    struct stat st {};
    // Non-regular files, zero sizes and sizes over kMaxSize leave the block empty, and the file is
    // still closed below.
    if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<uint64_t>(st.st_size) <= MemoryBlock::kMaxSize) {
        const auto size = static_cast<size_t>(st.st_size);
        // Not zero-filled: the read overwrites it all, or it is dropped.
        block = MemoryBlock::Adopt(std::malloc(size), size);
        AdviseLargePages(block);
        // A short read drops the block, so a caller never gets a partly filled one.
        if (block && std::fread(block.data(), 1, size, file) != size) block.Reset();
    }
    std::fclose(file);
    return block;
}

}  // namespace vlx
