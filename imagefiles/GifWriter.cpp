// GIF files (87a signature), one picture, global colour table, LZW data.
#include <vector>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/GifLzw.h"
#include "imagefiles/OutputBuffer.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

// One row from the top as one palette index per byte.
void UnpackRow(const uint8_t* row, int bits, int32_t width, uint8_t* indices) {
    // Each byte of `indices` gets one pixel's palette index: 8-bit rows are copied, 4-bit rows
    // take the high nibble for even x and the low nibble for odd x, and 1-bit rows read the most
    // significant bit first (x = 5 reads bit 2 of row[0]); any other bit count leaves `indices`
    // untouched.
    switch (bits) {
        case 8:
            for (int32_t x = 0; x < width; ++x) indices[x] = row[x];
            break;
        case 4:
            for (int32_t x = 0; x < width; ++x)
                indices[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
            break;
        case 1:
            for (int32_t x = 0; x < width; ++x) indices[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            break;
    }
}

}  // namespace

bool WriteGif(const CImage& image, OutputBuffer& out) {
    auto view = ViewPicture(image);
    if (!view) return false;
    const DibLayout& l = view->layout;
    const int bits = l.bitCount;
    if (bits != 1 && bits != 4 && bits != 8) return false;
    // GIF holds the width and height as 16-bit little-endian fields, which Put16 writes low byte
    // first.
    if (l.width > 0xFFFF || l.height > 0xFFFF) return false;

    static constexpr uint8_t kSignature[] = {'G', 'I', 'F', '8', '7', 'a'};
    out.Write(kSignature);
    out.Put16(static_cast<uint16_t>(l.width));
    out.Put16(static_cast<uint16_t>(l.height));
    // Packed screen flags: 128 says a global table follows, bits 4-6 hold the colour resolution
    // minus one and bits 0-2 the table size as 2^(n+1); for 4 bits that is 128 + 48 + 3 = 179.
    out.Put(static_cast<uint8_t>(128 + 16 * (bits - 1) + (bits - 1)));
    // Background colour index 0, then pixel aspect ratio 0 (none given).
    out.Put(0);
    out.Put(0);
    const uint32_t tableSize = 1u << bits;
    for (uint32_t i = 0; i < tableSize; ++i) {
        // The table must hold exactly 2^bits entries, so any entry past the picture's own colours
        // is written as zero.
        const RgbQuad c = i < view->colourCount ? view->palette[i] : RgbQuad{};
        out.Put(c.red);
        out.Put(c.green);
        out.Put(c.blue);
    }
    uint32_t transparent = 0;
    if (image.GetTransparentColour(transparent)) {
        // Graphic control extension: introducer 33, label 249, four data bytes (flag 1 marks a
        // transparent index, delay 0, the index cut to 8 bits), then a zero terminator.
        const uint8_t extension[] = {33, 249, 4, 1, 0, 0, static_cast<uint8_t>(transparent), 0};
        out.Write(extension);
    }
    // Image descriptor: at 0,0, same size as the screen, flags 0 for no local table and no
    // interlacing.
    out.Put(44);
    out.Put16(0);
    out.Put16(0);
    out.Put16(static_cast<uint16_t>(l.width));
    out.Put16(static_cast<uint16_t>(l.height));
    out.Put(0);
    // The GIF minimum LZW code size is at least 2, so 1-bit pictures are coded as if they had 2
    // bits.
    const int minCodeSize = bits < 2 ? 2 : bits;
    out.Put(static_cast<uint8_t>(minCodeSize));

    GifSubBlockWriter blocks(out);
    LzwEncoder encoder(minCodeSize, blocks);
    std::vector<uint8_t> indices(static_cast<size_t>(l.width));
    for (int32_t y = 0; y < l.height; ++y) {
        const uint8_t* row = view->RowFromTop(y);
        if (bits == 8) {
            encoder.Add(row, static_cast<size_t>(l.width));
        } else {
            UnpackRow(row, bits, l.width, indices.data());
            encoder.Add(indices.data(), indices.size());
        }
    }
    encoder.Finish();
    // A zero-length block ends the image data, then 59 is the trailer.
    out.Put(0);
    out.Put(59);
    return out.Ok();
}

}  // namespace vlx
