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

// The capability codes CAP_SUPPORTEDCAPS reports, in this order. Each has a case in Describe, and
// the list stays the same even when a configuration flag makes one of those cases answer nothing.
constexpr uint16_t kSupportedCaps[] = {
    tw::CAP_XFERCOUNT,      tw::ICAP_PIXELTYPE,   tw::ICAP_UNITS,          tw::ICAP_XFERMECH,
    tw::CAP_SUPPORTEDCAPS,  tw::CAP_INDICATORS,   tw::CAP_UICONTROLLABLE,  tw::CAP_DEVICEONLINE,
    tw::ICAP_AUTOBRIGHT,    tw::ICAP_BRIGHTNESS,  tw::ICAP_CONTRAST,       tw::ICAP_GAMMA,
    tw::ICAP_IMAGEFILEFORMAT, tw::ICAP_PHYSICALWIDTH, tw::ICAP_PHYSICALHEIGHT,
    tw::ICAP_XRESOLUTION,   tw::ICAP_YRESOLUTION, tw::ICAP_PIXELFLAVOR,
};

uint32_t Fix(double value) { return FixBits(value); }

// Keeps the values of `all` in their given order and drops any that `refused` names: with refused
// {1, 3}, {0, 1, 2, 3} becomes {0, 2}. The result is empty when every value is refused.
std::vector<uint32_t> Enumerated(std::initializer_list<uint32_t> all, const std::vector<int32_t>& refused) {
    std::vector<uint32_t> items;
    for (uint32_t v : all)
        if (std::find(refused.begin(), refused.end(), static_cast<int32_t>(v)) == refused.end())
            items.push_back(v);
    return items;
}

}  // namespace

std::optional<CapAnswer> FlatbedSource::Describe(uint16_t cap, bool query) {
    using K = CapAnswer::Kind;
    // A current value the list does not hold is reported as it is.
    const auto enumeration = [](std::vector<uint32_t> items, uint32_t current, uint32_t def) {
        return CapAnswer::Enumeration(std::move(items), current, def, tw::TWTY_UINT16, CapAnswer::Unlisted::Keep);
    };
    // Builds a resolution answer in the current units by dividing every bound by UnitsPerInch().
    // With a factor of 2.54, a 300 dpi bound reads about 118.1. A reported range changes only what
    // is shown. The default is 150 dpi pulled into the real range, so a range of 200..600 defaults
    // to 200. A hidden range keeps its values but is labelled as a single value.
    auto resolution = [&](const ResolutionRange& real, const std::optional<ResolutionRange>& reported,
                          bool hidden, double current) {
        const double k = UnitsPerInch();
        const ResolutionRange r = reported.value_or(real);
        CapAnswer a = CapAnswer::FixRange(r.min / k, r.max / k, r.step / k, current / k,
                                          std::clamp(150, real.min, real.max) / k);
        if (hidden) a.kind = K::OneValue;
        return a;
    };
    switch (cap) {
        // The count is sent as a 16-bit integer, so the default 0xFFFF reads as -1.
        case tw::CAP_XFERCOUNT: return CapAnswer::One(tw::TWTY_INT16, static_cast<uint16_t>(transferCount_), 0xFFFF);
        case tw::ICAP_PIXELTYPE:
            return enumeration(Enumerated({0, 1, 2, 3}, config_.refusePixelTypes), pixelType_, tw::TWPT_RGB);
        case tw::ICAP_UNITS: return enumeration({0, 1, 2, 3, 4}, units_, tw::TWUN_INCHES);
        case tw::ICAP_XFERMECH:
            // Without file transfer, only mechanism 0 is listed.
            return enumeration(config_.noFileTransfer ? std::vector<uint32_t>{0} : std::vector<uint32_t>{0, 1},
                               transferMechanism_, tw::TWSX_NATIVE);
        // Lists the configured formats as given, including any that FileFormatAccepted refuses,
        // since only BMP passes there.
        case tw::ICAP_IMAGEFILEFORMAT: {
            std::vector<uint32_t> formats;
            for (int32_t f : config_.fileFormats) formats.push_back(static_cast<uint32_t>(f));
            return enumeration(std::move(formats), fileFormat_, tw::TWFF_BMP);
        }
        case tw::CAP_SUPPORTEDCAPS: {
            // The answer is marked read-only, so this list can be read but not set.
            CapAnswer a = enumeration(std::vector<uint32_t>(std::begin(kSupportedCaps), std::end(kSupportedCaps)), 0, 0);
            a.readOnly = true;
            return a;
        }
        case tw::ICAP_XRESOLUTION:
            return resolution(config_.xRange, config_.reportXRange, config_.hideXRange, xDpi_);
        case tw::ICAP_YRESOLUTION:
            return resolution(config_.yRange, config_.reportYRange, config_.hideYRange, yDpi_);
        case tw::ICAP_PHYSICALWIDTH:
        case tw::ICAP_PHYSICALHEIGHT: {
            if (config_.noPhysicalSize) return std::nullopt;
            const double inches = cap == tw::ICAP_PHYSICALWIDTH ? config_.bedWidth : config_.bedHeight;
            return CapAnswer::One(tw::TWTY_FIX32, Fix(inches * UnitsPerInch()), Fix(inches * UnitsPerInch()), true);
        }
        case tw::ICAP_PIXELFLAVOR:
            if (config_.noPixelFlavor) return std::nullopt;
            return enumeration({0, 1}, pixelFlavor_, tw::TWPF_CHOCOLATE);
        case tw::ICAP_BRIGHTNESS: return CapAnswer::Exposure(brightness_);
        case tw::ICAP_CONTRAST: return CapAnswer::Exposure(contrast_);
        case tw::ICAP_GAMMA: return CapAnswer::One(tw::TWTY_FIX32, Fix(gamma_), Fix(1));
        case tw::ICAP_AUTOBRIGHT:
            if (config_.noAutoBright) return std::nullopt;
            return CapAnswer::One(tw::TWTY_BOOL, autoBright_, 0);
        case tw::CAP_INDICATORS: return CapAnswer::One(tw::TWTY_BOOL, indicators_, 1);
        case tw::CAP_UICONTROLLABLE: return CapAnswer::One(tw::TWTY_BOOL, config_.uiControllable, config_.uiControllable, true);
        case tw::CAP_DEVICEONLINE: {
            bool online = true;
            // Only queries spend the offline budget. With offline_queries = 2, the first two
            // queries answer false and later ones answer true. Calls with `query` false always see
            // the device online.
            if (query && offlineLeft_ > 0) {
                --offlineLeft_;
                online = false;
            }
            return CapAnswer::One(tw::TWTY_BOOL, online, 1, true);
        }
        default: return std::nullopt;
    }
}

TwHandle FlatbedSource::Reply(uint16_t cap, uint16_t message, const CapAnswer& answer, uint16_t& conType) {
    // The configured item type replaces the real one only for that capability's MSG_GETCURRENT, so
    // its other messages still carry the true type.
    const bool relabel = config_.replyTypeCap == cap && message == tw::MSG_GETCURRENT;
    const uint16_t replyType = relabel ? config_.replyType : answer.itemType;
    // With current_as_enumeration set, MSG_GETCURRENT on an enumerated capability returns the
    // whole list instead of one value. The past-end quirk sets the current index to the item
    // count, for example 4 for a four-item list, which no item has.
    if (message == tw::MSG_GETCURRENT && answer.kind == CapAnswer::Kind::Enumeration &&
        config_.currentAsEnumeration) {
        conType = tw::TWON_ENUMERATION;
        const uint32_t index = config_.enumerationIndexPastEnd ? static_cast<uint32_t>(answer.items.size())
                                                               : answer.currentIndex;
        return NewEnumeration(replyType, answer.items, index, answer.defaultIndex);
    }
    return NewCapReply(answer, message, replyType, conType);
}

bool FlatbedSource::ResolutionAccepted(const ResolutionRange& range, double dpi) const {
    constexpr double kSlack = 0.01;
    // An accept list overrides the range entirely. The value must lie within 0.01 of a whole
    // number on the list, so 299.996 passes as 300 when 300 is listed, while 300.5 never passes.
    if (!config_.acceptResolutions.empty()) {
        const long nearest = std::lround(dpi);
        return std::abs(dpi - nearest) < kSlack &&
               std::find(config_.acceptResolutions.begin(), config_.acceptResolutions.end(), nearest) !=
                   config_.acceptResolutions.end();
    }
    // Otherwise the value must lie inside the range, with 0.01 dpi of slack at each end, and on
    // its step grid. With min 50 and step 25, 100 is two steps and passes; 112.5 is 2.5 steps,
    // 12.5 dpi off the grid, and is refused.
    if (dpi < range.min - kSlack || dpi > range.max + kSlack) return false;
    const double steps = (dpi - range.min) / range.step;
    return std::abs(steps - std::round(steps)) * range.step < kSlack;
}

// Only pixel type and units can be set this way. Units are refused outright when refuse_units is
// set, and every other capability fails with a bad-operation code.
uint16_t FlatbedSource::SetEnumerated(uint16_t cap, uint16_t value) {
    switch (cap) {
        case tw::ICAP_PIXELTYPE: pixelType_ = value; return tw::TWRC_SUCCESS;
        case tw::ICAP_UNITS:
            if (config_.refuseUnits) return Fail(tw::TWCC_BADVALUE);
            units_ = value;
            return tw::TWRC_SUCCESS;
        default: return Fail(tw::TWCC_CAPBADOPERATION);
    }
}

uint16_t FlatbedSource::SetValue(uint16_t cap, double value) {
    switch (cap) {
        case tw::ICAP_XRESOLUTION:
        case tw::ICAP_YRESOLUTION: {
            const bool x = cap == tw::ICAP_XRESOLUTION;
            // The value arrives in the current units and is turned back into dpi before the check.
            // With a factor of 2.54, a value of 118.11 becomes about 300 dpi, well within the
            // slack.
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
            // Written as !(value > 0) so that NaN is refused along with zero and negatives; the
            // upper bound is 10.
            if (!(value > 0) || value > 10) return Fail(tw::TWCC_BADVALUE);
            gamma_ = value;
            return tw::TWRC_SUCCESS;
        case tw::ICAP_AUTOBRIGHT:
            // Only exactly 0 or 1 is accepted, and it is stored as a flag.
            if (value != 0 && value != 1) return Fail(tw::TWCC_BADVALUE);
            autoBright_ = value == 1;
            return tw::TWRC_SUCCESS;
        default: return Fail(tw::TWCC_CAPBADOPERATION);
    }
}

}  // namespace vlx
