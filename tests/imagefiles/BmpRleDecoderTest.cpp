// The RLE8 and RLE4 decoders (both inner loops, on cleared and uncleared
// rows) against a pixel-by-pixel reference, on hand-picked streams and on
// many random ones: runs of every length, absolute runs, row ends, deltas,
// wraps through the padding, data that ends early and runs past the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imagefiles/BmpRleDecoder.h"

namespace vlx {
namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    bool ok = false;
    Bytes bits;  // rows from the bottom, with their padding
};

// One pixel at a time: a pixel past the row's padding starts the next row,
// pixels in the padding are dropped, the picture is done once the cursor
// leaves its last row. 4-bit runs alternate the two nibbles of their byte.
Decoded Reference(const Bytes& d, int32_t w, int32_t h, int bits) {
    const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    const size_t capacity = stride * 8 / bits;
    Decoded out{false, Bytes(stride * static_cast<size_t>(h), 0)};
    size_t x = 0, y = 0, p = 0;
    const auto put = [&](uint8_t v) {
        if (x >= capacity) x = 0, ++y;
        if (y >= static_cast<size_t>(h)) return;
        if (x < static_cast<size_t>(w)) {
            uint8_t& byte = out.bits[y * stride + x * bits / 8];
            if (bits == 8) byte = v;
            else byte |= (x & 1) ? v : static_cast<uint8_t>(v << 4);
        }
        ++x;
    };
    const auto pixel = [&](const uint8_t* pairs, int k) -> uint8_t {
        if (bits == 8) return pairs[k];
        return (k & 1) ? pairs[k / 2] & 0x0F : pairs[k / 2] >> 4;
    };
    for (;;) {
        if (p + 2 > d.size()) return out;
        const uint8_t n = d[p], v = d[p + 1];
        p += 2;
        if (n > 0) {
            const uint8_t pair[2] = {v, v};
            for (int i = 0; i < n; ++i) put(bits == 8 ? v : pixel(pair, i % 2));
        } else if (v == 0) {
            x = 0, ++y;
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            if (p + 2 > d.size()) return out;
            const size_t moved = x + d[p];
            y += d[p + 1] + moved / static_cast<size_t>(w);
            x = moved % static_cast<size_t>(w);
            p += 2;
        } else {
            const size_t bytes = bits == 8 ? v : (v + 1u) / 2;
            if (p + bytes > d.size()) return out;
            for (int i = 0; i < v; ++i) put(pixel(&d[p], i));
            p += (bytes + 1) & ~size_t{1};
        }
        if (y >= static_cast<size_t>(h)) break;
    }
    out.ok = true;
    return out;
}

// On zero-filled rows, or on rows full of garbage where the decoder must set
// every byte itself.
Decoded Decode(const Bytes& d, int32_t w, int32_t h, int bits, bool cleared, RleKernel kernel) {
    auto pic = BuildPicture(w, h, bits, 1u << bits);
    EXPECT_TRUE(pic.has_value());
    if (!cleared) std::memset(pic->block.data() + pic->layout.bitsOffset, 0xA5, pic->layout.imageBytes);
    Decoded out;
    out.ok = DecodeBmpRle(d, 0, bits == 4, *pic, cleared, kernel);
    const uint8_t* row = pic->block.data() + pic->layout.bitsOffset;
    out.bits.assign(row, row + pic->layout.imageBytes);
    return out;
}

void ExpectAsReference(const Bytes& d, int32_t w, int32_t h, int bits, const std::string& what) {
    const Decoded expected = Reference(d, w, h, bits);
    for (bool cleared : {true, false}) {
        for (RleKernel kernel : {RleKernel::Best, RleKernel::Portable}) {
            const Decoded got = Decode(d, w, h, bits, cleared, kernel);
            const std::string name = std::string(kernel == RleKernel::Best ? "best" : "portable") +
                                     (cleared ? " cleared " : " unfilled ") + std::to_string(w) + "x" +
                                     std::to_string(h) + "x" + std::to_string(bits);
            EXPECT_EQ(got.ok, expected.ok) << what << " " << name;
            if (!expected.ok) continue;  // the reader drops the picture
            ASSERT_EQ(got.bits.size(), expected.bits.size());
            size_t first = 0;
            while (first < got.bits.size() && got.bits[first] == expected.bits[first]) ++first;
            EXPECT_EQ(first, got.bits.size()) << what << " " << name << ": first difference at byte " << first;
        }
    }
}

void Append(Bytes& d, std::initializer_list<uint8_t> bytes) { d.insert(d.end(), bytes); }

Bytes Repeat(std::initializer_list<uint8_t> packet, int times) {
    Bytes d;
    for (int i = 0; i < times; ++i) Append(d, packet);
    return d;
}

TEST(BmpRle8Decoder, HandPickedStreamsMatchTheReference) {
    struct Case {
        const char* what;
        int32_t w, h;
        Bytes data;
    };
    Bytes longRows = Repeat({200, 7, 0, 5, 1, 2, 3, 4, 5, 0, 1, 9}, 40);  // runs, absolute, short run
    Append(longRows, {0, 1});
    Bytes shortThenEnd = Repeat({3, 4}, 50);
    Append(shortThenEnd, {0, 0, 2, 6, 0, 2, 40, 1, 0, 1});  // stray bytes must not survive the escapes
    Bytes endsInRun = Repeat({255, 1, 1, 2}, 30);            // runs off the end of the picture
    Bytes wraps = Repeat({0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 131, 8}, 30);  // through the padding
    Append(wraps, {0, 1});
    Bytes cut = Repeat({5, 1, 0, 3, 9, 9, 9, 0}, 40);
    cut.resize(cut.size() - 3);  // an absolute run the data does not hold
    Bytes exactRow = Repeat({64, 3}, 10);
    Append(exactRow, {0, 0, 4, 4, 0, 2, 0, 0, 2, 5, 0, 0});  // row filled to its end, then a row end
    const std::vector<Case> cases = {
        {"long rows", 301, 40, longRows},
        {"short runs then escapes", 997, 4, shortThenEnd},
        {"runs past the picture", 64, 64, endsInRun},
        {"wraps through the padding", 33, 90, wraps},
        {"absolute run cut short", 120, 30, cut},
        {"row filled to its end", 640, 3, exactRow},
        {"width 1", 1, 300, Repeat({3, 8, 0, 0, 0, 2, 0, 1}, 60)},
        {"no end of bitmap", 400, 2, Repeat({100, 6}, 8)},
        {"data ends mid-picture", 400, 9, Repeat({100, 6}, 30)},
    };
    for (const Case& c : cases) ExpectAsReference(c.data, c.w, c.h, 8, c.what);
}

TEST(BmpRle4Decoder, HandPickedStreamsMatchTheReference) {
    struct Case {
        const char* what;
        int32_t w, h;
        Bytes data;
    };
    // Runs and absolute runs of odd lengths, so that every packet starts on
    // the other half of a byte than the one before.
    Bytes odd = Repeat({3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 1, 0x89, 7, 0xAB, 200, 0xCD}, 30);
    Append(odd, {0, 1});
    Bytes wraps = Repeat({0, 9, 0x12, 0x34, 0x56, 0x78, 0x90, 0, 133, 0xEF}, 30);  // through the padding
    Append(wraps, {0, 1});
    Bytes escapes = Repeat({5, 0x9A, 0, 3, 0x12, 0x30}, 40);
    Append(escapes, {0, 0, 1, 0x40, 0, 2, 7, 1, 3, 0x55, 0, 1});
    Bytes cut = Repeat({5, 0x11, 0, 7, 0x12, 0x34, 0x56, 0x70}, 40);
    cut.resize(cut.size() - 3);  // an absolute run the data does not hold
    const std::vector<Case> cases = {
        {"odd lengths", 301, 40, odd},
        {"wraps through the padding", 33, 90, wraps},
        {"escapes on odd pixels", 997, 4, escapes},
        {"absolute run cut short", 120, 30, cut},
        {"runs past the picture", 64, 64, Repeat({255, 0x21, 1, 0x30}, 40)},
        {"width 1", 1, 300, Repeat({3, 0x80, 0, 0, 0, 2, 0, 1}, 60)},
    };
    for (const Case& c : cases) ExpectAsReference(c.data, c.w, c.h, 4, c.what);
}

// Streams mostly of what files hold (short runs, runs of white, short
// absolute runs, row ends), salted with everything else.
Bytes RandomStream(std::mt19937& rng, size_t packets, int bits) {
    const auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    Bytes d;
    for (size_t i = 0; i < packets; ++i) {
        const uint32_t kind = below(100);
        if (kind < 55) {
            Append(d, {static_cast<uint8_t>(1 + below(8)), static_cast<uint8_t>(below(256))});
        } else if (kind < 75) {
            Append(d, {static_cast<uint8_t>(1 + below(255)), static_cast<uint8_t>(below(256))});
        } else if (kind < 90) {
            const uint8_t count = static_cast<uint8_t>(3 + (below(4) ? below(14) : below(253)));
            Append(d, {0, count});
            const uint32_t bytes = bits == 8 ? count : (count + 1u) / 2;
            for (uint32_t k = 0; k < ((bytes + 1u) & ~1u); ++k) d.push_back(static_cast<uint8_t>(below(256)));
        } else if (kind < 96) {
            Append(d, {0, 0});
        } else if (kind < 99) {
            Append(d, {0, 2, static_cast<uint8_t>(below(256)), static_cast<uint8_t>(below(3))});
        } else {
            Append(d, {0, 1});
        }
    }
    if (below(4) == 0) d.resize(below(static_cast<uint32_t>(d.size()) + 1));  // cut anywhere
    return d;
}

TEST(BmpRleDecoder, RandomStreamsMatchTheReference) {
    std::mt19937 rng(20240611);
    for (int bits : {8, 4}) {
        for (int i = 0; i < 400; ++i) {
            const int32_t w = static_cast<int32_t>(i % 3 == 0 ? 1 + rng() % 40 : 1 + rng() % 700);
            const int32_t h = static_cast<int32_t>(1 + rng() % 60);
            const Bytes d = RandomStream(rng, 50 + rng() % 1500, bits);
            ExpectAsReference(d, w, h, bits, "random stream " + std::to_string(i));
            if (HasFailure()) return;
        }
    }
}

// 4-bit streams shaped as files are, row after row of packets that fill
// the row and an end of row, on pictures large enough for the widest loop:
// noise as absolute runs (some holding pairs of black pixels, which read
// like escapes), runs of every length up to 255, rows cut short (a few
// pixels, or many, before the end of row), rows of one long absolute run, a
// delta now and then, and the data cut or the end of bitmap left out.
Bytes RowStream(std::mt19937& rng, int32_t w, int32_t h) {
    const auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    Bytes d;
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t shape = below(20);
        int32_t left = w;
        if (shape == 0) left = w - static_cast<int32_t>(below(static_cast<uint32_t>(w)));  // cut short anywhere
        if (shape == 1) left = std::max(0, w - 1 - static_cast<int32_t>(below(200)));   // a few pixels short
        while (left > 0) {
            const uint32_t kind = shape == 2 ? 99 : below(100);
            if (kind < 45) {
                const auto n = static_cast<uint8_t>(std::min<int32_t>(left, 1 + (below(3) ? below(24) : below(255))));
                Append(d, {n, static_cast<uint8_t>(below(256))});
                left -= n;
            } else if (kind < 97) {
                const auto n = static_cast<uint8_t>(std::min<int32_t>(left, 3 + (below(4) ? below(12) : below(124))));
                if (n < 3) {
                    Append(d, {n, 0x21});
                } else {
                    Append(d, {0, n});
                    const uint32_t bytes = (n + 1u) / 2;
                    for (uint32_t k = 0; k < ((bytes + 1u) & ~1u); ++k)
                        d.push_back(below(12) == 0 ? 0 : static_cast<uint8_t>(below(256)));
                }
                left -= n;
            } else if (kind < 98) {
                Append(d, {0, 2, static_cast<uint8_t>(below(4)), 0});
                left = 0;  // the rest of the row skipped
            } else {
                const auto n = static_cast<uint8_t>(std::min<int32_t>(left, 127 + below(129)));
                if (n < 3) break;
                Append(d, {0, n});  // too long for the widest loop's copies
                for (uint32_t k = 0; k < ((n + 1u) / 2 + 1u) / 2 * 2; ++k) d.push_back(static_cast<uint8_t>(below(256)));
                left -= n;
            }
        }
        Append(d, {0, 0});
    }
    if (below(3) != 0) Append(d, {0, 1});
    if (below(5) == 0) d.resize(below(static_cast<uint32_t>(d.size()) + 1));
    return d;
}

TEST(BmpRle4Decoder, FileShapedStreamsMatchTheReference) {
    std::mt19937 rng(20261213);
    for (int i = 0; i < 80; ++i) {
        // (Rows wider than the widest loop keeps from the picture's end, so
        // that it meets ends of rows on the last row too.)
        const bool wide = i % 4 == 3;
        const int32_t w = static_cast<int32_t>(wide ? 30000 + rng() % 20000 : i % 4 == 0 ? 2480 : 300 + rng() % 1700);
        const int32_t h = static_cast<int32_t>(wide ? 2 + rng() % 3 : 12 + rng() % 30);
        ExpectAsReference(RowStream(rng, w, h), w, h, 4, "file-shaped stream " + std::to_string(i));
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace vlx
