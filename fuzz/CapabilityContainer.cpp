// A source's capability reply: the first 8 bytes choose the item type asked,
// the index and whether the current item is read; the rest is the container,
// in a block of exactly its size as a source would allocate it.
#include <cstdlib>
#include <cstring>

#include "twain/CapabilityContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint16_t itemType;
    uint32_t index;
    std::memcpy(&itemType, data, 2);
    std::memcpy(&index, data + 2, 4);
    const bool current = data[6] & 1;
    const size_t blockSize = size - 8;
    auto* block = static_cast<uint8_t*>(std::malloc(blockSize ? blockSize : 1));
    std::memcpy(block, data + 8, blockSize);
    uint8_t out[256];
    vlx::ReadOneValueItem(block, blockSize, itemType % 16, out);
    vlx::ReadEnumerationItem(block, blockSize, itemType % 16, index, current, out);
    std::free(block);
    return 0;
}
