// Capability negotiation: one-value sets and the reading of the containers a
// source answers with. Reply containers come from the source's allocator (the
// C allocator) and are freed here whatever they hold; every read is bounded
// by the size actually allocated, so a source that announces more items than
// it sent cannot make us read past its block.
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "twain/CapabilityContainer.h"
#include "twain/TwainSession.h"

namespace vlx {

namespace {

// Frees the reply container on every path.
struct ContainerGuard {
    // Holds the source's reply block or our own one-value block. std::free on a null handle does
    // nothing, so the guard may wrap a container the source never filled.
    TwHandle handle;
    ~ContainerGuard() { std::free(handle); }
};

// Gives the usable bytes of the block as the C allocator reports them, which can exceed the size
// requested. A null block gives 0, so it reads as empty.
size_t AllocatedSize(const void* block) { return block ? ::malloc_usable_size(const_cast<void*>(block)) : 0; }

}  // namespace

bool TwainSession::SetCapOneValue(uint16_t capability, uint16_t itemType, uint32_t value) {
    // Setting needs the source open but not yet enabled, which is exactly state 4; any other state
    // reports OnError(3).
    if (state_ != kStateSourceOpen) {
        OnError(3);
        return false;
    }
    void* block = nullptr;
    // Each failed allocation asks RetryAllocation. The base version answers false, so there a
    // single failure ends the set.
    while (!(block = std::malloc(sizeof(TwOneValue)))) {
        if (!RetryAllocation()) return false;
    }
    // The container is ours, so the guard frees it after MSG_SET whatever the source answered.
    ContainerGuard guard{block};
    const TwOneValue one{itemType, value};
    // The bytes are copied in because the packed TwOneValue is 6 bytes long and its item sits at
    // offset 2.
    std::memcpy(block, &one, sizeof one);
    TwCapability cap{capability, tw::TWON_ONEVALUE, block};
    return Call(tw::DG_CONTROL, tw::DAT_CAPABILITY, tw::MSG_SET, &cap);
}

bool TwainSession::SetPixelType(uint16_t pixelType) {
    return SetCapOneValue(tw::ICAP_PIXELTYPE, tw::TWTY_UINT16, pixelType);
}

bool TwainSession::SetCapFix32(uint16_t capability, double value) {
    // 1.5 becomes whole 1 and frac 32768, and those four bytes travel in the one-value's item.
    return SetCapOneValue(capability, tw::TWTY_FIX32, Fix32Bits(ToFix32(value)));
}

bool TwainSession::GetCapCurrent(uint16_t capability, uint16_t itemType, void* out) {
    // Reading is allowed from state 4 upwards, while setting needs exactly state 4.
    if (state_ < kStateSourceOpen) {
        OnError(3);
        return false;
    }
    // An unknown item type has size 0 and is refused before anything is sent.
    if (!out || tw::ItemSize(itemType) == 0) return false;
    TwCapability cap{capability, tw::TWON_DONTCARE16, nullptr};
    const bool ok = Call(tw::DG_CONTROL, tw::DAT_CAPABILITY, tw::MSG_GETCURRENT, &cap);
    // The guard is built right after the call, so the source's block is freed on every return
    // below, including a failed call and a refused container type.
    ContainerGuard guard{cap.container};
    if (!ok || !cap.container) return false;
    const auto* block = static_cast<const uint8_t*>(cap.container);
    const size_t size = AllocatedSize(block);
    switch (cap.conType) {
        case tw::TWON_ENUMERATION: return ReadEnumerationItem(block, size, itemType, 0, true, out);
        case tw::TWON_ONEVALUE: return ReadOneValueItem(block, size, itemType, out);
        default: return false;
    }
}

bool TwainSession::GetCapFix32(uint16_t capability, double& out) {
    // out is 0 whenever false is returned.
    out = 0;
    uint32_t bits = 0;
    if (!GetCapCurrent(capability, tw::TWTY_FIX32, &bits)) return false;
    out = FromFix32(Fix32FromBits(bits));
    return true;
}

bool TwainSession::GetCap(uint16_t capability, uint16_t itemType, void* out,
                          uint16_t containerType, uint16_t message, uint32_t index) {
    if (state_ < kStateSourceOpen) {
        OnError(3);
        return false;
    }
    if (!out) return false;
    TwCapability cap{capability, tw::TWON_DONTCARE16, nullptr};
    const bool ok = Call(tw::DG_CONTROL, tw::DAT_CAPABILITY, message, &cap);
    ContainerGuard guard{cap.container};
    // Any container type other than the one asked for is refused, even one that could be read.
    if (!ok || !cap.container || cap.conType != containerType) return false;
    const auto* block = static_cast<const uint8_t*>(cap.container);
    const size_t size = AllocatedSize(block);
    switch (containerType) {
        case tw::TWON_ONEVALUE:
            return tw::ItemSize(itemType) != 0 && ReadOneValueItem(block, size, itemType, out);
        case tw::TWON_RANGE:
            // A range is copied whole, 22 bytes, only when the block holds at least that many; its
            // item type is not checked.
            if (size < sizeof(TwRange)) return false;
            std::memcpy(out, block, sizeof(TwRange));
            return true;
        case tw::TWON_ENUMERATION:
            return tw::ItemSize(itemType) != 0 &&
                   ReadEnumerationItem(block, size, itemType, index, false, out);
        default:
            return false;
    }
}

}  // namespace vlx
