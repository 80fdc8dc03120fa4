/*
 * Reads single items out of capability replies without relying on the lengths or types the reply
 * claims.
 */
#include "twain/CapabilityContainer.h"

#include <cstring>

#include "twain/TwainProtocol.h"

namespace vlx {

bool ItemTypeFits(uint16_t asked, uint16_t replied) {
    if (asked == replied) return true;
    // The same type always fits. Otherwise both must be integer types of the same size, so the
    // bytes copied always have the width that was asked for.
    return tw::IsIntegerItem(asked) && tw::IsIntegerItem(replied) &&
           tw::ItemSize(asked) == tw::ItemSize(replied);
}

bool ReadOneValueItem(const uint8_t* block, size_t size, uint16_t itemType, void* out) {
    const size_t itemSize = tw::ItemSize(itemType);
    // The block must hold the whole TwOneValue and also the two-byte type field plus the item.
    if (itemSize == 0 || size < sizeof(TwOneValue) || size < 2 + itemSize) return false;
    uint16_t replied;
    std::memcpy(&replied, block, 2);
    if (!ItemTypeFits(itemType, replied)) return false;
    std::memcpy(out, block + 2, itemSize);
    return true;
}

bool ReadEnumerationItem(const uint8_t* block, size_t size, uint16_t itemType, uint32_t index,
                         bool current, void* out) {
    if (size < sizeof(TwEnumerationHeader)) return false;
    TwEnumerationHeader header;
    std::memcpy(&header, block, sizeof header);
    if (current) index = header.currentIndex;
    if (index >= header.numItems || !ItemTypeFits(itemType, header.itemType)) return false;
    // Items are laid out with the size of the type the source sent.
    const uint64_t itemSize = tw::ItemSize(header.itemType);
    // Computed in 64 bits so that a large index cannot wrap. For example, index 2 with 4-byte
    // items ends at the header size plus 12, and the item starts 4 bytes before that end.
    const uint64_t end = sizeof header + (static_cast<uint64_t>(index) + 1) * itemSize;
    if (itemSize == 0 || end > size) return false;
    // Copies the asked type's size, which ItemTypeFits has already made equal to the reply's item
    // size.
    std::memcpy(out, block + (end - itemSize), tw::ItemSize(itemType));
    return true;
}

}  // namespace vlx
