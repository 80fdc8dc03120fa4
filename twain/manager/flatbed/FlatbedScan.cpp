/*
 * Produces the flatbed's scans as packed bitmaps. ScanBed maps each output column and row to a bed
 * position and draws each row in blue-green-red from the picture or the test page. It can pass the
 * row through one exposure curve, then converts it to the requested pixel type and stores it
 * bottom row first. Adjacent rows that share a row key are copied instead of drawn again.
 * FillPalette gives bitonal, grey and palette scans palettes that match ConvertRow's packing, and
 * WriteBmpFile puts a file header in front of such a bitmap.
 */
#include "twain/manager/flatbed/FlatbedScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/PackedBitmap.h"
#include "twain/manager/flatbed/BedPicture.h"
#include "twain/manager/flatbed/TestPage.h"

namespace vlx {

namespace {

// The exposure curve shared by the three channels; null when it changes
// nothing.
bool BuildCurve(const FlatbedScanSettings& s, uint8_t lo, uint8_t hi, uint8_t curve[256]) {
    bool identity = true;
    // A flat scan, where hi is not above lo, falls back to a span of 255, so the stretch never
    // divides by zero.
    const double span = hi > lo ? hi - lo : 255.0;
    for (int v = 0; v < 256; ++v) {
        // The steps run in a fixed order: stretch, contrast about mid-grey, brightness, clamp,
        // then gamma. With lo 40 and hi 200, v = 120 stretches to 127.5. Contrast 500 scales
        // distances from 128 by 1.5, and brightness 1000 adds a full 255.
        double x = s.autoBright ? (v - lo) * 255.0 / span : v;
        x = (x - 128.0) * (1000.0 + s.contrast) / 1000.0 + 128.0;
        x += s.brightness * 255.0 / 1000.0;
        x = std::clamp(x, 0.0, 255.0);
        // Gamma 2 lifts 64 to 255 times the square root of 64/255, about 128. A gamma of 1 or a
        // non-positive gamma is skipped.
        if (s.gamma > 0 && s.gamma != 1.0) x = 255.0 * std::pow(x / 255.0, 1.0 / s.gamma);
        curve[v] = static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L));
        identity = identity && curve[v] == v;
    }
    return !identity;
}

inline uint8_t Grey(const uint8_t* bgr) {
    // Integer luma weights on blue-green-red bytes; pure red (0, 0, 255) gives 76.
    return static_cast<uint8_t>((299 * bgr[2] + 587 * bgr[1] + 114 * bgr[0]) / 1000);
}

// The nearest colour of a 6 x 6 x 6 cube (levels 0, 51, ... 255); the 40
// remaining palette entries stay black.
inline int CubeLevel(int v) { return (v * 5 + 127) / 255; }
// Red counts 36, green 6 and blue 1, so white is index 215, and the cube palette is built in this
// same order. A level is v*5/255 rounded, so 128 maps to level 3.
inline uint8_t CubeIndex(const uint8_t* bgr) {
    return static_cast<uint8_t>(CubeLevel(bgr[2]) * 36 + CubeLevel(bgr[1]) * 6 + CubeLevel(bgr[0]));
}

void FillPalette(uint8_t* dib, int pixelType, int flavor) {
    RgbQuad* pal = DibPalette(dib);
    if (pixelType == 3) {
        for (int i = 0; i < 216; ++i)
            pal[i] = {static_cast<uint8_t>(i % 6 * 51), static_cast<uint8_t>(i / 6 % 6 * 51),
                      static_cast<uint8_t>(i / 36 * 51), 0};
        return;
    }
    // Grey and bitonal palettes are ramps. Flavor 1 reverses them while ConvertRow stores 255
    // minus the grey, so each pixel still shows its true shade even though zero now means white.
    const int entries = pixelType == 0 ? 2 : 256;
    for (int i = 0; i < entries; ++i) {
        int v = pixelType == 0 ? i * 255 : i;
        if (flavor == 1) v = 255 - v;
        const auto g = static_cast<uint8_t>(v);
        pal[i] = {g, g, g, 0};
    }
}

void ConvertRow(const uint8_t* bgr, int32_t width, int pixelType, int flavor, uint8_t* out) {
    switch (pixelType) {
        case 1:
            for (int32_t i = 0; i < width; ++i) {
                const uint8_t g = Grey(bgr + 3 * i);
                out[i] = flavor == 1 ? 255 - g : g;
            }
            break;
        case 3:
            for (int32_t i = 0; i < width; ++i) out[i] = CubeIndex(bgr + 3 * i);
            break;
        case 0: {
            // Packs eight pixels to a byte, with the first pixel in the top bit. The bytes are
            // cleared first because set bits are OR'ed in. A pixel is white at grey 128 or more.
            // Its bit is 1 for white under flavor 0 and for black under flavor 1, which in both
            // cases selects the matching palette entry.
            const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
            std::memset(out, 0, bytes);
            for (int32_t i = 0; i < width; ++i) {
                const bool white = Grey(bgr + 3 * i) >= 128;
                if (white != (flavor == 1)) out[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
            }
            break;
        }
        default:
            std::memcpy(out, bgr, static_cast<size_t>(width) * 3);
    }
}

}  // namespace

int64_t ScanPixels(double inches, double dpi) {
    // Rounds half up, so 8.5 inches at 150 dpi is 1275 pixels. Zero, negative or NaN lengths give
    // 1, and anything above 1e9 is capped.
    const double n = std::floor(inches * dpi + 0.5);
    if (!(n >= 1)) return 1;
    return n > 1e9 ? static_cast<int64_t>(1e9) : static_cast<int64_t>(n);
}

MemoryBlock ScanBed(const FlatbedScanSettings& s, const BedPicture* picture) {
    const int64_t width = ScanPixels(s.right - s.left, s.xDpi);
    const int64_t height = ScanPixels(s.bottom - s.top, s.yDpi);
    // Bitonal is 1 bit with 2 palette entries, RGB is 24 bits with none, and grey and palette
    // types are 8 bits with 256.
    const int bits = s.pixelType == 0 ? 1 : s.pixelType == 2 ? 24 : 8;
    const uint32_t entries = s.pixelType == 0 ? 2 : s.pixelType == 2 ? 0 : 256;
    MemoryBlock dib = CreateDib(width, height, bits, entries, DpiToPelsPerMeter(s.xDpi),
                                DpiToPelsPerMeter(s.yDpi));
    if (!dib) return dib;
    const auto layout = ValidateDib(dib.data(), dib.size());
    if (entries) FillPalette(dib.data(), s.pixelType, s.pixelFlavor);

    std::vector<int64_t> columns(static_cast<size_t>(width));
    // Holds each column's bed position. With a picture, these become picture columns once;
    // otherwise the vector is moved to the test page renderer, which happens only when no picture
    // needs it.
    for (int32_t i = 0; i < width; ++i) columns[i] = PageSamplePosition(s.left, s.xDpi, i);
    const std::vector<int32_t> pictureColumns = picture ? picture->ColumnsFor(columns) : std::vector<int32_t>{};
    const TestPageRenderer page(picture ? std::vector<int64_t>{} : std::move(columns));
    // Rows with the same key >= 0 are the same row.
    auto rowKey = [&](int64_t y) { return picture ? picture->RowAt(y) + 1 : page.RowKey(y); };
    auto render = [&](int64_t y, uint8_t* bgr) {
        if (picture)
            picture->RenderRow(picture->RowAt(y), pictureColumns, bgr);
        else
            page.RenderRow(y, bgr);
    };

    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    uint8_t lo = 0, hi = 255;
    // Auto brightness costs a full extra render pass. lo and hi are taken over every byte of every
    // channel, so a scan spanning 30 to 220 is stretched to 0..255.
    if (s.autoBright) {
        // Levels are stretched to the darkest and lightest values scanned.
        lo = 255;
        hi = 0;
        for (int32_t j = 0; j < height; ++j) {
            render(PageSamplePosition(s.top, s.yDpi, j), row.data());
            const auto [mn, mx] = std::minmax_element(row.begin(), row.end());
            lo = std::min(lo, *mn);
            hi = std::max(hi, *mx);
        }
    }
    uint8_t curve[256];
    const bool useCurve = BuildCurve(s, lo, hi, curve);

    uint8_t* bits0 = dib.data() + layout->bitsOffset;
    const size_t stride = layout->stride;
    // -1 never matches a key, so the first row is always drawn. Only the row just written is
    // compared, so a repeat is caught only when it is adjacent.
    int lastKey = -1;
    uint8_t* lastOut = nullptr;
    for (int32_t j = 0; j < height; ++j) {
        const int64_t y = PageSamplePosition(s.top, s.yDpi, j);
        // Row j, counted from the top of the scan, is stored at row height-1-j because the bitmap
        // holds its bottom row first.
        uint8_t* out = bits0 + static_cast<size_t>(height - 1 - j) * stride;
        const int key = rowKey(y);
        if (key >= 0 && key == lastKey) {
            std::memcpy(out, lastOut, stride);
            continue;
        }
        // 24-bit rows are drawn and curved directly in the bitmap. Other types go through the
        // scratch row, so the curve acts before the grey conversion and the threshold.
        uint8_t* bgr = bits == 24 ? out : row.data();
        render(y, bgr);
        if (useCurve)
            for (size_t k = 0; k < static_cast<size_t>(width) * 3; ++k) bgr[k] = curve[bgr[k]];
        if (bits != 24) ConvertRow(bgr, static_cast<int32_t>(width), s.pixelType, s.pixelFlavor, out);
        lastKey = key;
        lastOut = out;
    }
    return dib;
}

bool WriteBmpFile(const MemoryBlock& dib, const std::string& path) {
    const auto layout = ValidateDib(dib.data(), dib.size());
    if (!layout) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // The 14-byte file header adds to both the total size and the offset of the pixel bits; its
    // bytes 6 to 9 stay zero.
    const uint32_t fileSize = static_cast<uint32_t>(14 + layout->totalBytes);
    const uint32_t offBits = static_cast<uint32_t>(14 + layout->bitsOffset);
    uint8_t header[14] = {'B', 'M'};
    std::memcpy(header + 2, &fileSize, 4);
    std::memcpy(header + 10, &offBits, 4);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
              std::fwrite(dib.data(), 1, layout->totalBytes, file) == layout->totalBytes;
    // fclose is checked too, since buffered writes may fail only when flushed. A failed write
    // removes the partial file.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace vlx
