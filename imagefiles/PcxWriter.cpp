// ZSoft PCX files, version 5, run-length encoded plane lines.
#include <algorithm>
#include <array>
#include <vector>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

// Writes a run as a count byte 0xC0 + n (n up to 63) followed by the value. A single byte below
// 0xC0 goes out bare, because it cannot be read as a count. For example, 5,5,5 becomes C3 05, and
// a lone 0xC5 becomes C1 C5.
void EncodePlaneLine(const uint8_t* line, size_t count, OutputBuffer& out) {
    size_t i = 0;
    while (i < count) {
        const uint8_t v = line[i];
        size_t n = 1;
        while (i + n < count && n < 63 && line[i + n] == v) ++n;
        if (n > 1 || v >= 0xC0) {
            out.Put(static_cast<uint8_t>(0xC0 + n));
            out.Put(v);
        } else {
            out.Put(v);
        }
        i += n;
    }
}

// Lays one picture row out as its plane lines, one after the other.
void SplitRow(const uint8_t* row, int bits, int32_t width, size_t perLine, uint8_t* lines) {
    // Zeroing first means the pad bytes past the width start clear, and so do the 4-bit plane
    // bits, which are only ever ORed in.
    std::fill(lines, lines + perLine * (bits == 24 ? 3 : bits == 4 ? 4 : 1), 0);
    switch (bits) {
        case 1:
            std::copy(row, row + (width + 7) / 8, lines);
            break;
        case 8:
            std::copy(row, row + width, lines);
            break;
        case 24:
            for (int32_t x = 0; x < width; ++x) {
                // Row pixels are stored blue, green, red, so the first plane gets the third byte
                // of each pixel.
                lines[x] = row[3 * x + 2];
                lines[perLine + x] = row[3 * x + 1];
                lines[2 * perLine + x] = row[3 * x];
            }
            break;
        case 4:
            for (int32_t x = 0; x < width; ++x) {
                // The even pixel is the high nibble. Bit k of the index sets this pixel's bit in
                // plane k, leftmost pixel in the most significant bit. For example, pixel 9 with
                // index 5 sets 0x40 of byte 1 in planes 0 and 2.
                const uint8_t index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
                const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
                for (int k = 0; k < 4; ++k)
                    if (index & (1 << k)) lines[k * perLine + (x >> 3)] |= mask;
            }
            break;
    }
}

}  // namespace

// Returns false for a picture that cannot be viewed or whose bit count has no PCX form; otherwise
// returns what the output buffer reports.
bool WritePcx(const CImage& image, OutputBuffer& out) {
    auto view = ViewPicture(image);
    if (!view) return false;
    const DibLayout& l = view->layout;
    const int bits = l.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    // Plane lines have an even length. At 1 and 4 bits a plane has one bit per pixel, so width 20
    // needs 3 bytes and is rounded to 4. At 8 and 24 bits, width 5 gives 6.
    const size_t perLine = bits <= 4 ? ((static_cast<size_t>(l.width) + 15) / 16) * 2
                                     : (static_cast<size_t>(l.width) + 1) & ~size_t{1};
    // The header holds width - 1, height - 1 and the line length in 16 bits.
    if (l.width > 0x10000 || l.height > 0x10000 || perLine > 0xFFFF) return false;
    const int planes = bits == 24 ? 3 : bits == 4 ? 4 : 1;

    // Manufacturer 10, version 5, encoding 1 (run-length), then the bits per pixel in one plane,
    // then the window from 0,0 to width-1, height-1.
    out.Put(10);
    out.Put(5);
    out.Put(1);
    out.Put(bits <= 4 ? 1 : 8);
    out.Put16(0);
    out.Put16(0);
    out.Put16(static_cast<uint16_t>(l.width - 1));
    out.Put16(static_cast<uint16_t>(l.height - 1));
    // Converts pixels per metre to pixels per inch, truncated: 3780 gives 96.
    out.Put16(static_cast<uint16_t>(static_cast<int32_t>(view->header.xPelsPerMeter * 0.0254)));
    out.Put16(static_cast<uint16_t>(static_cast<int32_t>(view->header.yPelsPerMeter * 0.0254)));
    std::array<uint8_t, 48> headerPalette{};
    // The 16-entry header palette is filled only for tables of 1 to 16 colours; every other case
    // leaves it zero.
    if (view->colourCount >= 1 && view->colourCount <= 16) {
        for (uint32_t i = 0; i < view->colourCount; ++i) {
            headerPalette[3 * i] = view->palette[i].red;
            headerPalette[3 * i + 1] = view->palette[i].green;
            headerPalette[3 * i + 2] = view->palette[i].blue;
        }
    }
    out.Write(headerPalette);
    out.Put(0);
    out.Put(static_cast<uint8_t>(planes));
    out.Put16(static_cast<uint16_t>(perLine));
    const int type = image.GetColourType();
    // Palette info is 2 for grey pictures and 1 otherwise. After it come a 640 by 480 screen size
    // and zero filler up to the 128-byte header size.
    out.Put16(type == Grey256 || type == Grey16 ? 2 : 1);
    out.Put16(640);
    out.Put16(480);
    for (int i = 0; i < 54; ++i) out.Put(0);

    std::vector<uint8_t> lines;
    lines.resize(perLine * static_cast<size_t>(planes));
    for (int32_t y = 0; y < l.height; ++y) {
        SplitRow(view->RowFromTop(y), bits, l.width, perLine, lines.data());
        // Each plane line is encoded on its own, so a run never crosses from one plane into the
        // next.
        for (int k = 0; k < planes; ++k) EncodePlaneLine(lines.data() + k * perLine, perLine, out);
    }
    // An 8-bit file always carries its 256-colour table, so that its colours
    // survive even when the picture uses fewer entries.
    if (bits == 8) {
        out.Put(12);
        for (uint32_t i = 0; i < 256; ++i) {
            const RgbQuad c = i < view->colourCount ? view->palette[i] : RgbQuad{};
            out.Put(c.red);
            out.Put(c.green);
            out.Put(c.blue);
        }
    }
    return out.Ok();
}

}  // namespace vlx
