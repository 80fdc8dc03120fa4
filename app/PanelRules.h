#pragma once
#include <cstdint>
#include <string>

#include "platform/Geometry.h"

namespace vlx {

// The arithmetic of the control panel: units, the sizes shown for the
// selection, the memory size of the final image and the resolution rules.
// Sizes in pixels are those of the preview image; its resolutions come as
// pixels per metre, as the picture stores them.

enum PanelUnits : int {
    kUnitInches = 0,
    kUnitCentimetres = 1,
    kUnitPicas = 2,
    kUnitPoints = 3,
    kUnitTwips = 4,
    kUnitPixels = 5,
};
inline constexpr int kUnitCount = 6;

// Inches per unit; 0 for pixels, which depend on a resolution.
double InchesPerUnit(int units);

// The text of a size in `units`: two decimals for inches and centimetres,
// one for picas, points and twips, a whole number for pixels.
std::string FormatSize(int units, double value);

// What the size arrows add or remove: 0.01 inch, 0.1 cm, 1 of other units.
double SizeStep(int units);

// The size of `pixels` preview pixels in `units`. `ppm` is the preview's
// resolution on that axis, `resolution` the scan resolution (pixels only).
// A zero resolution gives 0.
double PixelsToUnits(int units, int32_t pixels, int32_t ppm, int32_t resolution);

// The other way: a size typed in `units` as preview pixels, rounded.
int32_t UnitsToPixels(int units, double size, int32_t ppm, int32_t resolution);

// The size of the final image at the destination resolution; 0 when that
// resolution is 0.
double DestinationSize(double size, int32_t resolution, int32_t destResolution);

// A typed size (in units) from a destination size.
double SizeFromDestination(double destSize, int32_t resolution, int32_t destResolution);

// Bytes of the final image for an image type (0..5) and a size in `units`
// scanned at resX x resY.
double MemoryBytes(int imageType, int units, double width, double height, int32_t resX,
                   int32_t resY);

// The memory size label: `megaFormat` ("%.02f Mo") from 1 MiB, else
// `kiloFormat` ("%.02f ko"). A format that is not one real-number conversion
// is replaced by the built-in one.
std::string FormatMemory(double bytes, const std::string& megaFormat,
                         const std::string& kiloFormat);

// Formats one real number with a printf-style format that must hold exactly
// one %f/%e/%g conversion (with flags, width and precision) and "%%" escapes.
// Returns false, writing nothing, for any other format.
bool FormatReal(const std::string& format, double value, std::string& out);

// Scan resolutions kept while the proportion lock holds the destination size.
int32_t LockedResolution(int32_t destResolution, double lockedDestSize, double size);
// In pixel units the typed number of pixels holds, over the selection's size
// in inches; `rounding` is 0.05 across and 0.5 down.
int32_t LockedPixelResolution(double typedPixels, double inches, double rounding);

int32_t ClampResolution(int32_t value, int32_t min, int32_t max);

// One arrow step of a resolution: false (and no change) when the step would
// leave min..max or is not positive.
bool StepResolution(int32_t& resolution, int32_t step, bool up, int32_t min, int32_t max);

// A selection of that size, kept at its top-left corner, fits inside an
// image of imageWidth x imageHeight.
bool SelectionFits(const Rect& selection, int32_t width, int32_t height, int32_t imageWidth,
                   int32_t imageHeight);

// The selection mirrored with the picture across its width (horizontally) or
// height; the empty selection (0,0,0,0) stays as it is.
Rect MirrorSelection(const Rect& selection, int32_t imageWidth, int32_t imageHeight,
                     bool horizontally);

// Parses the number at the start of an edit's text (like the dialog's own
// reading of a number); 0 when there is none.
double ParseNumber(const std::string& text);
// An edit's text as an unsigned number; 0 when it is not one.
int32_t ParseResolution(const std::string& text);

}  // namespace vlx
