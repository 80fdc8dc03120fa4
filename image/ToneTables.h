#pragma once
#include <cstdint>

namespace vlx {

class CImage;

// One 256-entry table per channel, applied by every tonal correction.
struct ToneTables {
    uint8_t blue[256];
    uint8_t green[256];
    uint8_t red[256];

    // The same table on all three channels.
    static ToneTables Uniform(const uint8_t (&table)[256]);
};

// Applies the tables to the colour bytes of every pixel of a 24-bit picture
// (and to the transparent colour when one is set, so that it keeps matching
// its pixels), or to every palette entry of a 1-, 4- or 8-bit picture
// (pixels untouched, so a transparent index stays valid). Fails on an empty
// picture and on other bit counts.
bool ApplyToneTables(CImage& image, const ToneTables& tables);

// Whether the picture is one the tonal operations accept.
bool AcceptsTonalOperation(const CImage& image);

}  // namespace vlx
