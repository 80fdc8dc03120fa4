#pragma once
#include <cstdint>
#include <string>

#include "platform/MemoryBlock.h"

namespace vlx {

// What one scan is asked for. Geometry in inches from the bed's top-left
// corner; exposure in the protocol's units.
struct FlatbedScanSettings {
    double xDpi = 150, yDpi = 150;
    double left = 0, top = 0, right = 1, bottom = 1;
    int pixelType = 2;          // 0 black and white, 1 grey, 2 RGB, 3 palette
    int pixelFlavor = 0;        // 0: zero is black; 1: zero is white
    double brightness = 0;      // -1000 .. 1000
    double contrast = 0;        // -1000 .. 1000
    double gamma = 1;           // > 0
    bool autoBright = false;
};

// Pixel count of a scan along one axis: the length at that resolution,
// rounded, at least 1.
int64_t ScanPixels(double inches, double dpi);

class BedPicture;

// Scans the bed into a packed bitmap (from the C allocator, bottom row
// first): the picture lying on it, or the built-in test page when there is
// none. Empty when the bitmap would be too large to hold.
MemoryBlock ScanBed(const FlatbedScanSettings& settings, const BedPicture* picture);
inline MemoryBlock ScanTestPage(const FlatbedScanSettings& settings) { return ScanBed(settings, nullptr); }

// Writes a packed bitmap as a BMP file (file header, then the bitmap).
bool WriteBmpFile(const MemoryBlock& dib, const std::string& path);

}  // namespace vlx
