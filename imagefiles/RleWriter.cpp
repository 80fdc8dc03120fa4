// Run-length compressed Windows bitmaps (RLE8 and RLE4).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "imagefiles/PictureAccess.h"

namespace vlx {

namespace {

constexpr int kMaxRun8 = 254;
constexpr int kMaxRun4 = 252;

// A run goes out as a count from 2 to 254 followed by the pixel. A literal of 3 to 254 pixels goes
// out as 0, the count, the pixels, and a pad byte when the count is odd. Shorter literals become
// runs of one, because 0 followed by 1 or 2 is an escape code. For example, 7,7,7,1,2,3,4,4
// becomes 03 07, 00 03 01 02 03 00, 02 04.
void EncodeRle8Row(const uint8_t* p, int w, OutputBuffer& out) {
    int i = 0;
    while (i < w) {
        if (i + 1 < w && p[i + 1] == p[i]) {
            int n = 2;
            while (i + n < w && n < kMaxRun8 && p[i + n] == p[i]) ++n;
            out.Put(static_cast<uint8_t>(n));
            out.Put(p[i]);
            i += n;
            continue;
        }
        // A literal stops before the first pixel that starts a run.
        int n = 0;
        while (i + n < w && n < kMaxRun8) {
            const int j = i + n;
            if (j + 1 < w && p[j] == p[j + 1]) break;
            ++n;
        }
        if (n > 2) {
            out.Put(0);
            out.Put(static_cast<uint8_t>(n));
            out.Write({p + i, static_cast<size_t>(n)});
            if (n & 1) out.Put(0);
        } else {
            for (int k = 0; k < n; ++k) {
                out.Put(1);
                out.Put(p[i + k]);
            }
        }
        i += n;
    }
}

// A run byte holds two nibbles a and b that alternate. seq counts how far that alternation holds,
// up to 252 pixels.
void EncodeRle4Row(const uint8_t* row, int w, OutputBuffer& out) {
    // Pixels beyond the row read as 0.
    auto px = [row, w](int x) -> uint8_t {
        if (x >= w) return 0;
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    };
    int m = 0;
    while (m < w) {
        const uint8_t a = px(m);
        const uint8_t b = px(m + 1);
        int seq = 1;
        while (seq < kMaxRun4 && px(m + seq) == ((seq & 1) ? b : a)) ++seq;
        // Four or more pixels go out as one count and byte. The count is cut at the row end,
        // because pixels past the end read as 0 and would otherwise extend the run.
        if (m + 1 < w && seq > 3) {
            const int n = std::min(seq, w - m);
            out.Put(static_cast<uint8_t>(n));
            out.Put(static_cast<uint8_t>(a << 4 | b));
            m += n;
            continue;
        }
        // Otherwise a literal grows two pixels at a time. It stops where the next pair repeats the
        // pair before it, because an alternating run can start there.
        int n = 2;
        for (int j = m + 2; j + 1 < w && n < kMaxRun4; j += 2) {
            if (px(j - 2) == px(j) && px(j - 1) == px(j + 1)) break;
            n += 2;
        }
        n = std::min(n, w - m);
        // A literal of three or more pixels goes out as 0 and the count, then two pixels per byte
        // with a zero low nibble at an odd end. A pad byte follows when the byte count is odd, so
        // 5 pixels take 3 bytes plus a pad.
        if (n > 2) {
            out.Put(0);
            out.Put(static_cast<uint8_t>(n));
            const int bytes = (n + 1) / 2;
            for (int k = 0; k < bytes; ++k) {
                const int x = m + 2 * k;
                const uint8_t lo = x + 1 < m + n ? px(x + 1) : 0;
                out.Put(static_cast<uint8_t>(px(x) << 4 | lo));
            }
            if (bytes & 1) out.Put(0);
            m += n;
        } else {
            out.Put(static_cast<uint8_t>(n));
            out.Put(static_cast<uint8_t>(a << 4 | b));
            m += 2;
        }
    }
}

// Overwrites a little-endian 32-bit field at an absolute file offset. Returns false when the seek
// or the write fails.
bool PatchSize(std::FILE* file, long at, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return std::fseek(file, at, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

}  // namespace

bool WriteRle(const CImage& image, OutputBuffer& out) {
    auto view = ViewPicture(image);
    if (!view) return false;
    const DibLayout& l = view->layout;
    if (l.bitCount != 4 && l.bitCount != 8) return false;
    // The file size field holds the uncompressed size, as for a plain bitmap.
    const uint64_t fileSize = l.imageBytes + 4ull * view->colourCount + 54;
    // The size field in the header holds only 32 bits.
    if (fileSize > 0xFFFFFFFFull) return false;
    out.Put('B');
    out.Put('M');
    out.Put32(static_cast<uint32_t>(fileSize));
    out.Put32(0);
    // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
    // colour.
    out.Put32(4 * view->colourCount + 54);
    BitmapInfoHeader h = view->header;
    // Compression code 1 marks RLE8 and code 2 marks RLE4.
    h.compression = l.bitCount == 8 ? 1 : 2;
    uint8_t raw[sizeof h];
    WriteInfoHeader(raw, h);
    out.Write(raw);
    out.Write({reinterpret_cast<const uint8_t*>(view->palette), 4u * view->colourCount});
    // The encoded size is known only at the end; it goes back into the
    // headers then (other readers refuse a size-image larger than the file).
    const long start = out.Flush() ? std::ftell(out.File()) : -1;
    for (int32_t y = 0; y < l.height; ++y) {
        if (l.bitCount == 8)
            EncodeRle8Row(view->RowFromBottom(y), l.width, out);
        else
            EncodeRle4Row(view->RowFromBottom(y), l.width, out);
        // 0 0 ends every line; the 0 1 after the last line ends the bitmap.
        out.Put(0);
        out.Put(0);
    }
    out.Put(0);
    out.Put(1);
    if (!out.Flush()) return false;
    const long end = start >= 0 ? std::ftell(out.File()) : -1;
    // The headers are patched only when both positions are known; otherwise the sizes already
    // written stay.
    if (end >= start && start >= 0) {
        // With 256 colours, for example, the headers begin 1078 bytes before the pixels. The file
        // size sits 2 bytes in and the image size 34 bytes in (14 bytes of file header plus 20
        // into the info header). Afterwards the position returns to the end.
        const long headerStart = start - static_cast<long>(54 + 4 * view->colourCount);
        if (!PatchSize(out.File(), headerStart + 2, static_cast<uint32_t>(end - headerStart)) ||
            !PatchSize(out.File(), headerStart + 34, static_cast<uint32_t>(end - start)) ||
            std::fseek(out.File(), end, SEEK_SET) != 0)
            return false;
    }
    return out.Ok();
}

}  // namespace vlx
