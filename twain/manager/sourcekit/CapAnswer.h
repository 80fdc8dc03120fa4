#pragma once
#include <cstdint>
#include <vector>

#include "twain/TwainProtocol.h"

namespace vlx {

// How a source answers one capability, built from its current settings:
// what MSG_GET, MSG_GETCURRENT and MSG_GETDEFAULT report, and what MSG_SET
// checks a value against.
struct CapAnswer {
    enum class Kind { OneValue, Enumeration, Range } kind = Kind::OneValue;
    uint16_t itemType = tw::TWTY_UINT16;
    std::vector<uint32_t> items;     // enumeration items
    uint32_t currentIndex = 0, defaultIndex = 0;
    uint32_t minValue = 0, maxValue = 0, step = 0;  // range
    uint32_t current = 0, defaultValue = 0;
    bool readOnly = false;

    static CapAnswer One(uint16_t itemType, uint32_t current, uint32_t def, bool readOnly = false);
    // What to do with a current value the items do not hold.
    enum class Unlisted {
        Clamp,  // report the last item
        Keep,   // report it as it is, at the index past the last item
    };
    static CapAnswer Enumeration(std::vector<uint32_t> items, uint32_t current, uint32_t def,
                                 uint16_t itemType = tw::TWTY_UINT16, Unlisted unlisted = Unlisted::Clamp);
    static CapAnswer FixRange(double min, double max, double step, double current, double def);
    // Brightness and contrast: -1000 .. 1000 in steps of 1, default 0.
    static CapAnswer Exposure(double current);
};

// A fixed-point value as the bits a container item holds.
uint32_t FixBits(double value);

// The value an item of that type holds, widened with its sign; NaN for a
// type that holds no number.
double ItemValue(uint16_t itemType, uint32_t bits);

// Containers handed to the application, from the C allocator; null when it
// is out of memory.
TwHandle NewOneValue(uint16_t itemType, uint32_t item);
TwHandle NewRange(uint16_t itemType, uint32_t min, uint32_t max, uint32_t step, uint32_t def, uint32_t cur);
TwHandle NewEnumeration(uint16_t itemType, const std::vector<uint32_t>& items, uint32_t current, uint32_t def);

// The container answering a query: for MSG_GET the whole enumeration or
// range, otherwise one value (the default for MSG_GETDEFAULT), its items
// labelled `itemType`. Sets `conType` to its kind.
TwHandle NewCapReply(const CapAnswer& answer, uint16_t message, uint16_t itemType, uint16_t& conType);

// How many of the protocol's units make an inch.
double ProtocolUnitsPerInch(uint16_t units);

}  // namespace vlx
