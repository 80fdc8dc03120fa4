/*
 * Describes every per-source setting in one table and reads and writes the settings through a
 * SettingsStore section. kKeys holds, at the index of each SourceKey, the key's stored name, kind,
 * default and limits; InfoOf looks a key up by that index, and AcceptsValue applies the limits.
 * Reads fall back to the default whenever the stored value fails the check, and writes refuse such
 * values before the store is touched. Reals go to the store as C-locale text, which is parsed back
 * and checked before it is written.
 */
#include "twain/SourceSettings.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vlx {

namespace {

using K = SourceKey;
using Kind = SourceKeyKind;

// Range 0 .. 1, with default 0.
constexpr SourceKeyInfo Flag(K key, const char* name) {
    return {key, name, Kind::Flag, 0, nullptr, 0, 1, false, nullptr};
}
// Range 0 .. 2^32-1, whose bounds are exact as doubles, with default 0.
constexpr SourceKeyInfo Unsigned(K key, const char* name) {
    return {key, name, Kind::Unsigned, 0, nullptr, 0, 4294967295.0, false, nullptr};
}
constexpr SourceKeyInfo Signed(K key, const char* name, int32_t def, int32_t lo, int32_t hi) {
    return {key, name, Kind::Signed, def, nullptr, double(lo), double(hi), false, nullptr};
}
// Minimum 0 and no maximum; strict makes 0 itself refused.
constexpr SourceKeyInfo Real(K key, const char* name, const char* def, bool strict,
                             const char* format) {
    return {key, name, Kind::Real, 0, def, 0, 0, strict, format};
}

// The colour gains come from spin boxes whose range is 0 .. 32767.
constexpr std::array kKeys{
    Flag(K::UseManualResX, "UseManualResX"),
    Unsigned(K::SrcMinResX, "SrcMinResX"),
    Unsigned(K::SrcMaxResX, "SrcMaxResX"),
    Flag(K::UseManualResY, "UseManualResY"),
    Unsigned(K::SrcMinResY, "SrcMinResY"),
    Unsigned(K::SrcMaxResY, "SrcMaxResY"),
    Real(K::DimScanX, "DimScanX", "0.0", false, "%f"),
    Real(K::DimScanY, "DimScanY", "0.0", false, "%f"),
    Flag(K::DimScanForceManual, "DimScanForceManual"),
    Signed(K::SourceBrightness, "SourceBrightness", 0, -1000, 1000),
    Signed(K::SourceContrast, "SourceContrast", 0, -1000, 1000),
    Flag(K::UseGamma, "UseGamma"),
    Real(K::GammaValue, "GammaValue", "2.2", false, "%f"),
    Flag(K::InverseScannerColors, "InverseScannerColors"),
    Signed(K::SourceCorrectColorRouge, "SourceCorrectColorRouge", 1000, 0, 32767),
    Signed(K::SourceCorrectColorVert, "SourceCorrectColorVert", 1000, 0, 32767),
    Signed(K::SourceCorrectColorBleu, "SourceCorrectColorBleu", 1000, 0, 32767),
    Signed(K::HueCorrection, "HueCorrection", 0, -100, 100),
    Signed(K::SaturationCorrection, "SaturationCorrection", 0, -100, 100),
    Real(K::LogicalGammaCorrection, "LogicalGammaCorrection", "1.000", true, "%1.3f"),
    Signed(K::LogicalBrightnessAdjust, "LogicalBrightnessAdjust", 0, -100, 100),
    Signed(K::LogicalContrastAdjust, "LogicalContrastAdjust", 0, -100, 100),
};

// The static_assert below ties each entry's position to its key's value, and InfoOf relies on
// that, so a new key must go at the same place in the enum and in the table.
constexpr bool TableFollowsEnum() {
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (static_cast<size_t>(kKeys[i].key) != i) return false;
    return true;
}
static_assert(TableFollowsEnum());

// Only spaces and tabs are trimmed.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
    text = Trimmed(text);
    // std::from_chars refuses a leading '+', so one is removed here and a second one is refused.
    // For example, " +42 " gives 42 and "-7" gives -7, while "++4", "4x" and a value past the
    // int64 range give nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "%f" and "%1.3f" in the C locale whatever the process locale is: the
// program runs under a locale that may write a decimal comma.
std::string FormatReal(double value, const char* format) {
    // Only the exact format "%1.3f" gives three decimals; any other format gives six, so 2.2 with
    // "%f" is written as "2.200000".
    int precision = std::string_view(format) == "%1.3f" ? 3 : 6;
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::fixed, precision);
    // An empty text fails the parse in SetReal, so nothing is written.
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
}

}  // namespace

std::span<const SourceKeyInfo> SourceKeyTable() { return kKeys; }

const SourceKeyInfo& InfoOf(SourceKey key) { return kKeys[static_cast<size_t>(key)]; }

// from_chars in general format also accepts an exponent, so "1e3" reads as 1000. A decimal comma
// stops the parse early, so "2,2" is refused. "inf" and "nan" parse but then fail the finiteness
// check.
std::optional<double> ParseSettingsReal(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// For example, SourceBrightness refuses 1000.5 because it is not whole, and 1001 because it is
// above the range. A flag takes only 0 and 1. LogicalGammaCorrection, being strict, refuses 0,
// while GammaValue accepts it.
bool AcceptsValue(SourceKey key, double value) {
    const SourceKeyInfo& info = InfoOf(key);
    if (!std::isfinite(value)) return false;
    switch (info.kind) {
    case Kind::Flag:
        return value == 0 || value == 1;
    case Kind::Unsigned:
    case Kind::Signed:
        return value == std::trunc(value) && value >= info.minimum && value <= info.maximum;
    case Kind::Real:
        return info.strictMinimum ? value > info.minimum : value >= info.minimum;
    }
    return false;
}

bool SourceSettings::GetFlag(SourceKey key) const {
    // A key of any other kind reads as false.
    if (InfoOf(key).kind != Kind::Flag) return false;
    // A check box is on for any non-zero value.
    return store_.GetInt(section_, InfoOf(key).name, 0) != 0;
}

// No kind or range check is made here: a key of any kind is read as unsigned, with its table
// default.
uint32_t SourceSettings::GetUnsigned(SourceKey key) const {
    const SourceKeyInfo& info = InfoOf(key);
    return store_.GetUInt(section_, info.name, static_cast<uint32_t>(info.defaultInt));
}

int32_t SourceSettings::GetInt(SourceKey key) const {
    const SourceKeyInfo& info = InfoOf(key);
    if (info.kind == Kind::Real) return 0;
    int32_t value = store_.GetInt(section_, info.name, info.defaultInt);
    // Only Signed keys are range-checked on read, so a HueCorrection stored as 250 reads as 0.
    // Flag and Unsigned keys come back as stored.
    if (info.kind == Kind::Signed && !AcceptsValue(key, value)) return info.defaultInt;
    return value;
}

double SourceSettings::GetReal(SourceKey key) const {
    const SourceKeyInfo& info = InfoOf(key);
    // Keys of the integer kinds are returned through GetInt, as doubles.
    if (info.kind != Kind::Real) return GetInt(key);
    // Every default text in the table parses, so the default is known before the stored text is
    // looked at.
    double fallback = *ParseSettingsReal(info.defaultText);
    auto text = store_.GetString(section_, info.name, info.defaultText);
    auto value = ParseSettingsReal(text);
    // Text that does not parse, or that fails the check, falls back to the default. A GammaValue
    // stored as "2,2" reads as 2.2 this way, and a LogicalGammaCorrection stored as 0 reads as its
    // default.
    return value && AcceptsValue(key, *value) ? *value : fallback;
}

bool SourceSettings::SetFlag(SourceKey key, bool value) {
    if (InfoOf(key).kind != Kind::Flag) return false;
    // Stored as the integer 1 or 0.
    return store_.SetInt(section_, InfoOf(key).name, value ? 1 : 0);
}

// Also serves Flag keys, within 0 .. 1. For example, SetInt(SrcMaxResX, 4294967296) is refused,
// while SetInt(SourceContrast, -1000) is stored.
bool SourceSettings::SetInt(SourceKey key, int64_t value) {
    const SourceKeyInfo& info = InfoOf(key);
    if (info.kind == Kind::Real) return false;
    if (!AcceptsValue(key, static_cast<double>(value))) return false;
    // Unsigned values above 2^31-1 fit only the unsigned store call, which is why this branch is
    // separate.
    if (info.kind == Kind::Unsigned)
        return store_.SetUInt(section_, info.name, static_cast<uint32_t>(value));
    return store_.SetInt(section_, info.name, static_cast<int32_t>(value));
}

bool SourceSettings::SetReal(SourceKey key, double value) {
    const SourceKeyInfo& info = InfoOf(key);
    if (info.kind != Kind::Real || !AcceptsValue(key, value)) return false;
    std::string text = FormatReal(value, info.format);
    // The check holds for what is stored: 0.0004 written with three decimals
    // would be a gamma of 0.
    auto stored = ParseSettingsReal(text);
    if (!stored || !AcceptsValue(key, *stored)) return false;
    return store_.SetString(section_, info.name, text);
}

bool SourceSettings::SetText(SourceKey key, std::string_view text) {
    // Reals are parsed with ParseSettingsReal and must then pass the checks in SetReal.
    if (InfoOf(key).kind == Kind::Real) {
        auto value = ParseSettingsReal(text);
        return value && SetReal(key, *value);
    }
    auto value = ParseInteger(text);
    if (!value) return false;
    if (InfoOf(key).kind == Kind::Flag)
        return (*value == 0 || *value == 1) && SetFlag(key, *value == 1);
    return SetInt(key, *value);
}

// Each value falls back to its default on its own, so one bad stored value does not affect the
// others.
SourceCorrections SourceSettings::LoadCorrections() const {
    SourceCorrections c;
    c.inverseScannerColors = GetFlag(K::InverseScannerColors);
    c.sourceBrightness = GetInt(K::SourceBrightness);
    c.sourceContrast = GetInt(K::SourceContrast);
    c.useGamma = GetFlag(K::UseGamma);
    c.gammaValue = GetReal(K::GammaValue);
    c.gainRed = GetInt(K::SourceCorrectColorRouge);
    c.gainGreen = GetInt(K::SourceCorrectColorVert);
    c.gainBlue = GetInt(K::SourceCorrectColorBleu);
    c.hue = GetInt(K::HueCorrection);
    c.saturation = GetInt(K::SaturationCorrection);
    c.logicalGamma = GetReal(K::LogicalGammaCorrection);
    c.logicalBrightness = GetInt(K::LogicalBrightnessAdjust);
    c.logicalContrast = GetInt(K::LogicalContrastAdjust);
    return c;
}

}  // namespace vlx
