// Windows and OS/2 bitmap files: the picture's own block behind a file header.
#include <algorithm>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;

// The file header holds the 'BM' signature, the total file size, two reserved zero words, and the
// offset of the pixels from the start of the file.
void PutFileHeader(OutputBuffer& out, uint64_t fileSize, uint32_t pixelOffset) {
    out.Put('B');
    out.Put('M');
    out.Put32(static_cast<uint32_t>(fileSize));
    out.Put16(0);
    out.Put16(0);
    out.Put32(pixelOffset);
}

}  // namespace

bool WriteBmp(const CImage& image, OutputBuffer& out) {
    auto view = ViewPicture(image);
    if (!view) return false;
    // 54 is this 14-byte header plus the 40-byte info header. For 8 bits with 256 colours and 1000
    // image bytes, that gives 1000 + 1024 + 54 = 2078, with pixels at 1078.
    const uint64_t fileSize = view->layout.imageBytes + 4ull * view->colourCount + 54;
    // The header's size field is 32 bits.
    if (fileSize > 0xFFFFFFFFull) return false;
    PutFileHeader(out, fileSize, 4 * view->colourCount + 54);
    // The info header, colour table and pixels are copied straight from the block, never more
    // bytes than it holds.
    const size_t count = std::min<size_t>(fileSize - kFileHeaderSize, image.GetDibSize());
    out.Write({view->dib, count});
    return out.Ok();
}

bool WriteOs2Bmp(const CImage& image, OutputBuffer& out) {
    auto view = ViewPicture(image);
    if (!view) return false;
    const DibLayout& l = view->layout;
    // The core header has 16-bit sizes and knows only these depths.
    if (l.width > 0xFFFF || l.height > 0xFFFF) return false;
    if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 24) return false;
    // 26 is the file header plus the 12-byte core header, and colour entries take 3 bytes here.
    // With 256 colours the pixels start at 768 + 26 = 794.
    const uint64_t fileSize = l.imageBytes + 3ull * view->colourCount + 26;
    if (fileSize > 0xFFFFFFFFull) return false;
    PutFileHeader(out, fileSize, 3 * view->colourCount + 26);
    out.Put32(kCoreHeaderSize);
    out.Put16(static_cast<uint16_t>(l.width));
    out.Put16(static_cast<uint16_t>(l.height));
    out.Put16(view->header.planes);
    out.Put16(view->header.bitCount);
    // Each entry is written as blue, green, red, and the fourth byte of the quad is dropped.
    for (uint32_t i = 0; i < view->colourCount; ++i) {
        out.Put(view->palette[i].blue);
        out.Put(view->palette[i].green);
        out.Put(view->palette[i].red);
    }
    out.Write({view->bits, l.imageBytes});
    return out.Ok();
}

}  // namespace vlx
