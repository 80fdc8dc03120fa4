// The RLE8 decoder (both of its inner loops) against a pixel-by-pixel
// reference, on hand-picked streams and on many random ones: runs of every
// length, absolute runs, row ends, deltas, wraps through the padding, data
// that ends early and runs past the picture.
#include <gtest/gtest.h>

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
// leaves its last row.
Decoded Reference(const Bytes& d, int32_t w, int32_t h) {
    const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
    Decoded out{false, Bytes(stride * static_cast<size_t>(h), 0)};
    size_t x = 0, y = 0, p = 0;
    const auto put = [&](uint8_t v) {
        if (x >= stride) x = 0, ++y;
        if (y >= static_cast<size_t>(h)) return;
        if (x < static_cast<size_t>(w)) out.bits[y * stride + x] = v;
        ++x;
    };
    for (;;) {
        if (p + 2 > d.size()) return out;
        const uint8_t n = d[p], v = d[p + 1];
        p += 2;
        if (n > 0) {
            for (int i = 0; i < n; ++i) put(v);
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
            if (p + v > d.size()) return out;
            for (int i = 0; i < v; ++i) put(d[p + i]);
            p += (v + 1u) & ~1u;
        }
        if (y >= static_cast<size_t>(h)) break;
    }
    out.ok = true;
    return out;
}

// On zero-filled rows, or on rows full of garbage where the decoder must set
// every byte itself.
Decoded Decode(const Bytes& d, int32_t w, int32_t h, bool cleared, Rle8Kernel kernel) {
    auto pic = BuildPicture(w, h, 8, 256);
    EXPECT_TRUE(pic.has_value());
    if (!cleared) std::memset(pic->block.data() + pic->layout.bitsOffset, 0xA5, pic->layout.imageBytes);
    Decoded out;
    out.ok = DecodeBmpRle(d, 0, false, *pic, cleared, kernel);
    const uint8_t* bits = pic->block.data() + pic->layout.bitsOffset;
    out.bits.assign(bits, bits + pic->layout.imageBytes);
    return out;
}

void ExpectAsReference(const Bytes& d, int32_t w, int32_t h, const std::string& what) {
    const Decoded expected = Reference(d, w, h);
    for (bool cleared : {true, false}) {
        for (Rle8Kernel kernel : {Rle8Kernel::Best, Rle8Kernel::Portable}) {
            const Decoded got = Decode(d, w, h, cleared, kernel);
            const std::string name = std::string(kernel == Rle8Kernel::Best ? "best" : "portable") +
                                     (cleared ? " cleared " : " unfilled ") + std::to_string(w) + "x" +
                                     std::to_string(h);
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
    for (const Case& c : cases) ExpectAsReference(c.data, c.w, c.h, c.what);
}

// Streams mostly of what files hold (short runs, runs of white, short
// absolute runs, row ends), salted with everything else.
Bytes RandomStream(std::mt19937& rng, size_t packets) {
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
            for (uint32_t k = 0; k < ((count + 1u) & ~1u); ++k) d.push_back(static_cast<uint8_t>(below(256)));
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

TEST(BmpRle8Decoder, RandomStreamsMatchTheReference) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < 400; ++i) {
        const int32_t w = static_cast<int32_t>(i % 3 == 0 ? 1 + rng() % 40 : 1 + rng() % 700);
        const int32_t h = static_cast<int32_t>(1 + rng() % 60);
        const Bytes d = RandomStream(rng, 50 + rng() % 1500);
        ExpectAsReference(d, w, h, "random stream " + std::to_string(i));
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace vlx
