// Truevision Targa files, uncompressed or run-length encoded.
#include <cstring>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

// Packets never cross a row: runs of 2 to 128 equal pixels, every other
// pixel alone in a raw packet.
void EncodeTargaRow(const uint8_t* row, int32_t width, size_t pixelBytes, OutputBuffer& out) {
    auto same = [row, pixelBytes](int32_t a, int32_t b) {
        return std::memcmp(row + a * pixelBytes, row + b * pixelBytes, pixelBytes) == 0;
    };
    int32_t x = 0;
    while (x < width) {
        if (x + 1 < width && same(x, x + 1)) {
            int32_t n = 2;
            while (x + n < width && n < 128 && same(x, x + n)) ++n;
            out.Put(static_cast<uint8_t>(128 + n - 1));
            out.Write({row + x * pixelBytes, pixelBytes});
            x += n;
        } else {
            out.Put(0);
            out.Write({row + x * pixelBytes, pixelBytes});
            ++x;
        }
    }
}

}  // namespace

bool WriteTarga(const CImage& image, int rle, OutputBuffer& out) {
    auto view = ViewPicture(image);
    if (!view) return false;
    const DibLayout& l = view->layout;
    if ((l.bitCount != 8 && l.bitCount != 24) || (rle != 0 && rle != 1)) return false;
    if (l.width > 0xFFFF || l.height > 0xFFFF) return false;
    const bool mapped = l.bitCount == 8;
    const uint32_t mapLength = mapped ? view->colourCount : 0;
    out.Put(0);
    out.Put(mapped ? 1 : 0);
    out.Put(static_cast<uint8_t>((mapped ? 1 : 2) + (rle ? 8 : 0)));
    out.Put16(0);
    out.Put16(static_cast<uint16_t>(mapLength));
    out.Put(mapped ? 24 : 0);
    out.Put16(0);
    out.Put16(0);
    out.Put16(static_cast<uint16_t>(l.width));
    out.Put16(static_cast<uint16_t>(l.height));
    out.Put(static_cast<uint8_t>(l.bitCount));
    out.Put(0);
    for (uint32_t i = 0; i < mapLength; ++i) {
        out.Put(view->palette[i].blue);
        out.Put(view->palette[i].green);
        out.Put(view->palette[i].red);
    }
    const size_t pixelBytes = l.bitCount / 8;
    for (int32_t y = 0; y < l.height; ++y) {
        const uint8_t* row = view->RowFromBottom(y);
        if (rle)
            EncodeTargaRow(row, l.width, pixelBytes, out);
        else
            out.Write({row, pixelBytes * static_cast<size_t>(l.width)});
    }
    return out.Ok();
}

}  // namespace vlx
