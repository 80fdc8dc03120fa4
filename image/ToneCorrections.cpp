// Brightness, contrast, gamma, colour balance and negative: each is one
// table per channel, applied by ApplyToneTables.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/CImage.h"
#include "image/ToneTables.h"

namespace vlx {

namespace {

uint8_t Clamp(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The gain of brightness and contrast, in percent: a negative setting
// lowers it one for one, a positive one raises it `upStep` times as fast.
int64_t Gain(int n, int upStep) {
    return n <= 0 ? 100 + int64_t{n} : 100 + int64_t{upStep} * n;
}

}  // namespace

bool CImage::AdjustBrightness(int n) {
    if (!AcceptsTonalOperation(*this)) return false;
    if (n == 0) return true;
    const int64_t k = Gain(n, 2);
    uint8_t table[256];
    for (int64_t i = 0; i < 256; ++i) table[i] = Clamp(i * k / 100);
    return ApplyToneTables(*this, ToneTables::Uniform(table));
}

bool CImage::AdjustContrast(int n) {
    if (!AcceptsTonalOperation(*this)) return false;
    if (n == 0) return true;
    const int64_t k = Gain(n, 3);
    uint8_t table[256];
    for (int64_t i = 0; i < 256; ++i) table[i] = Clamp(128 + (i - 128) * k / 100);
    return ApplyToneTables(*this, ToneTables::Uniform(table));
}

bool CImage::AdjustGamma(double gamma) {
    if (!AcceptsTonalOperation(*this) || std::isnan(gamma) || gamma == 0.0) return false;
    if (gamma == 1.0) return true;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        const double v = std::pow(i / 255.0, 1.0 / gamma) * 255.0 + 0.5;
        // Clamped before the conversion: a negative gamma sends 0 to infinity.
        table[i] = v >= 255.0 ? 255 : (v > 0.0 ? static_cast<uint8_t>(v) : 0);
    }
    return ApplyToneTables(*this, ToneTables::Uniform(table));
}

bool CImage::AdjustColourBalance(uint32_t red, uint32_t green, uint32_t blue) {
    if (!AcceptsTonalOperation(*this)) return false;
    if (red == 1000 && green == 1000 && blue == 1000) return true;
    ToneTables t;
    // 64-bit products: a large gain must saturate, not wrap around.
    for (uint64_t i = 0; i < 256; ++i) {
        t.red[i] = static_cast<uint8_t>(std::min<uint64_t>(255, i * red / 1000));
        t.green[i] = static_cast<uint8_t>(std::min<uint64_t>(255, i * green / 1000));
        t.blue[i] = static_cast<uint8_t>(std::min<uint64_t>(255, i * blue / 1000));
    }
    return ApplyToneTables(*this, t);
}

bool CImage::Negative() {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    return ApplyToneTables(*this, ToneTables::Uniform(table));
}

}  // namespace vlx
