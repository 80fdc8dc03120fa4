/*
 * Builds CapAnswer values that describe one capability and turns them into containers allocated
 * with the C allocator for the application. Enumeration locates the current and default values
 * among the items. FixRange stores every value as fixed-point bits, and ItemValue widens raw item
 * bits back into numbers when a value is set. NewCapReply picks the container kind from the
 * message: a whole enumeration or range for MSG_GET, one value otherwise.
 */
#include "twain/manager/sourcekit/CapAnswer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vlx {

CapAnswer CapAnswer::One(uint16_t itemType, uint32_t current, uint32_t def, bool readOnly) {
    CapAnswer a;
    a.kind = Kind::OneValue;
    a.itemType = itemType;
    a.current = current;
    a.defaultValue = def;
    a.readOnly = readOnly;
    return a;
}

CapAnswer CapAnswer::Enumeration(std::vector<uint32_t> items, uint32_t current, uint32_t def,
                                 uint16_t itemType, Unlisted unlisted) {
    CapAnswer a;
    a.kind = Kind::Enumeration;
    a.itemType = itemType;
    a.items = std::move(items);
    // An empty list gives last index 0 and values of 0.
    const auto last = a.items.empty() ? 0u : static_cast<uint32_t>(a.items.size() - 1);
    // For a value not in the list, `at` returns the item count. For example, items {0,1,2} with
    // default 5 give 3, which min clamps to index 2 and value 2.
    const auto at = [&](uint32_t v) {
        return static_cast<uint32_t>(std::find(a.items.begin(), a.items.end(), v) - a.items.begin());
    };
    a.defaultIndex = std::min(at(def), last);
    a.defaultValue = a.items.empty() ? 0 : a.items[a.defaultIndex];
    if (unlisted == Unlisted::Keep) {
        // With Keep, items {0,2} and current 7 give index 2 and current 7. With Clamp, the same
        // input gives index 1 and current 2.
        a.currentIndex = at(current);
        a.current = current;
    } else {
        a.currentIndex = std::min(at(current), last);
        a.current = a.items.empty() ? 0 : a.items[a.currentIndex];
    }
    return a;
}

CapAnswer CapAnswer::FixRange(double min, double max, double step, double current, double def) {
    CapAnswer a;
    a.kind = Kind::Range;
    // All five range values are fixed-point bits, so the items are always labelled TWTY_FIX32.
    a.itemType = tw::TWTY_FIX32;
    a.minValue = FixBits(min);
    a.maxValue = FixBits(max);
    a.step = FixBits(step);
    a.current = FixBits(current);
    a.defaultValue = FixBits(def);
    return a;
}

CapAnswer CapAnswer::Exposure(double current) { return FixRange(-1000, 1000, 1, current, 0); }

uint32_t FixBits(double value) { return Fix32Bits(ToFix32(value)); }

double ItemValue(uint16_t itemType, uint32_t bits) {
    switch (itemType) {
        // Signed types are sign-extended from their low bits: for example, bits 0xFF read as INT8
        // give -1, and as UINT8 give 255.
        case tw::TWTY_INT8: return static_cast<int8_t>(bits & 0xFF);
        case tw::TWTY_INT16: return static_cast<int16_t>(bits & 0xFFFF);
        case tw::TWTY_INT32: return static_cast<int32_t>(bits);
        case tw::TWTY_UINT8: return bits & 0xFF;
        case tw::TWTY_UINT16:
        // A BOOL is read from 16 bits, so any non-zero low half counts as its number.
        case tw::TWTY_BOOL: return bits & 0xFFFF;
        case tw::TWTY_UINT32: return bits;
        case tw::TWTY_FIX32: return FromFix32(Fix32FromBits(bits));
        default: return NAN;
    }
}

TwHandle NewOneValue(uint16_t itemType, uint32_t item) {
    // The C allocator is used so the application can free the block with free. A failed allocation
    // returns null.
    auto* block = static_cast<TwOneValue*>(std::malloc(sizeof(TwOneValue)));
    if (block) *block = TwOneValue{itemType, item};
    return block;
}

TwHandle NewRange(uint16_t itemType, uint32_t min, uint32_t max, uint32_t step, uint32_t def, uint32_t cur) {
    auto* block = static_cast<TwRange*>(std::malloc(sizeof(TwRange)));
    if (block) *block = TwRange{itemType, min, max, step, def, cur};
    return block;
}

TwHandle NewEnumeration(uint16_t itemType, const std::vector<uint32_t>& items, uint32_t current, uint32_t def) {
    const size_t itemSize = tw::ItemSize(itemType);
    // calloc zeroes the block. The first itemSize bytes of each 32-bit item are copied, at most 4,
    // so any wider item keeps zeroed bytes beyond them.
    auto* block = static_cast<uint8_t*>(std::calloc(1, sizeof(TwEnumerationHeader) + items.size() * itemSize));
    if (!block) return nullptr;
    // Here current and def are indexes into the items, not values.
    const TwEnumerationHeader header{itemType, static_cast<uint32_t>(items.size()), current, def};
    std::memcpy(block, &header, sizeof header);
    for (size_t i = 0; i < items.size(); ++i)
        std::memcpy(block + sizeof header + i * itemSize, &items[i], std::min<size_t>(itemSize, 4));
    return block;
}

TwHandle NewCapReply(const CapAnswer& a, uint16_t message, uint16_t itemType, uint16_t& conType) {
    using K = CapAnswer::Kind;
    // MSG_GET of an enumeration gives the whole list with its current and default indexes, and
    // MSG_GET of a range gives the whole range. Every other case gives one value: the default for
    // MSG_GETDEFAULT, otherwise the current value.
    if (message == tw::MSG_GET && a.kind == K::Enumeration) {
        conType = tw::TWON_ENUMERATION;
        return NewEnumeration(itemType, a.items, a.currentIndex, a.defaultIndex);
    }
    if (message == tw::MSG_GET && a.kind == K::Range) {
        conType = tw::TWON_RANGE;
        return NewRange(itemType, a.minValue, a.maxValue, a.step, a.defaultValue, a.current);
    }
    conType = tw::TWON_ONEVALUE;
    return NewOneValue(itemType, message == tw::MSG_GETDEFAULT ? a.defaultValue : a.current);
}

double ProtocolUnitsPerInch(uint16_t units) {
    switch (units) {
        // The factor multiplies inches: for example, 8.5 in becomes 21.59 in centimetres. An
        // unlisted unit gives 1, which is inches.
        case tw::TWUN_CENTIMETERS: return 2.54;
        case tw::TWUN_PICAS: return 6;
        case tw::TWUN_POINTS: return 72;
        case tw::TWUN_TWIPS: return 1440;
        default: return 1;
    }
}

}  // namespace vlx
