// The GIF LZW decoder on its own: strings that run to and across row ends
// at every width around its chunk size, rows in any order, a table that
// stays full without a clear code, the smallest code size, and damaged
// data that ends the decoding without writing outside the rows.
#include <gtest/gtest.h>

#include <random>

#include <sys/mman.h>
#include <unistd.h>

#include "TestPictures.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/GifLzw.h"
#include "imagefiles/GifLzwDecoder.h"

namespace vlx {
namespace {

using testing::Bytes;

// Sub-blocks of LZW data as the writer stores them, with the terminator.
Bytes Encode(int minCodeSize, const Bytes& pixels) {
    return testing::WriteToBytes([&](OutputBuffer& out) {
        GifSubBlockWriter blocks(out);
        LzwEncoder encoder(minCodeSize, blocks);
        encoder.Add(pixels.data(), pixels.size());
        encoder.Finish();
        out.Put(0);
        return true;
    });
}

// Rows of `w` pixels inside one block, with guard bytes after each row and
// around the block; `order` gives the block row each stream row goes to.
struct GuardedRows {
    static constexpr int kGuard = 80;
    static constexpr uint8_t kMark = 0xA5;
    int w, stride;
    Bytes block;
    std::vector<uint8_t*> rows;

    GuardedRows(int width, const std::vector<int>& order)
        : w(width), stride(width + kGuard), block(size_t(stride) * order.size() + 2 * kGuard, kMark) {
        for (int n : order) rows.push_back(block.data() + kGuard + size_t(stride) * n);
        // Inside the rows: something else than what the data decodes to.
        for (uint8_t* row : rows) std::fill(row, row + w, uint8_t(0x5A));
    }
    // Stream pixel i.
    uint8_t At(size_t i) const { return rows[i / w][i % w]; }
    bool GuardsIntact() const {
        for (size_t i = 0; i < block.size(); ++i) {
            const size_t inBlock = i < kGuard ? stride : (i - kGuard) % stride;
            if ((i < kGuard || i >= block.size() - kGuard || inBlock >= size_t(w)) && block[i] != kMark) return false;
        }
        return true;
    }
};

std::vector<int> BottomUp(int h) {
    std::vector<int> order;
    for (int y = h - 1; y >= 0; --y) order.push_back(y);
    return order;
}

std::vector<int> Interlaced(int h) {
    std::vector<int> order;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < h; y += step) order.push_back(y);
    return order;
}

// Stream pixels of a few kinds: long flat runs (long strings, and codes
// naming the string being defined, across row ends), noise (literals and
// short strings, table resets), stripes (strings of every length).
Bytes Pixels(int kind, size_t count, int colours) {
    std::mt19937 random(static_cast<uint32_t>(count * 7 + kind));
    Bytes p(count);
    for (size_t i = 0; i < count; ++i) {
        switch (kind) {
            case 0: p[i] = static_cast<uint8_t>((i / 997) % colours); break;
            case 1: p[i] = static_cast<uint8_t>(random() % colours); break;
            default: p[i] = static_cast<uint8_t>(random() % 29 == 0 ? random() % colours : (i / 13) % colours); break;
        }
    }
    return p;
}

TEST(GifLzwDecoder, DecodesEveryWidthAroundItsChunksInAnyRowOrder) {
    const struct {
        int w, h, minCodeSize;
    } shapes[] = {{1, 40, 2}, {7, 9, 3}, {63, 11, 8}, {64, 12, 8}, {65, 9, 8}, {66, 10, 4},
                  {129, 8, 8}, {300, 47, 8}, {2480, 3, 8}, {5, 300, 1}};
    for (const auto& s : shapes) {
        for (int kind = 0; kind < 3; ++kind) {
            const Bytes pixels = Pixels(kind, size_t(s.w) * s.h, 1 << std::min(s.minCodeSize, 8));
            const Bytes data = Encode(s.minCodeSize, pixels);
            for (bool interlaced : {false, true}) {
                // The path this processor takes, and the one every processor can.
                for (auto decode : {LzwDecode, LzwDecodePortable}) {
                    GuardedRows out(s.w, interlaced ? Interlaced(s.h) : BottomUp(s.h));
                    size_t pos = 0;
                    ASSERT_EQ(decode(data, pos, s.minCodeSize, out.rows, s.w), pixels.size())
                        << s.w << "x" << s.h << " kind " << kind;
                    EXPECT_EQ(pos, data.size());
                    for (size_t i = 0; i < pixels.size(); ++i)
                        ASSERT_EQ(out.At(i), pixels[i]) << s.w << "x" << s.h << " kind " << kind << " pixel " << i;
                    EXPECT_TRUE(out.GuardsIntact()) << s.w << "x" << s.h << " kind " << kind;
                }
            }
        }
    }
}

TEST(GifLzwDecoder, ReadsNothingPastTheHighestRow) {
    // Rows packed without padding at the very end of a mapping, followed by
    // a page that may not be read: strings near the end of the highest row
    // (the first in the stream) fault if their copies read past it.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (int w : {61, 64, 70, 300}) {
        for (int kind : {0, 2}) {
            const int h = 40;
            const Bytes pixels = Pixels(kind, size_t(w) * h, 16);
            const Bytes data = Encode(4, pixels);
            const size_t bytes = size_t(w) * h, span = (bytes + page - 1) / page * page;
            void* map = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ASSERT_NE(map, MAP_FAILED);
            ASSERT_EQ(mprotect(static_cast<uint8_t*>(map) + span, page, PROT_NONE), 0);
            uint8_t* const block = static_cast<uint8_t*>(map) + span - bytes;
            std::vector<uint8_t*> rows;
            for (int n = 0; n < h; ++n) rows.push_back(block + size_t(w) * (h - 1 - n));
            for (auto decode : {LzwDecode, LzwDecodePortable}) {
                size_t pos = 0;
                ASSERT_EQ(decode(data, pos, 4, rows, w), pixels.size()) << w << " kind " << kind;
                for (size_t i = 0; i < pixels.size(); ++i)
                    ASSERT_EQ(rows[i / w][i % w], pixels[i]) << w << " kind " << kind << " pixel " << i;
            }
            munmap(map, span + page);
        }
    }
}

// Packs codes least significant bit first, each with its width.
class CodeWriter {
public:
    void Put(uint32_t code, int width) {
        acc_ |= uint64_t{code} << bits_;
        for (bits_ += width; bits_ >= 8; bits_ -= 8, acc_ >>= 8) bytes_.push_back(static_cast<uint8_t>(acc_));
    }
    // In sub-blocks of 255 bytes, with the terminator.
    Bytes Finish() {
        if (bits_ > 0) bytes_.push_back(static_cast<uint8_t>(acc_));
        Bytes out;
        for (size_t p = 0; p < bytes_.size(); p += 255) {
            const size_t n = std::min<size_t>(255, bytes_.size() - p);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), bytes_.begin() + p, bytes_.begin() + p + n);
        }
        out.push_back(0);
        return out;
    }

private:
    Bytes bytes_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

TEST(GifLzwDecoder, FullTableWithoutClearKeepsItsStrings) {
    // Minimum code size 2: literals 0..3 only, each defining the string of
    // the one before and its own pixel, until codes 6..4095 are all taken;
    // then codes of 12 bits name those two-pixel strings, with no clear.
    CodeWriter codes;
    Bytes expected;
    uint32_t next = 6;
    int width = 3;
    for (int n = 0; n < 4091; ++n) {
        const uint32_t literal = (n * 7 + n / 5) % 4;
        codes.Put(literal, width);
        expected.push_back(static_cast<uint8_t>(literal));
        if (n > 0 && next < 4096 && ++next == (1u << width) && width < 12) ++width;
    }
    ASSERT_EQ(next, 4096u);
    // Code c (6 <= c < 4096) is pixels c - 6 and c - 5 of the stream.
    for (uint32_t c : {4095u, 6u, 2000u, 4095u, 1234u}) {
        codes.Put(c, 12);
        expected.insert(expected.end(), {expected[c - 6], expected[c - 5]});
    }
    const Bytes data = codes.Finish();
    const int w = 1367, h = 3;
    ASSERT_EQ(expected.size(), size_t(w) * h);
    GuardedRows out(w, BottomUp(h));
    size_t pos = 0;
    ASSERT_EQ(LzwDecode(data, pos, 2, out.rows, w), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(out.At(i), expected[i]) << i;
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(GifLzwDecoder, SubBlocksOfAnySizeReadAsOneStream) {
    // A stream of several kilobytes split again into sub-blocks of 1 to 255
    // bytes, followed by other blocks that the position must end before.
    const int w = 300, h = 47;
    const Bytes pixels = Pixels(1, size_t(w) * h, 256);
    const Bytes encoded = Encode(8, pixels);
    Bytes joined;
    for (size_t p = 0; encoded[p] != 0; p += 1 + encoded[p])
        joined.insert(joined.end(), encoded.begin() + p + 1, encoded.begin() + p + 1 + encoded[p]);
    ASSERT_GT(joined.size(), 8000u);
    Bytes data{0x21, 0xFE};  // what comes before the image data
    const size_t start = data.size();
    for (size_t p = 0, k = 0; p < joined.size(); ++k) {
        static constexpr size_t kSizes[] = {1, 255, 2, 17, 254, 3, 128};
        const size_t n = std::min(kSizes[k % 7], joined.size() - p);
        data.push_back(static_cast<uint8_t>(n));
        data.insert(data.end(), joined.begin() + p, joined.begin() + p + n);
        p += n;
    }
    data.push_back(0);
    const size_t after = data.size();
    data.insert(data.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x3B});
    GuardedRows out(w, BottomUp(h));
    size_t pos = start;
    ASSERT_EQ(LzwDecode(data, pos, 8, out.rows, w), pixels.size());
    EXPECT_EQ(pos, after);
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(out.At(i), pixels[i]) << i;
}

TEST(GifLzwDecoder, DamagedDataStopsWhereItBreaks) {
    // 3 x 4 at minimum code size 2 (clear 4, end 5, widths from 3 bits).
    const int w = 3, h = 4;
    const auto decode = [&](const Bytes& data, GuardedRows& out) {
        size_t pos = 0;
        return LzwDecode(data, pos, 2, out.rows, w);
    };
    const struct {
        const char* what;
        std::vector<uint32_t> codes;  // all 3 bits wide
        size_t produced;
    } cases[] = {
        {"code past the table", {1, 7}, 1},
        {"string code first", {6}, 0},
        {"string code after a clear", {1, 4, 6}, 1},
        {"end code early", {1, 6, 5, 1}, 3},
        {"clear codes only", {4, 4, 4, 5}, 0},
    };
    for (const auto& c : cases) {
        CodeWriter codes;
        for (uint32_t code : c.codes) codes.Put(code, 3);
        GuardedRows out(w, BottomUp(h));
        EXPECT_EQ(decode(codes.Finish(), out), c.produced) << c.what;
        EXPECT_TRUE(out.GuardsIntact()) << c.what;
    }

    // Data cut short at every byte of a real stream: what is decoded is
    // the start of the picture, and nothing lands outside the rows.
    const Bytes pixels = Pixels(2, 40 * 30, 4);
    const Bytes data = Encode(2, pixels);
    for (size_t cut = 0; cut < data.size(); cut += 3) {
        const Bytes part(data.begin(), data.begin() + cut);
        for (auto decode : {LzwDecode, LzwDecodePortable}) {
            GuardedRows out(40, Interlaced(30));
            size_t pos = 0;
            const size_t produced = decode(part, pos, 2, out.rows, 40);
            EXPECT_LE(pos, part.size());
            ASSERT_LE(produced, pixels.size());
            for (size_t i = 0; i < produced; ++i) ASSERT_EQ(out.At(i), pixels[i]) << "cut " << cut << " pixel " << i;
            ASSERT_TRUE(out.GuardsIntact()) << "cut " << cut;
        }
    }
}

TEST(GifReader, EightBitPictureKeepsItsPaddingAndUnusedColoursZero) {
    // 5 x 3 with a 32-entry table: 8 bits, rows padded to 8 bytes, colour
    // table entries 32 to 255 unused.
    const int w = 5, h = 3;
    Bytes pixels(w * h);
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 32);
    Bytes b{'G', 'I', 'F', '8', '7', 'a', w, 0, h, 0, 0xF4, 0, 0};
    for (int i = 0; i < 32; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, w, 0, h, 0, 0, 5});
    const Bytes data = Encode(5, pixels);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x3B);
    for (int round = 0; round < 3; ++round) {
        // A freed block of the picture's size, likely handed out again.
        { std::vector<uint8_t> litter(kInfoHeaderSize + 256 * 4 + 8 * h, 0xEE); }
        CImage image;
        ASSERT_TRUE(ReadGif(b, image));
        const DibLayout layout = *image.GetLayout();
        ASSERT_EQ(layout.bitCount, 8);
        ASSERT_EQ(layout.stride, 8u);
        const uint8_t* dib = image.GetDib();
        for (uint32_t i = 32 * 4; i < 256 * 4; ++i) ASSERT_EQ(dib[kInfoHeaderSize + i], 0) << "colour table byte " << i;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = dib + layout.bitsOffset + layout.stride * (h - 1 - y);
            for (int x = 0; x < w; ++x) EXPECT_EQ(row[x], pixels[y * w + x]);
            for (int x = w; x < 8; ++x) EXPECT_EQ(row[x], 0) << "padding of row " << y;
        }
    }
}

}  // namespace
}  // namespace vlx
