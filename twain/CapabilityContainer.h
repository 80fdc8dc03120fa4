#pragma once
#include <cstddef>
#include <cstdint>

namespace vlx {

// Reads one item out of a capability container a source sent: a one-value
// container's item, or an enumeration's item `index` (its current item when
// `current` is set). The reply's item type must be `itemType`, or an integer
// type of the same size; `out` receives ItemSize(itemType) bytes. Every read
// stays within the `size` bytes of the block, whatever the block claims.
bool ReadOneValueItem(const uint8_t* block, size_t size, uint16_t itemType, void* out);
bool ReadEnumerationItem(const uint8_t* block, size_t size, uint16_t itemType, uint32_t index,
                         bool current, void* out);

// Whether a reply of item type `replied` answers a request for `asked`.
bool ItemTypeFits(uint16_t asked, uint16_t replied);

}  // namespace vlx
