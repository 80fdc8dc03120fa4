// The flatbed's capabilities: each one described from the current settings
// (what MSG_GET, MSG_GETCURRENT and MSG_GETDEFAULT answer), and set after
// checking the value against that description.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "twain/manager/flatbed/FlatbedSource.h"

namespace vlx {

namespace {

constexpr uint16_t kSupportedCaps[] = {
    tw::CAP_XFERCOUNT,      tw::ICAP_PIXELTYPE,   tw::ICAP_UNITS,          tw::ICAP_XFERMECH,
    tw::CAP_SUPPORTEDCAPS,  tw::CAP_INDICATORS,   tw::CAP_UICONTROLLABLE,  tw::CAP_DEVICEONLINE,
    tw::ICAP_AUTOBRIGHT,    tw::ICAP_BRIGHTNESS,  tw::ICAP_CONTRAST,       tw::ICAP_GAMMA,
    tw::ICAP_IMAGEFILEFORMAT, tw::ICAP_PHYSICALWIDTH, tw::ICAP_PHYSICALHEIGHT,
    tw::ICAP_XRESOLUTION,   tw::ICAP_YRESOLUTION, tw::ICAP_PIXELFLAVOR,
};

uint32_t Fix(double value) { return Fix32Bits(ToFix32(value)); }

// Containers handed to the application, from the C allocator.
TwHandle NewOneValue(uint16_t itemType, uint32_t item) {
    auto* block = static_cast<TwOneValue*>(std::malloc(sizeof(TwOneValue)));
    if (block) *block = TwOneValue{itemType, item};
    return block;
}

TwHandle NewRange(uint16_t itemType, uint32_t min, uint32_t max, uint32_t step, uint32_t def,
                  uint32_t cur) {
    auto* block = static_cast<TwRange*>(std::malloc(sizeof(TwRange)));
    if (block) *block = TwRange{itemType, min, max, step, def, cur};
    return block;
}

TwHandle NewEnumeration(uint16_t itemType, const std::vector<uint32_t>& items, uint32_t current,
                        uint32_t def) {
    const size_t itemSize = tw::ItemSize(itemType);
    auto* block = static_cast<uint8_t*>(std::calloc(1, sizeof(TwEnumerationHeader) + items.size() * itemSize));
    if (!block) return nullptr;
    const TwEnumerationHeader header{itemType, static_cast<uint32_t>(items.size()), current, def};
    std::memcpy(block, &header, sizeof header);
    for (size_t i = 0; i < items.size(); ++i)
        std::memcpy(block + sizeof header + i * itemSize, &items[i], std::min<size_t>(itemSize, 4));
    return block;
}

// The value a one-value item holds, widened to 32 bits with its sign.
double ItemValue(uint16_t itemType, uint32_t bits) {
    switch (itemType) {
        case tw::TWTY_INT8: return static_cast<int8_t>(bits & 0xFF);
        case tw::TWTY_INT16: return static_cast<int16_t>(bits & 0xFFFF);
        case tw::TWTY_INT32: return static_cast<int32_t>(bits);
        case tw::TWTY_UINT8: return bits & 0xFF;
        case tw::TWTY_UINT16:
        case tw::TWTY_BOOL: return bits & 0xFFFF;
        case tw::TWTY_UINT32: return bits;
        case tw::TWTY_FIX32: return FromFix32(Fix32FromBits(bits));
        default: return NAN;
    }
}

std::vector<uint32_t> Enumerated(std::initializer_list<uint32_t> all, const std::vector<int32_t>& refused) {
    std::vector<uint32_t> items;
    for (uint32_t v : all)
        if (std::find(refused.begin(), refused.end(), static_cast<int32_t>(v)) == refused.end())
            items.push_back(v);
    return items;
}

}  // namespace

std::optional<FlatbedSource::CapAnswer> FlatbedSource::Describe(uint16_t cap, bool query) {
    using K = CapAnswer::Kind;
    CapAnswer a;
    auto one = [&](uint16_t type, uint32_t current, uint32_t def, bool readOnly = false) {
        a.kind = K::OneValue;
        a.itemType = type;
        a.current = current;
        a.defaultValue = def;
        a.readOnly = readOnly;
        return a;
    };
    auto enumeration = [&](std::vector<uint32_t> items, uint32_t current, uint32_t def) {
        a.kind = K::Enumeration;
        a.itemType = tw::TWTY_UINT16;
        a.items = std::move(items);
        const auto at = [&](uint32_t v) {
            return static_cast<uint32_t>(std::find(a.items.begin(), a.items.end(), v) - a.items.begin());
        };
        a.currentIndex = at(current);
        a.defaultIndex = std::min(at(def), a.items.empty() ? 0u : static_cast<uint32_t>(a.items.size() - 1));
        a.current = current;
        a.defaultValue = a.items.empty() ? 0 : a.items[a.defaultIndex];
        return a;
    };
    auto resolution = [&](const ResolutionRange& real, const std::optional<ResolutionRange>& reported,
                          bool hidden, double current) {
        const double k = UnitsPerInch();
        const ResolutionRange r = reported.value_or(real);
        a.kind = hidden ? K::OneValue : K::Range;
        a.itemType = tw::TWTY_FIX32;
        a.minValue = Fix(r.min / k);
        a.maxValue = Fix(r.max / k);
        a.step = Fix(r.step / k);
        a.current = Fix(current / k);
        a.defaultValue = Fix(std::clamp(150, real.min, real.max) / k);
        return a;
    };
    auto exposure = [&](double current) {
        a.kind = K::Range;
        a.itemType = tw::TWTY_FIX32;
        a.minValue = Fix(-1000);
        a.maxValue = Fix(1000);
        a.step = Fix(1);
        a.current = Fix(current);
        a.defaultValue = Fix(0);
        return a;
    };
    switch (cap) {
        case tw::CAP_XFERCOUNT: return one(tw::TWTY_INT16, static_cast<uint16_t>(transferCount_), 0xFFFF);
        case tw::ICAP_PIXELTYPE:
            return enumeration(Enumerated({0, 1, 2, 3}, config_.refusePixelTypes), pixelType_, tw::TWPT_RGB);
        case tw::ICAP_UNITS: return enumeration({0, 1, 2, 3, 4}, units_, tw::TWUN_INCHES);
        case tw::ICAP_XFERMECH:
            return enumeration(config_.noFileTransfer ? std::vector<uint32_t>{0} : std::vector<uint32_t>{0, 1},
                               transferMechanism_, tw::TWSX_NATIVE);
        case tw::ICAP_IMAGEFILEFORMAT: {
            std::vector<uint32_t> formats;
            for (int32_t f : config_.fileFormats) formats.push_back(static_cast<uint32_t>(f));
            return enumeration(std::move(formats), fileFormat_, tw::TWFF_BMP);
        }
        case tw::CAP_SUPPORTEDCAPS:
            a = enumeration(std::vector<uint32_t>(std::begin(kSupportedCaps), std::end(kSupportedCaps)), 0, 0);
            a.readOnly = true;
            return a;
        case tw::ICAP_XRESOLUTION:
            return resolution(config_.xRange, config_.reportXRange, config_.hideXRange, xDpi_);
        case tw::ICAP_YRESOLUTION:
            return resolution(config_.yRange, config_.reportYRange, config_.hideYRange, yDpi_);
        case tw::ICAP_PHYSICALWIDTH:
        case tw::ICAP_PHYSICALHEIGHT: {
            if (config_.noPhysicalSize) return std::nullopt;
            const double inches = cap == tw::ICAP_PHYSICALWIDTH ? config_.bedWidth : config_.bedHeight;
            return one(tw::TWTY_FIX32, Fix(inches * UnitsPerInch()), Fix(inches * UnitsPerInch()), true);
        }
        case tw::ICAP_PIXELFLAVOR:
            if (config_.noPixelFlavor) return std::nullopt;
            return enumeration({0, 1}, pixelFlavor_, tw::TWPF_CHOCOLATE);
        case tw::ICAP_BRIGHTNESS: return exposure(brightness_);
        case tw::ICAP_CONTRAST: return exposure(contrast_);
        case tw::ICAP_GAMMA: return one(tw::TWTY_FIX32, Fix(gamma_), Fix(1));
        case tw::ICAP_AUTOBRIGHT:
            if (config_.noAutoBright) return std::nullopt;
            return one(tw::TWTY_BOOL, autoBright_, 0);
        case tw::CAP_INDICATORS: return one(tw::TWTY_BOOL, indicators_, 1);
        case tw::CAP_UICONTROLLABLE: return one(tw::TWTY_BOOL, config_.uiControllable, config_.uiControllable, true);
        case tw::CAP_DEVICEONLINE: {
            bool online = true;
            if (query && offlineLeft_ > 0) {
                --offlineLeft_;
                online = false;
            }
            return one(tw::TWTY_BOOL, online, 1, true);
        }
        default: return std::nullopt;
    }
}

uint16_t FlatbedSource::Capability(uint16_t message, TwCapability* cap) {
    using K = CapAnswer::Kind;
    const bool query = message == tw::MSG_GET || message == tw::MSG_GETCURRENT || message == tw::MSG_GETDEFAULT;
    if (!query && message != tw::MSG_SET && message != tw::MSG_RESET) return Fail(tw::TWCC_BADPROTOCOL);
    if (!query && state_ != 4) return Fail(tw::TWCC_SEQERROR);
    auto answer = Describe(cap->cap, query);
    if (!answer) return Fail(tw::TWCC_CAPUNSUPPORTED);
    const CapAnswer& a = *answer;

    if (message == tw::MSG_SET) {
        const void* block = cap->container;
        if (!block) return Fail(tw::TWCC_BADVALUE);
        uint16_t itemType;
        uint32_t value = 0;
        if (cap->conType == tw::TWON_ONEVALUE) {
            TwOneValue one;
            std::memcpy(&one, block, sizeof one);
            itemType = one.itemType;
            value = one.item;
        } else {
            return Fail(tw::TWCC_BADVALUE);
        }
        return ApplyCap(cap->cap, a, itemType, value);
    }
    if (message == tw::MSG_RESET) {
        if (a.readOnly) return Fail(tw::TWCC_CAPBADOPERATION);
        if (const uint16_t rc = ApplyCap(cap->cap, a, a.itemType, a.defaultValue); rc != tw::TWRC_SUCCESS)
            return rc;
        answer = Describe(cap->cap, false);
        if (!answer) return Fail(tw::TWCC_CAPUNSUPPORTED);
        message = tw::MSG_GETCURRENT;
    }

    TwHandle container = nullptr;
    uint16_t conType = tw::TWON_ONEVALUE;
    const bool relabel = config_.replyTypeCap == cap->cap && message == tw::MSG_GETCURRENT;
    const uint16_t replyType = relabel ? config_.replyType : answer->itemType;
    if (message == tw::MSG_GET && answer->kind == K::Enumeration) {
        conType = tw::TWON_ENUMERATION;
        container = NewEnumeration(replyType, answer->items, answer->currentIndex, answer->defaultIndex);
    } else if (message == tw::MSG_GET && answer->kind == K::Range) {
        conType = tw::TWON_RANGE;
        container = NewRange(replyType, answer->minValue, answer->maxValue, answer->step,
                             answer->defaultValue, answer->current);
    } else if (message == tw::MSG_GETCURRENT && answer->kind == K::Enumeration && config_.currentAsEnumeration) {
        conType = tw::TWON_ENUMERATION;
        const uint32_t index = config_.enumerationIndexPastEnd ? static_cast<uint32_t>(answer->items.size())
                                                               : answer->currentIndex;
        container = NewEnumeration(replyType, answer->items, index, answer->defaultIndex);
    } else {
        container = NewOneValue(replyType, message == tw::MSG_GETDEFAULT ? answer->defaultValue : answer->current);
    }
    if (!container) return Fail(tw::TWCC_LOWMEMORY);
    cap->conType = conType;
    cap->container = container;
    return tw::TWRC_SUCCESS;
}

bool FlatbedSource::ResolutionAccepted(const ResolutionRange& range, double dpi) const {
    constexpr double kSlack = 0.01;
    if (!config_.acceptResolutions.empty()) {
        const long nearest = std::lround(dpi);
        return std::abs(dpi - nearest) < kSlack &&
               std::find(config_.acceptResolutions.begin(), config_.acceptResolutions.end(), nearest) !=
                   config_.acceptResolutions.end();
    }
    if (dpi < range.min - kSlack || dpi > range.max + kSlack) return false;
    const double steps = (dpi - range.min) / range.step;
    return std::abs(steps - std::round(steps)) * range.step < kSlack;
}

uint16_t FlatbedSource::ApplyCap(uint16_t cap, const CapAnswer& a, uint16_t itemType, uint32_t bits) {
    if (a.readOnly) return Fail(tw::TWCC_CAPBADOPERATION);
    const double value = ItemValue(itemType, bits);
    if (std::isnan(value)) return Fail(tw::TWCC_BADVALUE);
    if (a.kind == CapAnswer::Kind::Enumeration) {
        if (cap == tw::ICAP_UNITS && config_.refuseUnits) return Fail(tw::TWCC_BADVALUE);
        const auto v = static_cast<uint32_t>(value);
        if (value != v || std::find(a.items.begin(), a.items.end(), v) == a.items.end())
            return Fail(tw::TWCC_BADVALUE);
        const auto u16 = static_cast<uint16_t>(v);
        switch (cap) {
            case tw::ICAP_PIXELTYPE: pixelType_ = u16; break;
            case tw::ICAP_UNITS: units_ = u16; break;
            case tw::ICAP_XFERMECH: transferMechanism_ = u16; break;
            case tw::ICAP_IMAGEFILEFORMAT: fileFormat_ = u16; break;
            case tw::ICAP_PIXELFLAVOR: pixelFlavor_ = u16; break;
            default: return Fail(tw::TWCC_CAPBADOPERATION);
        }
        return tw::TWRC_SUCCESS;
    }
    switch (cap) {
        case tw::CAP_XFERCOUNT:
            if (value != -1 && (value < 1 || value > 32767 || value != std::floor(value)))
                return Fail(tw::TWCC_BADVALUE);
            transferCount_ = static_cast<int16_t>(value);
            return tw::TWRC_SUCCESS;
        case tw::ICAP_XRESOLUTION:
        case tw::ICAP_YRESOLUTION: {
            const bool x = cap == tw::ICAP_XRESOLUTION;
            const double dpi = value * UnitsPerInch();
            if (!ResolutionAccepted(x ? config_.xRange : config_.yRange, dpi)) return Fail(tw::TWCC_BADVALUE);
            (x ? xDpi_ : yDpi_) = dpi;
            return tw::TWRC_SUCCESS;
        }
        case tw::ICAP_BRIGHTNESS:
        case tw::ICAP_CONTRAST:
            if (value < -1000 || value > 1000) return Fail(tw::TWCC_BADVALUE);
            (cap == tw::ICAP_BRIGHTNESS ? brightness_ : contrast_) = value;
            return tw::TWRC_SUCCESS;
        case tw::ICAP_GAMMA:
            if (!(value > 0) || value > 10) return Fail(tw::TWCC_BADVALUE);
            gamma_ = value;
            return tw::TWRC_SUCCESS;
        case tw::ICAP_AUTOBRIGHT:
        case tw::CAP_INDICATORS:
            if (value != 0 && value != 1) return Fail(tw::TWCC_BADVALUE);
            (cap == tw::ICAP_AUTOBRIGHT ? autoBright_ : indicators_) = value == 1;
            return tw::TWRC_SUCCESS;
        default:
            return Fail(tw::TWCC_CAPBADOPERATION);
    }
}

}  // namespace vlx
