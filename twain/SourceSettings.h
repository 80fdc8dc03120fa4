#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/SettingsStore.h"

namespace vlx {

// The settings each scanner keeps in its own section, named after the
// source's product name. Every key has a kind, a default and the check a
// value must pass to be written; a value that fails its check is not written
// and the stored one stays.
enum class SourceKey {
    UseManualResX,
    SrcMinResX,
    SrcMaxResX,
    UseManualResY,
    SrcMinResY,
    SrcMaxResY,
    DimScanX,
    DimScanY,
    DimScanForceManual,
    SourceBrightness,
    SourceContrast,
    UseGamma,
    GammaValue,
    InverseScannerColors,
    SourceCorrectColorRouge,
    SourceCorrectColorVert,
    SourceCorrectColorBleu,
    HueCorrection,
    SaturationCorrection,
    LogicalGammaCorrection,
    LogicalBrightnessAdjust,
    LogicalContrastAdjust,
};

enum class SourceKeyKind {
    Flag,      // integer 0/1
    Unsigned,  // any 32-bit unsigned integer, read unsigned
    Signed,    // integer within [minimum, maximum], read with sign
    Real,      // real stored as text, at least `minimum` (or above it when strict)
};

struct SourceKeyInfo {
    SourceKey key;
    const char* name;
    SourceKeyKind kind;
    int32_t defaultInt;       // Flag, Unsigned, Signed
    const char* defaultText;  // Real: the stored form of the default
    double minimum;
    double maximum;           // Signed only
    bool strictMinimum;       // Real: the value must be above `minimum`
    const char* format;       // Real: printf format of the stored text
};

// The table of every per-source key, in the order of the configuration pages.
std::span<const SourceKeyInfo> SourceKeyTable();
const SourceKeyInfo& InfoOf(SourceKey key);

// Whether `value` passes the key's check. Flags accept 0 and 1.
bool AcceptsValue(SourceKey key, double value);

// Parses a real as the settings hold it: optional blanks, a decimal number in
// the C locale, optional blanks. Nothing for anything else, and for infinities
// and NaN.
std::optional<double> ParseSettingsReal(std::string_view text);

// The values a scan applies, read together (the probe keeps them).
struct SourceCorrections {
    bool inverseScannerColors = false;
    int32_t sourceBrightness = 0;
    int32_t sourceContrast = 0;
    bool useGamma = false;
    double gammaValue = 2.2;
    int32_t gainRed = 1000;  // thousandths
    int32_t gainGreen = 1000;
    int32_t gainBlue = 1000;
    int32_t hue = 0;         // percent of a turn
    int32_t saturation = 0;  // percent
    double logicalGamma = 1.0;
    int32_t logicalBrightness = 0;
    int32_t logicalContrast = 0;
};

// One source's section of the settings store.
class SourceSettings {
public:
    SourceSettings(SettingsStore& store, std::string section)
        : store_(store), section_(std::move(section)) {}

    const std::string& Section() const { return section_; }

    // Reads. A missing value, or a stored one the key's check would refuse
    // (hand-edited, or from another program), reads as the default.
    bool GetFlag(SourceKey key) const;
    uint32_t GetUnsigned(SourceKey key) const;
    int32_t GetInt(SourceKey key) const;
    double GetReal(SourceKey key) const;

    // Writes. Each returns true when the value was stored; false when the
    // key's check refused it or the store failed, and the old value stays.
    // The write must match the key's kind: SetInt serves Signed keys and
    // Unsigned ones (0 .. 2^32-1), SetFlag Flag keys, SetReal Real keys.
    bool SetFlag(SourceKey key, bool value);
    bool SetInt(SourceKey key, int64_t value);
    bool SetReal(SourceKey key, double value);
    // An edit box's text, parsed as the key's kind (flags take "0" or "1",
    // integers optional sign and decimal digits, reals as
    // ParseSettingsReal); text that does not parse is not written.
    bool SetText(SourceKey key, std::string_view text);

    SourceCorrections LoadCorrections() const;

private:
    SettingsStore& store_;
    std::string section_;
};

}  // namespace vlx
