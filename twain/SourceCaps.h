#pragma once
#include <cstdint>
#include <string>

#include "twain/SourceSettings.h"

namespace vlx {

// Status ids of the probe (string-table ids) and their built-in texts.
enum SourceStatus : int {
    kStatusNone = 2000,
    kStatusBadIdentity = 2001,
    kStatusOffline = 2002,
    kStatusNotCompatible = 2003,
    kStatusNoPixelType = 2004,
    kStatusNoBedSize = 2006,
    kStatusBadResolutionsX = 2007,
    kStatusBadResolutionsY = 2008,
    kStatusResolutionsUnknown = 2009,
};

// The built-in French text of a status id; empty for an unknown id.
const char* SourceStatusText(int statusId);

// What the probe found out about the current source. Every field is reset at
// the start of each probe.
struct SourceCaps {
    std::string productName;  // also the source's settings section
    std::string productFamily;
    std::string manufacturer;
    bool valid = false;
    std::string statusText = SourceStatusText(kStatusNone);
    int statusId = kStatusNone;
    int32_t xMin = 0, xMax = 0, xStep = 0;  // dpi
    int32_t yMin = 0, yMax = 0, yStep = 0;
    bool manualResX = false;  // the range came from the settings
    bool manualResY = false;
    double bedWidth = 0;  // inches
    double bedHeight = 0;
    bool sizeFromSource = false;  // reported by the source, not set or measured
    bool pixelFlavourSet = false;
    bool uiControllable = false;
    bool autoBrightSupported = false;
    bool bmpFileTransfer = false;
    bool hasRgb = false, hasPalette = false, hasGrey = false, hasBlackWhite = false;
    SourceCorrections corrections;
};

// The record as text, one "field=value" line per field in the record's order:
// booleans 0/1, reals with three decimals (always a decimal point).
std::string FormatSourceCaps(const SourceCaps& caps);

}  // namespace vlx
