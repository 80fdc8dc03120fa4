// The SANE source's capabilities: each described from the device's options
// (what MSG_GET, MSG_GETCURRENT and MSG_GETDEFAULT answer), and set by
// setting those options.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "twain/manager/sane/SaneSource.h"

namespace vlx {

namespace {

// kAlwaysSupported is listed in CAP_SUPPORTEDCAPS unconditionally; kMaybeSupported entries appear
// only when Describe gives an answer for them on this device.
constexpr uint16_t kAlwaysSupported[] = {
    tw::CAP_XFERCOUNT,     tw::ICAP_PIXELTYPE,      tw::ICAP_UNITS,         tw::ICAP_XFERMECH,
    tw::CAP_SUPPORTEDCAPS, tw::CAP_INDICATORS,      tw::CAP_UICONTROLLABLE, tw::CAP_DEVICEONLINE,
    tw::ICAP_IMAGEFILEFORMAT, tw::ICAP_PIXELFLAVOR,
};
constexpr uint16_t kMaybeSupported[] = {
    tw::ICAP_XRESOLUTION, tw::ICAP_YRESOLUTION, tw::ICAP_PHYSICALWIDTH, tw::ICAP_PHYSICALHEIGHT,
    tw::ICAP_BRIGHTNESS,  tw::ICAP_CONTRAST,    tw::ICAP_GAMMA,         tw::ICAP_AUTOBRIGHT,
};
// Scalar gamma options; gamma tables are not a single value.
constexpr const char* kGammaOptions[] = {"analog-gamma", "gamma"};

uint32_t Fix(double value) { return FixBits(value); }

// The cast to unsigned char keeps tolower defined for bytes above 127; mode names are matched in
// lower case.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The exposure scale of the protocol, -1000 .. 1000, onto an option's range.
double ToDevice(const SaneNumbers& n, double value) {
    // Maps linearly: -1000 gives Lowest, 0 the midpoint, and 1000 Highest. For example, on a
    // 0..100 option, 500 becomes 0 + 1500 / 2000 * 100 = 75.
    return n.Lowest() + (value + 1000) / 2000 * (n.Highest() - n.Lowest());
}
// The inverse of ToDevice (75 on 0..100 gives 500). An option with zero span yields 0 instead of
// dividing by zero.
double FromDevice(const SaneNumbers& n, double value) {
    const double span = n.Highest() - n.Lowest();
    return span > 0 ? (value - n.Lowest()) / span * 2000 - 1000 : 0;
}

}  // namespace

// Walks the device's scan-mode names in order. The first colour-like and the first grey-like names
// are kept. A later lineart, binary or black name overwrites an earlier one, and a halftone name
// is taken only while no lineart-like name has been seen.
SaneSource::Modes SaneSource::FindModes() const {
    Modes m;
    for (const std::string& mode : options_.Strings(SANE_NAME_SCAN_MODE)) {
        const std::string s = Lower(mode);
        if (m.colour.empty() && (Contains(s, "color") || Contains(s, "colour"))) m.colour = mode;
        else if (m.grey.empty() && (Contains(s, "gray") || Contains(s, "grey"))) m.grey = mode;
        else if (Contains(s, "lineart") || Contains(s, "binary") || Contains(s, "black")) m.lineart = mode;
        else if (m.lineart.empty() && Contains(s, "halftone")) m.lineart = mode;
    }
    // With no lineart-like mode, a grey mode whose bit depth allows 1 can stand in for black and
    // white.
    if (m.lineart.empty() && !m.grey.empty() && options_.HasNumber(SANE_NAME_BIT_DEPTH))
        m.greyAtOneBit = options_.Numbers(SANE_NAME_BIT_DEPTH).Allows(1);
    return m;
}

// Without a scan-mode option, only RGB is offered. Otherwise the types come in the order BW, GRAY,
// RGB, and the list is empty when no mode name matches.
std::vector<uint32_t> SaneSource::PixelTypes() const {
    if (!options_.Has(SANE_NAME_SCAN_MODE)) return {tw::TWPT_RGB};
    const Modes m = FindModes();
    std::vector<uint32_t> types;
    if (!m.lineart.empty() || m.greyAtOneBit) types.push_back(tw::TWPT_BW);
    if (!m.grey.empty()) types.push_back(tw::TWPT_GRAY);
    if (!m.colour.empty()) types.push_back(tw::TWPT_RGB);
    return types;
}

// Maps the current mode string back to a pixel type. It answers nothing when the mode cannot be
// read or matches no found mode. A grey mode counts as BW at one bit, and a missing depth is taken
// as 8.
std::optional<uint16_t> SaneSource::CurrentPixelType() const {
    if (!options_.Has(SANE_NAME_SCAN_MODE)) return tw::TWPT_RGB;
    const auto mode = options_.GetString(SANE_NAME_SCAN_MODE);
    if (!mode) return std::nullopt;
    const Modes m = FindModes();
    if (*mode == m.colour) return tw::TWPT_RGB;
    if (*mode == m.lineart) return tw::TWPT_BW;
    if (*mode == m.grey)
        return options_.GetNumber(SANE_NAME_BIT_DEPTH).value_or(8) == 1 ? tw::TWPT_BW : tw::TWPT_GRAY;
    return std::nullopt;
}

// An empty answer means the capability is unsupported here; `query` is only passed on to the
// nested calls for CAP_SUPPORTEDCAPS.
std::optional<CapAnswer> SaneSource::Describe(uint16_t cap, bool query) {
    const auto enumeration = [](std::vector<uint32_t> items, uint32_t current, uint32_t def) {
        return CapAnswer::Enumeration(std::move(items), current, def);
    };
    auto exposure = [&](const char* option, double current) -> std::optional<CapAnswer> {
        if (!options_.HasNumber(option)) return std::nullopt;
        return CapAnswer::Exposure(current);
    };
    switch (cap) {
        // The default 0xFFFF reads as -1 when taken as INT16.
        case tw::CAP_XFERCOUNT: return CapAnswer::One(tw::TWTY_INT16, static_cast<uint16_t>(transferCount_), 0xFFFF);
        case tw::ICAP_PIXELTYPE: {
            const auto types = PixelTypes();
            // The default is RGB when offered, else the last type listed (GRAY before BW), and 0
            // when none is offered. When the mode cannot be read, the default also serves as the
            // current value.
            const uint32_t def = std::find(types.begin(), types.end(), tw::TWPT_RGB) != types.end()
                                     ? tw::TWPT_RGB : types.empty() ? 0 : types.back();
            return enumeration(types, CurrentPixelType().value_or(def), def);
        }
        // The chosen units_ sets UnitsPerInch, which scales the resolution and physical-size
        // answers below.
        case tw::ICAP_UNITS: return enumeration({0, 1, 2, 3, 4}, units_, tw::TWUN_INCHES);
        case tw::ICAP_XFERMECH: return enumeration({tw::TWSX_NATIVE, tw::TWSX_FILE}, transferMechanism_, tw::TWSX_NATIVE);
        case tw::ICAP_IMAGEFILEFORMAT: return enumeration({tw::TWFF_BMP}, tw::TWFF_BMP, tw::TWFF_BMP);
        case tw::ICAP_PIXELFLAVOR: return enumeration({0, 1}, pixelFlavor_, tw::TWPF_CHOCOLATE);
        // The answer is read-only, with current and default 0. The check against CAP_SUPPORTEDCAPS
        // keeps Describe from recursing into itself.
        case tw::CAP_SUPPORTEDCAPS: {
            std::vector<uint32_t> caps(std::begin(kAlwaysSupported), std::end(kAlwaysSupported));
            for (uint16_t c : kMaybeSupported)
                if (c != tw::CAP_SUPPORTEDCAPS && Describe(c, query)) caps.push_back(c);
            CapAnswer a = enumeration(std::move(caps), 0, 0);
            a.readOnly = true;
            return a;
        }
        // Device values are dots per inch; dividing by k expresses them in the current units. The
        // default is 150 clamped into the device's span, so a 300..1200 range defaults to 300.
        case tw::ICAP_XRESOLUTION:
        case tw::ICAP_YRESOLUTION: {
            const bool x = cap == tw::ICAP_XRESOLUTION;
            const char* option = ResolutionOption(x);
            if (!option) return std::nullopt;
            const double k = UnitsPerInch();
            const SaneNumbers n = options_.Numbers(option);
            const double current = Dpi(x);
            // A list is offered as the range it spans, in the step its values
            // share: the probe takes resolutions as ranges only. Values the
            // device does not list are refused when set.
            if (n.kind == SaneNumbers::Kind::Any) return CapAnswer::One(tw::TWTY_FIX32, Fix(current / k), Fix(current / k));
            const bool list = n.kind == SaneNumbers::Kind::List;
            return CapAnswer::FixRange(n.Lowest() / k, n.Highest() / k,
                                       (list ? n.ListStep() : n.quant > 0 ? n.quant : 1) / k, current / k,
                                       std::clamp(150.0, n.Lowest(), n.Highest()) / k);
        }
        // Bed gives inches, which are scaled into the current units; the answer is read-only and
        // unsupported when Bed fails.
        case tw::ICAP_PHYSICALWIDTH:
        case tw::ICAP_PHYSICALHEIGHT: {
            double width = 0, height = 0;
            if (!Bed(width, height)) return std::nullopt;
            const double inches = cap == tw::ICAP_PHYSICALWIDTH ? width : height;
            return CapAnswer::One(tw::TWTY_FIX32, Fix(inches * UnitsPerInch()), Fix(inches * UnitsPerInch()), true);
        }
        // The device value is mapped onto -1000..1000; when it cannot be read, the last brightness
        // set is answered. exposure still refuses options that are not numeric.
        case tw::ICAP_BRIGHTNESS: {
            const auto value = options_.GetNumber(SANE_NAME_BRIGHTNESS);
            return exposure(SANE_NAME_BRIGHTNESS,
                            value ? FromDevice(options_.Numbers(SANE_NAME_BRIGHTNESS), *value) : brightness_);
        }
        case tw::ICAP_CONTRAST: {
            const auto value = options_.GetNumber(SANE_NAME_CONTRAST);
            return exposure(SANE_NAME_CONTRAST,
                            value ? FromDevice(options_.Numbers(SANE_NAME_CONTRAST), *value) : contrast_);
        }
        // The first scalar gamma option present answers, unscaled; its current value falls back to
        // 1, and 1 is its default.
        case tw::ICAP_GAMMA:
            for (const char* option : kGammaOptions)
                if (options_.HasNumber(option))
                    return CapAnswer::One(tw::TWTY_FIX32, Fix(options_.GetNumber(option).value_or(1)), Fix(1));
            return std::nullopt;
        // Offered only when the brightness option can be automatic; the answer is the remembered
        // flag, with a default of false.
        case tw::ICAP_AUTOBRIGHT:
            if (!options_.CanBeAutomatic(SANE_NAME_BRIGHTNESS)) return std::nullopt;
            return CapAnswer::One(tw::TWTY_BOOL, autoBright_, 0);
        case tw::CAP_INDICATORS: return CapAnswer::One(tw::TWTY_BOOL, indicators_, 1);
        case tw::CAP_UICONTROLLABLE: return CapAnswer::One(tw::TWTY_BOOL, 1, 1, true);
        case tw::CAP_DEVICEONLINE: return CapAnswer::One(tw::TWTY_BOOL, Online(), 1, true);
        default: return std::nullopt;
    }
}

// dpi has already been converted to dots per inch. `!(dpi > 0)` also rejects NaN, and list values
// the device does not hold are refused here even though Describe offered a range.
uint16_t SaneSource::SetResolution(bool x, double dpi) {
    const char* option = ResolutionOption(x);
    if (!option) return Fail(tw::TWCC_CAPUNSUPPORTED);
    if (!(dpi > 0) || !options_.Numbers(option).Allows(dpi)) return Fail(tw::TWCC_BADVALUE);
    return Status(options_.SetNumber(option, dpi));
}

// Without a scan-mode option, only RGB passes the check and there is nothing to set. BW uses the
// lineart mode, or the grey mode at one bit when there is none.
uint16_t SaneSource::SetPixelType(uint16_t type) {
    const auto types = PixelTypes();
    if (std::find(types.begin(), types.end(), type) == types.end()) return Fail(tw::TWCC_BADVALUE);
    if (!options_.Has(SANE_NAME_SCAN_MODE)) return tw::TWRC_SUCCESS;
    const Modes m = FindModes();
    const bool viaGrey = type == tw::TWPT_BW && m.lineart.empty();
    const std::string& mode = type == tw::TWPT_RGB ? m.colour : type == tw::TWPT_GRAY || viaGrey ? m.grey : m.lineart;
    SANE_Status s = options_.SetString(SANE_NAME_SCAN_MODE, mode);
    if (s != SANE_STATUS_GOOD) return Status(s);
    if (!options_.HasNumber(SANE_NAME_BIT_DEPTH)) return tw::TWRC_SUCCESS;
    const double depth = options_.GetNumber(SANE_NAME_BIT_DEPTH).value_or(8);
    // BW through grey forces one bit. Grey or colour leaving one bit goes to 8 when allowed, else
    // to the highest depth. BW through lineart leaves the depth alone.
    if (viaGrey && depth != 1) {
        s = options_.SetNumber(SANE_NAME_BIT_DEPTH, 1);
    } else if (!viaGrey && type != tw::TWPT_BW && depth == 1) {
        // Colour and grey leave one bit behind; other depths set on the
        // device stay as they are.
        const SaneNumbers n = options_.Numbers(SANE_NAME_BIT_DEPTH);
        s = options_.SetNumber(SANE_NAME_BIT_DEPTH, n.Allows(8) ? 8 : n.Highest());
    }
    return Status(s);
}

// Values outside -1000..1000 are refused. The mapped value is rounded for options with a unit, a
// quant of at least 1, or a list, and then snapped to the nearest listed value. For example, on
// the list {0, 50, 100}, 300 maps to 65 and snaps to 50. On a tie the earlier value stays, and an
// empty list leaves v as is.
uint16_t SaneSource::SetExposure(const char* option, double value) {
    if (value < -1000 || value > 1000) return Fail(tw::TWCC_BADVALUE);
    const SaneNumbers n = options_.Numbers(option);
    double v = ToDevice(n, value);
    if (options_.Unit(option) != SANE_UNIT_NONE || n.quant >= 1 || n.kind == SaneNumbers::Kind::List) v = std::round(v);
    if (n.kind == SaneNumbers::Kind::List) {
        // The nearest value the device offers.
        double best = n.values.empty() ? v : n.values.front();
        for (double candidate : n.values)
            if (std::fabs(candidate - v) < std::fabs(best - v)) best = candidate;
        v = best;
    }
    return Status(options_.SetNumber(option, v));
}

// Resolution arrives in the current units and is multiplied by UnitsPerInch into dots per inch.
// The remembered brightness and contrast change only after the device accepts the new value, and
// setting brightness turns automatic brightness off.
uint16_t SaneSource::SetValue(uint16_t cap, double value) {
    switch (cap) {
        case tw::ICAP_XRESOLUTION:
        case tw::ICAP_YRESOLUTION: return SetResolution(cap == tw::ICAP_XRESOLUTION, value * UnitsPerInch());
        case tw::ICAP_BRIGHTNESS:
            if (const uint16_t rc = SetExposure(SANE_NAME_BRIGHTNESS, value); rc != tw::TWRC_SUCCESS) return rc;
            brightness_ = value;
            autoBright_ = false;
            return tw::TWRC_SUCCESS;
        case tw::ICAP_CONTRAST:
            if (const uint16_t rc = SetExposure(SANE_NAME_CONTRAST, value); rc != tw::TWRC_SUCCESS) return rc;
            contrast_ = value;
            return tw::TWRC_SUCCESS;
        case tw::ICAP_GAMMA:
            for (const char* option : kGammaOptions)
                if (options_.HasNumber(option)) {
                    if (!(value > 0) || !options_.Numbers(option).Allows(value)) return Fail(tw::TWCC_BADVALUE);
                    return Status(options_.SetNumber(option, value));
                }
            return Fail(tw::TWCC_CAPUNSUPPORTED);
        // Only 0 and 1 are accepted. 1 asks the device to set brightness itself, while 0 only
        // clears the flag and makes no call to the device.
        case tw::ICAP_AUTOBRIGHT:
            if (value != 0 && value != 1) return Fail(tw::TWCC_BADVALUE);
            if (value == 1)
                if (const uint16_t rc = Status(options_.SetAutomatic(SANE_NAME_BRIGHTNESS)); rc != tw::TWRC_SUCCESS)
                    return rc;
            autoBright_ = value == 1;
            return tw::TWRC_SUCCESS;
        default: return Fail(tw::TWCC_CAPBADOPERATION);
    }
}

uint16_t SaneSource::SetEnumerated(uint16_t cap, uint16_t value) {
    switch (cap) {
        case tw::ICAP_PIXELTYPE: return SetPixelType(value);
        // The unit code is kept as given and changes how later resolution and size values are
        // scaled.
        case tw::ICAP_UNITS: units_ = value; return tw::TWRC_SUCCESS;
        default: return Fail(tw::TWCC_CAPBADOPERATION);
    }
}

}  // namespace vlx
