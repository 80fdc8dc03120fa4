/*
 * Helpers for the protocol's value formats: fixed-point reals converted to and from doubles and to
 * and from their raw 4-byte form, fixed-size strings padded with zeros, and the application's
 * identity record.
 */
#include "twain/TwainProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlx {

TwFix32 ToFix32(double value) {
    // Rounds to the nearest 1/65536. For 1.5 the sum is 98304.5, which truncates to 98304, so
    // whole is 1 and frac is 32768.
    const double scaled = std::trunc(value * 65536.0 + 0.5);
    // Out-of-range reals saturate rather than overflow the conversion.
    const double clamped = std::fmax(-2147483648.0, std::fmin(2147483647.0, scaled));
    const auto v = static_cast<int32_t>(clamped);
    TwFix32 fix;
    fix.whole = static_cast<int16_t>(v >> 16);
    fix.frac = static_cast<uint16_t>(v & 0xFFFF);
    return fix;
}

// frac is always added to whole, so whole -2 with frac 32768 reads back as -1.5.
double FromFix32(TwFix32 value) { return value.whole + value.frac / 65536.0; }

void SetProtocolString(char* field, size_t fieldSize, const char* text) {
    // A field of size zero is left untouched.
    if (fieldSize == 0) return;
    std::memset(field, 0, fieldSize);
    // At most fieldSize - 1 bytes are copied, so the last byte stays zero: a 40-character text in
    // a 34-byte field keeps 33 characters.
    const size_t length = std::min(std::strlen(text), fieldSize - 1);
    std::memcpy(field, text, length);
}

TwIdentity MakeIdentity(const char* versionInfo, const char* manufacturer,
                        const char* productFamily, const char* productName) {
    TwIdentity id{};
    id.version.majorNum = 1;
    id.version.minorNum = 0;
    id.version.language = tw::TWLG_USA;
    id.version.country = tw::TWCY_USA;
    SetProtocolString(id.version.info, sizeof id.version.info, versionInfo);
    id.protocolMajor = 1;
    id.protocolMinor = 6;
    id.supportedGroups = tw::DG_SUPPORTED;
    SetProtocolString(id.manufacturer, sizeof id.manufacturer, manufacturer);
    SetProtocolString(id.productFamily, sizeof id.productFamily, productFamily);
    SetProtocolString(id.productName, sizeof id.productName, productName);
    return id;
}

uint32_t Fix32Bits(TwFix32 value) {
    uint32_t bits;
    // Copies the four bytes in memory order, so a TwFix32 can travel in a 32-bit item field and
    // come back unchanged through Fix32FromBits.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TwFix32 Fix32FromBits(uint32_t bits) {
    TwFix32 value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace vlx
