/*
 * Exercises the TIFF writer and reader. Every depth and save choice that is offered is saved, read
 * back and compared. Large pictures and a failing write are checked, combinations the format
 * cannot hold and damaged files are refused, and a hand-built file with an 8-bit colour map is
 * read. The peer tests are skipped when their tools are absent. They check the written tags with
 * libtiff tools and have Pillow and ImageMagick decode the files. They also load files those tools
 * make with strips, tiles, separate planes, JPEG, CMYK, 16-bit samples, several pages and rows
 * stored bottom first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "CodecFixtures.h"
#include "imagefiles/Codecs.h"

namespace vlx {
namespace {

using testing::LoadWith;
using testing::MakePicture;
using testing::ScratchFile;

// A two-entry palette with black first is written as photometric 1, and one with white first as
// photometric 0 (see kSaveCases).
const std::vector<RgbQuad> kBlackFirst = {{0, 0, 0, 0}, {255, 255, 255, 0}};
const std::vector<RgbQuad> kWhiteFirst = {{255, 255, 255, 0}, {0, 0, 0, 0}};
// Four unrelated colours: a palette that is not grey, so it must be written with a colour map.
const std::vector<RgbQuad> kColours = {{10, 20, 30, 0}, {200, 100, 50, 0}, {0, 255, 0, 0}, {90, 0, 255, 0}};

// One picture kind: its bit depth, its palette (empty lets the fixture choose), the Photometric
// tag value tiffdump must show, and the colour type the reader must give back.
struct SaveCase {
    const char* name;
    int bits;
    std::vector<RgbQuad> palette;
    int photometric;
    int readType;
};

// Every depth the save dialog offers TIFF for, with the photometric it gets.
const std::vector<SaveCase> kSaveCases = {
    {"1-bit black first", 1, kBlackFirst, 1, BlackWhite},
    {"1-bit white first", 1, kWhiteFirst, 0, BlackWhite},
    {"4-bit palette", 4, {}, 3, Colour16},
    {"8-bit palette", 8, kColours, 3, Colour256},
    {"8-bit descending grey", 8, testing::GreyRamp(256, true), 1, Grey256},
    {"8-bit grey ramp", 8, testing::GreyRamp(256), 1, Grey256},
    {"24-bit", 24, {}, 2, Colour24},
};

// The TIFF Compression tag value expected for each TIFF save choice 0 to 5: none, PackBits, LZW,
// JPEG, CCITT group 3 and group 4.
constexpr int kCompressionCodes[] = {1, 32773, 5, 7, 3, 4};

// Choice 3 (JPEG) is offered only for 24-bit or 8-bit grey pictures, and choices 4 and 5 (fax)
// only for 1-bit pictures. Every other choice suits every case.
bool Offered(const SaveCase& c, int choice) {
    if (choice == 3) return c.bits == 24 || (c.photometric == 1 && c.bits == 8);
    if (choice >= 4) return c.bits == 1;
    return true;
}

// "Name (tag) TYPE (n) 1<value>" lines of tiffdump, as numbers.
std::optional<double> DumpedValue(const std::string& dump, const std::string& name) {
    std::smatch m;
    // The regex takes the first number inside the angle brackets, so a line such as 'Compression
    // (259) SHORT (3) 1<5>' gives 5. When no line matches, the result is empty, and a comparison
    // against an expected number then fails.
    if (!std::regex_search(dump, m, std::regex(name + " \\(\\d+\\) \\w+ \\(\\d+\\) \\d+<([0-9.]+)")))
        return std::nullopt;
    return std::stod(m[1]);
}

// For each case and offered choice, the picture read back must keep its source format, colour
// type, depth and both resolutions. Colours must match exactly, except that JPEG (choice 3) may
// differ by up to 8 per channel.
TEST(Tiff, EverySaveChoiceRoundTrips) {
    for (const SaveCase& c : kSaveCases) {
        for (int choice = 0; choice < 6; ++choice) {
            if (!Offered(c, choice)) continue;
            SCOPED_TRACE(std::string(c.name) + ", choice " + std::to_string(choice));
            // The width of 37 is not a whole number of bytes at 1 or 4 bits, so row padding is
            // exercised as well.
            CImage image = MakePicture(37, 21, c.bits, c.palette);
            ScratchFile file(".tif");
            ASSERT_TRUE(testing::SaveTiff(image, choice, file.path()));
            auto back = LoadWith(ReadTiff, file.path());
            ASSERT_TRUE(back);
            EXPECT_EQ(back->GetSourceFormat(), FormatTiff);
            EXPECT_EQ(back->GetColourType(), c.readType);
            EXPECT_EQ(back->GetBitCount(), c.bits);
            EXPECT_EQ(back->GetXPelsPerMeter(), 11811);
            EXPECT_EQ(back->GetYPelsPerMeter(), 5906);
            EXPECT_LE(testing::MaxChannelDifference(image, *back), choice == 3 ? 8 : 0);
        }
    }
}

// A picture whose encoded data goes to the file in several pieces, all in
// its one strip.
TEST(Tiff, PicturesLargerThanTheWriteBufferRoundTrip) {
    // At 700 x 300 x 3 the picture holds 630000 bytes of pixels. Uncompressed, PackBits and LZW
    // must all come back exactly.
    const CImage image = MakePicture(700, 300, 24);
    for (int choice : {0, 1, 2}) {
        SCOPED_TRACE("choice " + std::to_string(choice));
        ScratchFile file(".tif");
        ASSERT_TRUE(testing::SaveTiff(image, choice, file.path()));
        auto back = LoadWith(ReadTiff, file.path());
        ASSERT_TRUE(back);
        EXPECT_EQ(testing::MaxChannelDifference(image, *back), 0);
    }
}

// A write that fails halfway through the picture fails the save.
TEST(Tiff, AFailingWriteFails) {
    // Every write to /dev/full fails, so the save must report failure rather than success.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "/dev/full is not available";
    // Unbuffered, so the first write of pixel data fails at once instead of waiting in the
    // stream's buffer.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(WriteTiff(MakePicture(700, 300, 24), 0, full, "/dev/full"));
    std::fclose(full);
}

TEST(Tiff, RefusesWhatTheFormatCannotHold) {
    struct Case {
        int bits;
        std::vector<RgbQuad> palette;
        int choice;
    };
    // These cases are: fax choices 4 and 5 on 24 bits; JPEG on an 8-bit colour palette and on 4
    // bits; fax on 8-bit grey; and the out-of-range choices 6 and -1.
    const std::vector<Case> cases = {{24, {}, 4}, {24, {}, 5}, {8, kColours, 3}, {4, {}, 3},
                                     {8, testing::GreyRamp(256), 4}, {24, {}, 6}, {24, {}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, choice " + std::to_string(c.choice));
        ScratchFile file(".tif");
        EXPECT_FALSE(testing::SaveTiff(MakePicture(16, 16, c.bits, c.palette), c.choice, file.path()));
    }
}

TEST(Tiff, BrokenFilesAreRefusedAndLeaveThePictureAlone) {
    ScratchFile file(".tif");
    // An LZW file whose first byte 0x4D marks big-endian order. Cutting it at 9, 12 and 200 bytes,
    // and 40 bytes short of its end, gives files that stop inside the header, the tags or the
    // data.
    ASSERT_TRUE(testing::SaveTiff(MakePicture(40, 30, 24), 2, file.path()));
    const auto good = testing::ReadBytes(file.path());
    ASSERT_EQ(good[0], 0x4D);  // big-endian
    std::vector<std::vector<uint8_t>> broken;
    for (size_t keep : {size_t{9}, size_t{12}, size_t{200}, good.size() - 40})
        broken.emplace_back(good.begin(), good.begin() + static_cast<long>(keep));
    // A header claiming 60000 x 60000 pixels with nothing behind it.
    broken.push_back({0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0, 4, 0,
                      0x00, 0x01, 4, 0, 1, 0, 0, 0, 0x60, 0xEA, 0, 0,    // ImageWidth
                      0x01, 0x01, 4, 0, 1, 0, 0, 0, 0x60, 0xEA, 0, 0,    // ImageLength
                      0x02, 0x01, 3, 0, 1, 0, 0, 0, 8, 0, 0, 0,          // BitsPerSample
                      0x06, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,          // Photometric
                      0, 0, 0, 0});
    // 130 bytes of fax data claiming 2067 x 65389 pixels: libtiff would decode
    // them into a full page.
    broken.push_back({
        0x49, 0x49, 0x2a, 0x00, 0x14, 0x00, 0x00, 0x00, 0xe0, 0xa0, 0xa1, 0x41, 0x41, 0x42, 0x85, 0x5f,
        0x00, 0x10, 0x01, 0x00, 0x09, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x08,
        0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x6d, 0xff, 0xff, 0xff, 0x02, 0x01,
        0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x20, 0x11, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x03, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x0d, 0x00, 0x00, 0x00, 0x17, 0x01, 0x00, 0xa5, 0x01, 0x00, 0x00, 0x00, 0x0d,
        0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00
    });
    // Each read must fail and leave the 3 x 2 target with its width and GIF source format
    // unchanged.
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        CImage target = MakePicture(3, 2, 8);
        target.SetSourceFormat(FormatGif);
        EXPECT_FALSE(ReadTiff(broken[i], target));
        EXPECT_EQ(target.GetWidth(), 3);
        EXPECT_EQ(target.GetSourceFormat(), FormatGif);
    }
}

// A 12 x 5 4-bit palette file whose colour map holds 8-bit values, as some
// writers store them; pixel (x, y) is index (x + y) % 4.
std::vector<uint8_t> EightBitColourMapTiff() {
    // The byte offsets follow from the layout. An 8-byte header plus a 2-byte entry count plus 10
    // entries of 12 bytes gives 130, and the 4-byte next-directory link brings the colour map to
    // 134. The map's 48 16-bit values take 96 bytes, so the strip starts at 230. Five rows of 6
    // bytes make the 30 strip bytes, ending the file at 260.
    std::vector<uint8_t> f = {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 10, 0};
    // Values are stored least significant byte first, matching the 0x49 0x49 order mark.
    auto put16 = [&](uint32_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    // Each entry has a count of 1 except the colour map, and each holds its value in the entry
    // itself. The colour map's entry holds the offset 134 where its data starts.
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tag), put16(type), put32(count), put32(value);
    };
    entry(256, 3, 1, 12), entry(257, 3, 1, 5), entry(258, 3, 1, 4), entry(259, 3, 1, 1), entry(262, 3, 1, 3);
    entry(273, 4, 1, 230), entry(277, 3, 1, 1), entry(278, 4, 1, 5), entry(279, 4, 1, 30), entry(320, 3, 48, 134);
    put32(0);
    // All 16 red values, then all green, then all blue. Only the first four entries are set, and
    // each value is 8-bit rather than scaled to 16 bits.
    for (auto channel : {&RgbQuad::red, &RgbQuad::green, &RgbQuad::blue})
        for (int i = 0; i < 16; ++i) put16(i < 4 ? kColours[static_cast<size_t>(i)].*channel : 0);
    // Two pixels per byte, the even column in the high nibble: 12 pixels make 6 bytes per row.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; x += 2) f.push_back(uint8_t(((x + y) % 4) << 4 | ((x + 1 + y) % 4)));
    return f;
}

TEST(Tiff, ColourMapsInEightBitUnitsReadAsTheyStand) {
    const auto file = EightBitColourMapTiff();
    // 260 bytes confirms that the offsets written into the entries match where the colour map and
    // strip were put.
    ASSERT_EQ(file.size(), 260u);
    CImage image;
    ASSERT_TRUE(ReadTiff(file, image));
    ASSERT_EQ(image.GetBitCount(), 4);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const RgbQuad& c = kColours[static_cast<size_t>((x + y) % 4)];
            // The shown colour must equal the 8-bit map values unchanged.
            EXPECT_EQ(testing::ShownColour(image, x, y), c.red | c.green << 8 | c.blue << 16u);
        }
}

// --- real peers ---------------------------------------------------------------

TEST(TiffPeers, LargeStripedAndReorientedFilesLoad) {
    // Needs the libtiff command-line tools. Each case rewrites a plain uncompressed save with
    // tiffcp options, and the last case then sets tag 274 (Orientation) to 4 with tiffset.
    if (!testing::HavePeer("/usr/bin/tiffcp") || !testing::HavePeer("/usr/bin/tiffset")) GTEST_SKIP();
    // Wide enough that the RGBA reader goes through several bands of strips.
    const CImage image = MakePicture(1500, 1500, 24);
    ScratchFile plain(".tif");
    ASSERT_TRUE(testing::SaveTiff(image, 0, plain.path()));
    struct Case {
        const char* name;
        std::string options;
        int tolerance;
        bool storedFromBottom;
    };
    // JPEG at quality 95 may differ by 10 per channel. Strips of 8 or 16 rows and 64-pixel tiles
    // make the 1500-row reader go through many pieces.
    const Case cases[] = {{"LZW, 8 rows per strip", "-c lzw -r 8", 0, false},
                          {"YCbCr JPEG, 16 rows per strip", "-c jpeg:95 -r 16", 10, false},
                          {"tiles of 64", "-c zip -t -w 64 -l 64", 0, false},
                          {"8 rows per strip, stored bottom row first", "-r 8", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile file(".tif");
        ASSERT_TRUE(testing::Run("/usr/bin/tiffcp " + c.options + " " + plain.path() + " " + file.path()));
        if (c.storedFromBottom) {
            ASSERT_TRUE(testing::Run("/usr/bin/tiffset -s 274 4 " + file.path()));
        }
        auto back = LoadWith(ReadTiff, file.path());
        ASSERT_TRUE(back);
        if (!c.storedFromBottom) {
            EXPECT_LE(testing::MaxChannelDifference(image, *back), c.tolerance);
            continue;
        }
        // With rows stored bottom first, shown row y must hold source row 1499 - y. Every seventh
        // column is checked to keep the loop short.
        for (int32_t y = 0; y < 1500; ++y)
            for (int32_t x = 0; x < 1500; x += 7)
                ASSERT_EQ(testing::ShownColour(*back, x, y), testing::ShownColour(image, x, 1499 - y)) << y;
    }

    // Stored bottom row first: shown upside down relative to the stored rows.
    const CImage small = MakePicture(31, 17, 24);
    ScratchFile flipped(".tif");
    // Saved with LZW; after tiffset, shown row y must equal source row 16 - y.
    ASSERT_TRUE(testing::SaveTiff(small, 2, flipped.path()));
    ASSERT_TRUE(testing::Run("/usr/bin/tiffset -s 274 4 " + flipped.path()));
    auto back = LoadWith(ReadTiff, flipped.path());
    ASSERT_TRUE(back);
    for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 31; ++x) ASSERT_EQ(testing::ShownColour(*back, x, y), testing::ShownColour(small, x, 16 - y));
}


// The tags of every offered save are checked as tiffdump prints them. 11811 and 5906 pixels per
// metre times 0.0254 give about 300 and 150 per inch, with ResolutionUnit 2. A Colormap must
// appear exactly when the photometric is 3.
TEST(TiffPeers, TagsAsLibtiffToolsSeeThem) {
    if (!testing::HavePeer(testing::kTiffDump) || !testing::HavePeer(testing::kTiffInfo)) GTEST_SKIP();
    for (const SaveCase& c : kSaveCases) {
        for (int choice = 0; choice < 6; ++choice) {
            if (!Offered(c, choice)) continue;
            SCOPED_TRACE(std::string(c.name) + ", choice " + std::to_string(choice));
            ScratchFile file(".tif");
            ASSERT_TRUE(testing::SaveTiff(MakePicture(37, 21, c.bits, c.palette), choice, file.path()));
            const auto dump = testing::Run(std::string(testing::kTiffDump) + " " + file.path());
            ASSERT_TRUE(dump);
            EXPECT_EQ(DumpedValue(*dump, "Photometric"), c.photometric);
            EXPECT_EQ(DumpedValue(*dump, "Compression"), kCompressionCodes[choice]);
            EXPECT_EQ(DumpedValue(*dump, "BitsPerSample"), c.bits == 24 ? 8 : c.bits);
            EXPECT_EQ(DumpedValue(*dump, "ResolutionUnit"), 2);
            EXPECT_NEAR(DumpedValue(*dump, "XResolution").value_or(0), 11811 * 0.0254, 0.001);
            EXPECT_NEAR(DumpedValue(*dump, "YResolution").value_or(0), 5906 * 0.0254, 0.001);
            EXPECT_EQ(dump->find("Colormap") != std::string::npos, c.photometric == 3);
            // tiffinfo -D decodes the image data as well as the tags, so a bad strip makes the
            // command fail.
            EXPECT_TRUE(testing::Run(std::string(testing::kTiffInfo) + " -D " + file.path() + " >/dev/null 2>&1"));
        }
    }
}

TEST(TiffPeers, PillowAndImageMagickReadOurFiles) {
    if (!testing::HavePillow() || !testing::HavePeer(testing::kConvert)) GTEST_SKIP() << "peers missing";
    for (const SaveCase& c : kSaveCases) {
        // Only uncompressed (0) and LZW (2) saves, the two choices every case offers apart from
        // PackBits.
        for (int choice : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", choice " + std::to_string(choice));
            CImage image = MakePicture(21, 9, c.bits, c.palette);
            ScratchFile file(".tif");
            ASSERT_TRUE(testing::SaveTiff(image, choice, file.path()));
            int32_t w = 0, h = 0;
            const auto pixels = testing::PillowPixels(file.path(), &w, &h);
            ASSERT_TRUE(pixels);
            ASSERT_EQ(w, 21);
            ASSERT_EQ(h, 9);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ((*pixels)[static_cast<size_t>(y * w + x)], testing::ShownColour(image, x, y));
            // ImageMagick decodes the same colours.
            const auto magick = testing::Run(std::string(testing::kConvert) + " " + file.path() + " -depth 8 rgb:-");
            ASSERT_TRUE(magick);
            // Raw 8-bit RGB output holds 3 bytes per pixel: 21 * 9 * 3 = 567 bytes, red first.
            ASSERT_EQ(magick->size(), size_t{21} * 9 * 3);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const auto* p = reinterpret_cast<const uint8_t*>(magick->data()) + 3 * (y * w + x);
                    ASSERT_EQ(p[0] | (p[1] << 8) | (p[2] << 16), testing::ShownColour(image, x, y));
                }
        }
    }
}

// The Python script saves one 45 x 37 picture, converts it with ImageMagick, tiffcp or Pillow into
// the variant named by its second argument, and prints the shown colours row by row as 0x00BBGGRR
// numbers.
TEST(TiffPeers, FilesFromOtherProgramsLoad) {
    if (!testing::HavePillow() || !testing::HavePeer(testing::kConvert) || !testing::HavePeer("/usr/bin/tiffcp"))
        GTEST_SKIP() << "peers missing";
    // Variants made from one smooth RGB picture (and its grey, palette and
    // bilevel forms); the script prints the colours the file shows.
    const std::string make = R"(
import subprocess, sys
from PIL import Image
out, kind = sys.argv[1], sys.argv[2]
base = out + ".base.tif"
w, h = 45, 37
rgb = Image.new("RGB", (w, h))
rgb.putdata([(x * 5, y * 6, 40 + (x + y) * 2) for y in range(h) for x in range(w)])
shown = rgb
def run(*args): subprocess.check_call(list(args))
rgb.save(base)
if kind == "rgb16":
    run("/usr/bin/convert", base, "-depth", "16", out)
elif kind == "cmyk":
    run("/usr/bin/convert", base, "-colorspace", "CMYK", out)
elif kind == "ycbcr-jpeg":
    run("/usr/bin/tiffcp", "-c", "jpeg:95", "-r", "16", base, out)
elif kind == "tiled":
    run("/usr/bin/tiffcp", "-c", "lzw", "-t", "-w", "16", "-l", "16", base, out)
elif kind == "planar":
    run("/usr/bin/tiffcp", "-p", "separate", base, out)
elif kind == "deflate":
    run("/usr/bin/tiffcp", "-c", "zip", "-r", "5", base, out)
elif kind == "multipage":
    rgb.transpose(Image.FLIP_TOP_BOTTOM).save(base + "2.tif")
    run("/usr/bin/tiffcp", base, base + "2.tif", out)
elif kind == "grey16":
    shown = rgb.convert("L"); shown.save(base); run("/usr/bin/convert", base, "-depth", "16", out)
elif kind == "palette":
    shown = rgb.quantize(64); shown.save(out, compression="tiff_lzw")
elif kind == "tiled-palette":
    shown = rgb.quantize(64); shown.save(base); run("/usr/bin/tiffcp", "-t", "-w", "16", "-l", "16", base, out)
elif kind == "g4-min-is-white":
    shown = rgb.convert("L").point(lambda v: 255 if v > 100 else 0).convert("1"); shown.save(base + ".png")
    run("/usr/bin/convert", base + ".png", "-compress", "Group4", out)
elif kind == "grey4":
    shown = rgb.convert("L").point(lambda v: (v // 16) * 17); shown.save(base + ".png")
    run("/usr/bin/convert", base + ".png", "-depth", "4", out)
for f in (base, base + "2.tif", base + ".png"):
    subprocess.call(["rm", "-f", f])
print(" ".join(str(r | (g << 8) | (b << 16)) for r, g, b in shown.convert("RGB").getdata()))
)";
    struct Case {
        const char* kind;
        int bits;
        int tolerance;  // Pillow writes colour maps as v * 256: 255 comes back as 254
    };
    // The expected depth after loading: 16-bit, CMYK, grey and tiled palette files come in as 24
    // bits, while the palette, fax and 4-bit grey files keep 8, 1 and 4 bits.
    const Case cases[] = {{"rgb16", 24, 0},   {"cmyk", 24, 2},      {"ycbcr-jpeg", 24, 10},
                          {"tiled", 24, 0},   {"planar", 24, 0},    {"deflate", 24, 0},
                          {"multipage", 24, 0}, {"grey16", 24, 0},  {"palette", 8, 1},
                          {"tiled-palette", 24, 0}, {"g4-min-is-white", 1, 0}, {"grey4", 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ScratchFile file(".tif");
        const auto expected = testing::RunPython(make, file.path() + " " + c.kind);
        ASSERT_TRUE(expected);
        auto image = LoadWith(ReadTiff, file.path());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetBitCount(), c.bits);
        ASSERT_EQ(image->GetWidth(), 45);
        ASSERT_EQ(image->GetHeight(), 37);
        std::istringstream in(*expected);
        int worst = 0;
        // The 45 * 37 = 1665 printed colours are read in the same row-major order, and the largest
        // difference of any single channel is kept.
        for (int32_t y = 0; y < 37; ++y)
            for (int32_t x = 0; x < 45; ++x) {
                uint32_t colour = 0;
                in >> colour;
                const uint32_t got = testing::ShownColour(*image, x, y);
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((colour >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

}  // namespace
}  // namespace vlx
