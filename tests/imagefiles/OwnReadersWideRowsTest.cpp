// The readers on rows wide enough for their whole-chunk stores: pixels the
// data leaves out (end of row, delta, end of the data) stay 0, runs keep
// their place across row ends, interlaced 8-bit GIFs land on their rows.
#include <gtest/gtest.h>

#include <random>

#include "TestPictures.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/GifLzw.h"
#include "imagefiles/PcxRunWindows.h"

namespace vlx {
namespace {

using testing::Bytes;

void Put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }

// Rows from the top, as the picture shows them.
std::vector<std::vector<uint32_t>> PixelsFromTop(const CImage& image) {
    std::vector<std::vector<uint32_t>> rows(image.GetHeight(), std::vector<uint32_t>(image.GetWidth()));
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) rows[y][x] = image.GetPixel(x, image.GetHeight() - 1 - y);
    return rows;
}

Bytes RleBitmap(int32_t w, int32_t h, int bits, const Bytes& data) {
    Bytes b{'B', 'M'};
    const uint32_t entries = 1u << bits;
    const uint32_t offset = 54 + 4 * entries;
    Put32(b, offset + static_cast<uint32_t>(data.size()));
    Put32(b, 0);
    Put32(b, offset);
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)}) Put32(b, v);
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(bits));
    for (uint32_t v : {bits == 8 ? 1u : 2u, uint32_t(data.size()), 2835u, 2835u, entries, 0u}) Put32(b, v);
    for (uint32_t i = 0; i < entries; ++i) Put32(b, i * 0x010101u);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(WideRows, RleEscapesAfterShortRunsLeaveTheRestBlank) {
    // RLE8, 100 x 3, rows from the bottom: three 5s, end of row; four
    // absolute pixels, a delta of 10, two 9s, end of bitmap. Bytes after the
    // end, as some writers leave, must not matter.
    Bytes data = {3, 5, 0, 0, 0, 4, 1, 2, 3, 4, 0, 2, 10, 0, 2, 9, 0, 1};
    data.resize(data.size() + 32, 0xEE);
    CImage image;
    ASSERT_TRUE(ReadBmp(RleBitmap(100, 3, 8, data), image));
    std::vector<std::vector<uint32_t>> expected(3, std::vector<uint32_t>(100, 0));
    expected[2][0] = expected[2][1] = expected[2][2] = 5;
    for (int x = 0; x < 4; ++x) expected[1][x] = x + 1u;
    expected[1][14] = expected[1][15] = 9;
    EXPECT_EQ(PixelsFromTop(image), expected);

    // RLE4, 41 x 2: one absolute pixel, then a run of seven 3 4 3 4 ...
    // starting on an odd pixel, end of row; one run pixel, then five
    // absolute pixels starting on an odd pixel, end of bitmap.
    data = {0, 3, 0x78, 0x90, 7, 0x34, 0, 0, 1, 0x50, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1};
    ASSERT_TRUE(ReadBmp(RleBitmap(41, 2, 4, data), image));
    expected.assign(2, std::vector<uint32_t>(41, 0));
    expected[1][0] = 7, expected[1][1] = 8, expected[1][2] = 9;
    for (int x = 3; x < 10; ++x) expected[1][x] = (x - 3) % 2 ? 4 : 3;
    expected[0][0] = 5;
    for (int x = 1; x < 6; ++x) expected[0][x] = static_cast<uint32_t>(x);
    EXPECT_EQ(PixelsFromTop(image), expected);
}

Bytes TargaRle(int32_t w, int32_t h, int depth, const Bytes& data) {
    Bytes b{0, uint8_t(depth == 8 ? 1 : 0), uint8_t(depth == 8 ? 9 : 10), 0, 0};
    Put16(b, depth == 8 ? 256 : 0);
    b.push_back(depth == 8 ? 24 : 0);
    Put32(b, 0);
    Put16(b, static_cast<uint32_t>(w));
    Put16(b, static_cast<uint32_t>(h));
    b.push_back(static_cast<uint8_t>(depth));
    b.push_back(0);
    if (depth == 8)
        for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(WideRows, TargaPacketsEndingEarlyLeaveTheRestBlank) {
    // 24-bit, 40 x 2, from the bottom: one raw pixel, a run of two, a raw
    // packet of three that crosses into the top row at pixel 38, a run of
    // two; then the data ends.
    const Bytes data = {0, 1, 2, 3, 0x81, 4, 5, 6};
    Bytes crossing = data;
    // Pixels 3..37 of the bottom row from one run of 35 pixels.
    crossing.insert(crossing.end(), {0x80 + 34, 0x0C, 0x0B, 0x0A});
    crossing.insert(crossing.end(), {2, 7, 7, 7, 8, 8, 8, 9, 9, 9, 0x81, 0x10, 0x20, 0x30});
    struct Case {
        Bytes data;
        std::vector<uint32_t> bottom, top;
    };
    std::vector<uint32_t> bottom(40, 0), top(40, 0);
    bottom[0] = 0x010203, bottom[1] = bottom[2] = 0x040506;
    const Case shortCase{data, bottom, top};
    for (int x = 3; x < 38; ++x) bottom[x] = 0x0C0B0A;
    bottom[38] = 0x070707, bottom[39] = 0x080808, top[0] = 0x090909, top[1] = top[2] = 0x102030;
    const Case longCase{crossing, bottom, top};
    for (const Case& c : {shortCase, longCase}) {
        CImage image;
        ASSERT_TRUE(ReadTarga(TargaRle(40, 2, 24, c.data), image));
        const auto rows = PixelsFromTop(image);
        EXPECT_EQ(rows[1], c.bottom);
        EXPECT_EQ(rows[0], c.top);
    }
    // 8-bit, 100 x 1: a run of three 7s, then the data ends.
    CImage image;
    ASSERT_TRUE(ReadTarga(TargaRle(100, 1, 8, {0x82, 7}), image));
    std::vector<uint32_t> row(100, 0);
    row[0] = row[1] = row[2] = 7;
    EXPECT_EQ(PixelsFromTop(image)[0], row);
}

// Random Targa run-length data, 8- and 24-bit: raw packets of one pixel and
// of many, short and long runs, going on across row ends; whole and cut at
// a random byte. Checked against a plain decoding, in which the pixels the
// data does not reach stay 0.
TEST(WideRows, TargaRandomPacketsMatchAPlainDecoding) {
    for (const int depth : {8, 24}) {
        std::mt19937 random(static_cast<uint32_t>(depth));
        const int32_t w = 301, h = 30;
        const size_t total = static_cast<size_t>(w) * h, size = depth / 8;
        Bytes data;
        for (size_t pixels = 0; pixels < total;) {
            const uint32_t kind = random() % 10;
            size_t count = kind < 4 ? 1 : kind < 8 ? 2 + random() % 4 : 1 + random() % 128;
            count = std::min(count, total - pixels);
            const bool run = kind >= 4 && kind < 9;
            data.push_back(static_cast<uint8_t>((run ? 128 : 0) + count - 1));
            for (size_t i = 0; i < (run ? 1 : count) * size; ++i) data.push_back(static_cast<uint8_t>(random()));
            pixels += count;
        }
        for (const size_t cut : {data.size(), data.size() / 3 + random() % 97}) {
            const Bytes part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
            std::vector<uint32_t> plain;
            const auto pixel = [&](size_t at) {
                return size == 1 ? part[at] : uint32_t{part[at]} << 16 | part[at + 1] << 8 | part[at + 2];
            };
            for (size_t at = 0; at < part.size() && plain.size() < total;) {
                const uint8_t header = part[at++];
                const size_t count = (header & 127u) + 1;
                if (header & 128) {
                    if (part.size() - at < size) break;
                    plain.insert(plain.end(), count, pixel(at));
                    at += size;
                } else {
                    for (size_t i = 0; i < count && part.size() - at >= size; ++i, at += size) plain.push_back(pixel(at));
                }
            }
            plain.resize(total, 0);
            CImage image;
            ASSERT_TRUE(ReadTarga(TargaRle(w, h, depth, part), image)) << depth << " " << cut;
            const auto got = PixelsFromTop(image);
            for (size_t i = 0; i < total; ++i)
                ASSERT_EQ(got[h - 1 - i / w][i % w], plain[i]) << depth << " " << cut << " pixel " << i;
        }
    }
}

TEST(WideRows, PcxRunsGoOnIntoTheNextRow) {
    // 8-bit, 20 x 3: one run of 45 covers two rows and five pixels of the
    // third, whose rest are literals; the palette follows.
    Bytes b(128, 0);
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
    b[8] = 19, b[10] = 2;
    b[65] = 1, b[66] = 20;
    b.insert(b.end(), {0xC0 + 45, 7});
    for (int x = 5; x < 20; ++x) b.push_back(static_cast<uint8_t>(x));
    b.push_back(12);
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    CImage image;
    ASSERT_TRUE(ReadPcx(b, image));
    std::vector<std::vector<uint32_t>> expected(3, std::vector<uint32_t>(20, 7));
    for (int x = 5; x < 20; ++x) expected[2][x] = static_cast<uint32_t>(x);
    EXPECT_EQ(PixelsFromTop(image), expected);
}

// A PCX run-length stream of `total` bytes: literals, runs of every count
// (0 to 63, values that look like counts included), and the bytes it stands
// for.
void RandomPcxStream(std::mt19937& random, size_t total, Bytes& stream, Bytes& plain) {
    while (plain.size() < total) {
        const uint32_t kind = random() % 10;
        if (kind < 4) {
            const auto v = static_cast<uint8_t>(random() % 0xC0);
            stream.push_back(v);
            plain.push_back(v);
            continue;
        }
        size_t count = kind < 6 ? 1 : kind < 9 ? 2 + random() % 8 : random() % 64;
        count = std::min(count, total - plain.size());
        const auto v = static_cast<uint8_t>(random());
        stream.insert(stream.end(), {static_cast<uint8_t>(0xC0 + count), v});
        plain.insert(plain.end(), count, v);
    }
}

// Random PCX streams, 8- and 24-bit: literals, runs of every count (0 to
// 63, value bytes that look like counts included) going on across row and
// plane ends, checked against a plain decoding. Long enough for the
// decoder's 64-byte windows, whose ends fall anywhere among the packets.
TEST(WideRows, PcxRandomStreamsMatchAPlainDecoding) {
    for (const int planes : {1, 3}) {
        for (const uint32_t seed : {1u, 2u, 3u}) {
            std::mt19937 random(seed * 7 + static_cast<uint32_t>(planes));
            const int32_t w = 301, h = 40;
            const size_t perLine = 302, rowBytes = perLine * static_cast<size_t>(planes);
            const size_t total = rowBytes * h;
            Bytes header(128, 0);
            header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 8;
            header[8] = static_cast<uint8_t>(w - 1), header[9] = static_cast<uint8_t>((w - 1) >> 8);
            header[10] = static_cast<uint8_t>(h - 1);
            header[65] = static_cast<uint8_t>(planes), header[66] = static_cast<uint8_t>(perLine),
            header[67] = static_cast<uint8_t>(perLine >> 8);
            Bytes stream, plain;
            RandomPcxStream(random, total, stream, plain);
            Bytes file = header;
            file.insert(file.end(), stream.begin(), stream.end());
            if (planes == 1) {
                file.push_back(12);
                for (int i = 0; i < 256; ++i) file.insert(file.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
            }
            CImage image;
            ASSERT_TRUE(ReadPcx(file, image)) << planes << " " << seed;
            const auto got = PixelsFromTop(image);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const uint8_t* line = plain.data() + rowBytes * y;
                    const uint32_t expected =
                        planes == 1 ? line[x] : uint32_t{line[2 * perLine + x]} << 16 | line[perLine + x] << 8 | line[x];
                    ASSERT_EQ(got[y][x], expected) << planes << " " << seed << " " << x << "," << y;
                }
            if (planes == 3) {
                // Cut short, the stream is refused.
                file.resize(128 + stream.size() / 2);
                EXPECT_FALSE(ReadPcx(file, image));
            }
        }
    }
}

#if defined(__x86_64__)
// Both builds of the window decoder, line by line over a random stream:
// every line they finish is the plain decoding's, and they finish all but
// the last few.
TEST(WideRows, PcxWindowDecodersMatchAPlainDecoding) {
    std::mt19937 random(11);
    Bytes stream, plain;
    const size_t line = 97;
    RandomPcxStream(random, line * 400, stream, plain);
    using Decode = bool (*)(PcxStream&, uint8_t*, size_t&, size_t);
    std::vector<Decode> decoders{PcxDecodeWindowsSse2};
    if (PcxAvx2Available()) decoders.push_back(PcxDecodeWindowsAvx2);
    if (PcxAvx512Available()) decoders.push_back(PcxDecodeWindowsAvx512);
    for (const Decode decode : decoders) {
        PcxStream st{stream.data(), stream.size(), 0};
        Bytes out(line + kPcxWindowSlack);
        size_t lines = 0;
        for (; lines < 400; ++lines) {
            size_t done = std::min(st.pending, line);
            std::fill_n(out.begin(), done, st.value);
            st.pending -= done;
            if (!decode(st, out.data(), done, line)) break;
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + line, plain.begin() + line * lines)) << lines;
        }
        EXPECT_GT(lines, 380u);
    }
}
#endif

TEST(WideRows, InterlacedEightBitGifLandsOnItsRows) {
    // 70 x 21 with 256 colours: flat stretches and noise, so that LZW
    // strings run across row ends; stored in interlaced order.
    const int w = 70, h = 21;
    Bytes rows(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y * w + x] = static_cast<uint8_t>(x < 40 ? y * 3 : (x * 131 + y * 71) % 251);
    Bytes order;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < h; y += step) order.insert(order.end(), rows.begin() + y * w, rows.begin() + (y + 1) * w);
    Bytes b{'G', 'I', 'F', '8', '7', 'a'};
    Put16(b, w);
    Put16(b, h);
    b.insert(b.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    b.push_back(0x2C);
    Put32(b, 0);
    Put16(b, w);
    Put16(b, h);
    b.insert(b.end(), {0x40, 8});
    const Bytes data = testing::WriteToBytes([&](OutputBuffer& out) {
        GifSubBlockWriter blocks(out);
        LzwEncoder encoder(8, blocks);
        encoder.Add(order.data(), order.size());
        encoder.Finish();
        return true;
    });
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), {0, 0x3B});
    CImage image;
    ASSERT_TRUE(ReadGif(b, image));
    ASSERT_EQ(image.GetBitCount(), 8);
    const auto got = PixelsFromTop(image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(got[y][x], rows[y * w + x]) << x << "," << y;
}

}  // namespace
}  // namespace vlx
