// Truevision Targa files, uncompressed or run-length encoded.
#include <cstring>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

// One pixel (a palette index, or blue, green, red) as a number.
template <size_t kBytes>
uint32_t PixelAt(const uint8_t* row, int32_t x) {
    if constexpr (kBytes == 1) return row[x];
    const uint8_t* p = row + 3 * static_cast<size_t>(x);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

// Packets never cross a row: runs of 2 to 128 equal pixels, every other
// pixel alone in a raw packet.
template <size_t kBytes>
void EncodeTargaRow(const uint8_t* row, int32_t width, OutputBuffer& out) {
    int32_t x = 0;
    while (x < width) {
        const uint32_t pixel = PixelAt<kBytes>(row, x);
        int32_t n = 1;
        while (n < 128 && x + n < width && PixelAt<kBytes>(row, x + n) == pixel) ++n;
        out.Put(n > 1 ? static_cast<uint8_t>(128 + n - 1) : 0);
        for (size_t k = 0; k < kBytes; ++k) out.Put(static_cast<uint8_t>(pixel >> (8 * k)));
        x += n;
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
    if (!rle && l.stride == pixelBytes * static_cast<size_t>(l.width)) {
        // Rows without padding: the block is the file's pixel data as it stands.
        out.Write({view->bits, l.imageBytes});
        return out.Ok();
    }
    for (int32_t y = 0; y < l.height; ++y) {
        const uint8_t* row = view->RowFromBottom(y);
        if (rle && pixelBytes == 1)
            EncodeTargaRow<1>(row, l.width, out);
        else if (rle)
            EncodeTargaRow<3>(row, l.width, out);
        else
            out.Write({row, pixelBytes * static_cast<size_t>(l.width)});
    }
    return out.Ok();
}

}  // namespace vlx
