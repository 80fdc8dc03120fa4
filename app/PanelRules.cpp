/*
 * Implements the panel's unit conversions, size and memory formatting and resolution rules as free
 * functions on plain numbers, with no widget state. Preview resolutions arrive in pixels per metre
 * and become dots per inch through Dpi. Results in pixels go through ToPixels or Truncate, which
 * map NaN and infinity to 0 and saturate at the int32 range instead of overflowing. Every function
 * that formats or parses a real number holds a CNumbers for the call.
 */
#include "app/PanelRules.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace vlx {
namespace {

constexpr double kInchesPerCentimetre = 0.39370078740157477;
constexpr double kMetresPerInch = 0.0254;

// Numbers are written and read with a decimal point whatever the desktop's
// locale, as the edits and the settings expect.
class CNumbers {
public:
    // uselocale changes only the calling thread's locale. If newlocale fails, nothing is switched
    // and the current locale is used.
    CNumbers() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)) {
        if (c_) previous_ = uselocale(c_);
    }
    ~CNumbers() {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t c_;
    locale_t previous_ = nullptr;
};

// 11811 pixels per metre times 0.0254 gives about 300 dpi.
double Dpi(int32_t ppm) { return ppm * kMetresPerInch; }

// Keeps a computed pixel count within what a rectangle can hold.
int32_t ToPixels(double value) {
    if (!std::isfinite(value)) return 0;
    // Rounds halves up: 2.5 gives 3 and -2.5 gives -2.
    const double rounded = std::floor(value + 0.5);
    if (rounded > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (rounded < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

int32_t Truncate(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

double InchesPerUnit(int units) {
    switch (units) {
        case kUnitInches: return 1.0;
        case kUnitCentimetres: return kInchesPerCentimetre;
        case kUnitPicas: return 1.0 / 6;
        case kUnitPoints: return 1.0 / 72;
        case kUnitTwips: return 1.0 / 1440;
        default: return 0;
    }
}

std::string FormatSize(int units, double value) {
    CNumbers numbers;
    char text[64];
    if (units == kUnitPixels)
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (units == kUnitInches || units == kUnitCentimetres)
        std::snprintf(text, sizeof text, "%.02f", value);
    else
        std::snprintf(text, sizeof text, "%.01f", value);
    return text;
}

double SizeStep(int units) {
    if (units == kUnitInches) return 0.01;
    if (units == kUnitCentimetres) return 0.1;
    return 1.0;
}

double PixelsToUnits(int units, int32_t pixels, int32_t ppm, int32_t resolution) {
    if (ppm == 0) return 0;
    const double dpi = Dpi(ppm);
    switch (units) {
        case kUnitInches: return pixels / dpi;
        // Centimetres use the metric resolution directly: 300 pixels at 11811 ppm is 300 * 100 /
        // 11811 = 2.54 cm.
        case kUnitCentimetres: return pixels * 100.0 / ppm;
        case kUnitPicas: return pixels * 6 / dpi;
        case kUnitPoints: return pixels * 72 / dpi;
        case kUnitTwips: return pixels * 1440 / dpi;
        // Pixels here are pixels of the scan: 300 preview pixels at about 300 dpi, scanned at 600,
        // give 600, cut toward zero.
        case kUnitPixels: return Truncate(pixels / dpi * resolution);
        default: return 0;
    }
}

int32_t UnitsToPixels(int units, double size, int32_t ppm, int32_t resolution) {
    const double dpi = Dpi(ppm);
    switch (units) {
        case kUnitInches: return ToPixels(size * dpi);
        case kUnitCentimetres: return ToPixels(size * ppm * 0.01);
        case kUnitPicas: return ToPixels(size * dpi / 6);
        case kUnitPoints: return ToPixels(size * dpi / 72);
        case kUnitTwips: return ToPixels(size * dpi / 1440);
        // This is the inverse of the pixels case above: 600 scan pixels at 600 over a 300 dpi
        // preview give 300 preview pixels. A zero resolution gives 0.
        case kUnitPixels: return resolution == 0 ? 0 : ToPixels(size * dpi / resolution);
        default: return 0;
    }
}

double DestinationSize(double size, int32_t resolution, int32_t destResolution) {
    // Example: 4 inches scanned at 300 and sent at 150 give 8 inches.
    return destResolution == 0 ? 0 : size * resolution / destResolution;
}

double SizeFromDestination(double destSize, int32_t resolution, int32_t destResolution) {
    return resolution == 0 ? 0 : destSize * destResolution / resolution;
}

double MemoryBytes(int imageType, int units, double width, double height, int32_t resX,
                   int32_t resY) {
    static constexpr double kBytesPerPixel[] = {3, 1, 0.5, 1, 0.5, 0.125};
    const double perPixel = (imageType >= 0 && imageType < 6) ? kBytesPerPixel[imageType] : 3;
    // In pixel units the sizes already count pixels, so the resolutions are not used.
    if (units == kUnitPixels) return perPixel * width * height;
    const double inches = InchesPerUnit(units);
    // Example: index 0 (3 bytes), 2 by 3 inches at 100 by 100 dpi gives 3 * 200 * 300 = 180000
    // bytes.
    return perPixel * (width * inches * resX) * (height * inches * resY);
}

bool FormatReal(const std::string& format, double value, std::string& out) {
    // The format is checked before snprintf so that it consumes exactly one double. '%%' is
    // skipped and flags, width and precision are allowed. Anything else after '%', such as a
    // length modifier or '*', rejects it. '%.02f Mo' passes, while '%d' and '%f %f' fail.
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        if (i >= format.size() || !std::strchr("fFeEgG", format[i])) return false;
        ++conversions;
    }
    if (conversions != 1) return false;
    CNumbers numbers;
    // A first call with no buffer measures the length. The second writes the text plus the
    // terminator, which resize then drops.
    const int length = std::snprintf(nullptr, 0, format.c_str(), value);
    if (length < 0) return false;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    text.resize(static_cast<size_t>(length));
    out = std::move(text);
    return true;
}

std::string FormatMemory(double bytes, const std::string& megaFormat,
                         const std::string& kiloFormat) {
    constexpr double kMega = 1048576.0;
    std::string text;
    if (bytes >= kMega) {
        if (!FormatReal(megaFormat, bytes / kMega, text)) FormatReal("%.02f Mo", bytes / kMega, text);
    } else if (!FormatReal(kiloFormat, bytes / 1024, text)) {
        FormatReal("%.02f ko", bytes / 1024, text);
    }
    return text;
}

int32_t LockedResolution(int32_t destResolution, double lockedDestSize, double size) {
    if (size == 0) return 0;
    // The scan resolution that keeps the locked destination size: destination 150 with 8 inches
    // locked over a 4-inch selection gives 300.5, cut to 300. Adding 0.5 before cutting rounds to
    // nearest.
    return Truncate(destResolution * lockedDestSize / size + 0.5);
}

int32_t LockedPixelResolution(double typedPixels, double inches, double rounding) {
    if (inches == 0) return 0;
    return Truncate(typedPixels / inches + rounding);
}

int32_t ClampResolution(int32_t value, int32_t min, int32_t max) {
    if (value > max) value = max;
    if (value < min) value = min;
    return value;
}

bool StepResolution(int32_t& resolution, int32_t step, bool up, int32_t min, int32_t max) {
    if (step <= 0) return false;
    // Computed in 64 bits so a step near the int32 limits cannot overflow. At 300 with step 50 and
    // max 320, stepping up is refused.
    const int64_t next = int64_t{resolution} + (up ? step : -int64_t{step});
    if (up ? next > max : next < min) return false;
    resolution = static_cast<int32_t>(next);
    return true;
}

bool SelectionFits(const Rect& selection, int32_t width, int32_t height, int32_t imageWidth,
                   int32_t imageHeight) {
    // The test is strictly less: a selection at left 10 that is 90 wide does not fit a 100-pixel
    // image, since 100 is not below 100.
    return int64_t{selection.left} + width < imageWidth &&
           int64_t{selection.top} + height < imageHeight;
}

Rect MirrorSelection(const Rect& selection, int32_t imageWidth, int32_t imageHeight,
                     bool horizontally) {
    if (selection == Rect{}) return selection;
    Rect mirrored = selection;
    if (horizontally) {
        // Left and right swap roles: left 10 and right 40 in a 100-wide image become 60 and 90.
        mirrored.left = imageWidth - selection.right;
        mirrored.right = imageWidth - selection.left;
    } else {
        mirrored.top = imageHeight - selection.bottom;
        mirrored.bottom = imageHeight - selection.top;
    }
    return mirrored;
}

double ParseNumber(const std::string& text) {
    CNumbers numbers;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod reads a leading number and ignores the rest, so '2.5 cm' gives 2.5. Text with no
    // number, infinity or NaN gives 0.
    if (end == begin || !std::isfinite(value)) return 0;
    return value;
}

int32_t ParseResolution(const std::string& text) {
    // No sign is accepted, so '-5' gives 0. Digits stop at the first other character, so '300 dpi'
    // gives 300.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        digits = true;
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return digits ? static_cast<int32_t>(value) : 0;
}

}  // namespace vlx
