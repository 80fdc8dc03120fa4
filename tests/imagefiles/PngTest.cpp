/*
 * Tests the PNG reader and writer by saving pictures to scratch files, reading their IHDR, pHYs
 * and tRNS bytes directly with a local CRC and chunk walker, then loading them back with ReadPng
 * and comparing shown colours. Damaged files must be refused without changing the target picture,
 * and a write to a full device must fail. When Pillow and ImageMagick are installed, they must
 * read the files written here. Files made by them must load and match, pixel by pixel, the colours
 * a Python script prints.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <tuple>

#include "CodecFixtures.h"
#include "imagefiles/Codecs.h"

namespace vlx {
namespace {

using testing::LoadWith;
using testing::MakePicture;
using testing::ScratchFile;

// Bitwise CRC-32 as PNG chunks use it, with the reflected polynomial 0xEDB88320. 0u - (crc & 1) is
// all ones only when the low bit is set, so the polynomial is XORed in only then. It re-signs an
// edited IHDR so that only the header values make that file bad.
uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores integers most significant byte first.
uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Offset of a chunk's data, or 0 when the file has no such chunk.
size_t FindChunk(const std::vector<uint8_t>& file, const char* type) {
    // Starts after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, its data
    // and a 4-byte CRC, hence the step of 12 + length. The bound at + 8 keeps the length and type
    // inside the file. 0 can mean absent because chunk data never begins before offset 16.
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = BigEndian32(file, at);
        if (std::equal(type, type + 4, file.begin() + static_cast<long>(at) + 4)) return at + 8;
        at += 12 + size_t{length};
    }
    return 0;
}

// bits and palette build the picture; the remaining fields are what the saved header and the
// reloaded picture must show.
struct DepthCase {
    const char* name;
    int bits;
    std::vector<RgbQuad> palette;
    int colourType;    // expected IHDR colour type
    int depth;         // expected IHDR bit depth
    int readType;      // ColourType read back
};

TEST(Png, EveryDepthRoundTripsWithItsTonesAndHeader) {
    const std::vector<DepthCase> cases = {
        {"1-bit black first", 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, 0, 1, BlackWhite},
        {"1-bit white first (inverted)", 1, {{255, 255, 255, 0}, {0, 0, 0, 0}}, 0, 1, BlackWhite},
        {"4-bit palette", 4, {}, 3, 4, Colour16},
        {"8-bit colour palette", 8, {{10, 20, 30, 0}, {200, 100, 50, 0}, {0, 255, 0, 0}}, 3, 8, Colour256},
        {"8-bit descending grey", 8, testing::GreyRamp(256, true), 0, 8, Grey256},
        {"8-bit grey ramp", 8, testing::GreyRamp(256), 0, 8, Grey256},
        {"24-bit", 24, {}, 2, 8, Colour24},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image = MakePicture(19, 7, c.bits, c.palette);
        ScratchFile file(".png");
        ASSERT_TRUE(testing::SavePng(image, file.path()));
        const auto bytes = testing::ReadBytes(file.path());
        // The signature, IHDR length, IHDR type, width and height fill bytes 0 to 23, so byte 24
        // is the bit depth and byte 25 the colour type. Both 1-bit palettes and both grey ramps,
        // the descending one included, must be written as grey type 0, not palette type 3.
        EXPECT_EQ(bytes[24], c.depth);
        EXPECT_EQ(bytes[25], c.colourType);
        const size_t phys = FindChunk(bytes, "pHYs");
        ASSERT_NE(phys, 0u);
        // pHYs data is x then y pixels per unit, then a unit byte where 1 means metre. 11811 and
        // 5906 per metre are about 300 and 150 dpi.
        EXPECT_EQ(BigEndian32(bytes, phys), 11811u);
        EXPECT_EQ(BigEndian32(bytes, phys + 4), 5906u);
        EXPECT_EQ(bytes[phys + 8], 1);

        auto back = LoadWith(ReadPng, file.path());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetSourceFormat(), FormatPng);
        EXPECT_EQ(back->GetColourType(), c.readType);
        EXPECT_EQ(back->GetBitCount(), c.bits);
        EXPECT_EQ(back->GetXPelsPerMeter(), 11811);
        EXPECT_EQ(back->GetYPelsPerMeter(), 5906);
        // A difference of 0 demands the same shown colours, even for the inverted and descending
        // palettes that the file stores as plain grey.
        EXPECT_EQ(testing::MaxChannelDifference(image, *back), 0);
    }
}

TEST(Png, TransparentColourTravelsInTrns) {
    struct Case {
        const char* name;
        int bits;
        std::vector<RgbQuad> palette;
        uint32_t transparent;
    };
    const std::vector<Case> cases = {
        {"24-bit", 24, {}, 0x00C81E14},
        {"8-bit grey", 8, testing::GreyRamp(256, true), 200},
        {"1-bit white first", 1, {{255, 255, 255, 0}, {0, 0, 0, 0}}, 0},
        {"1-bit black first", 1, {}, 1},
        {"8-bit palette", 8, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}, 2},
        {"4-bit palette", 4, {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image = MakePicture(8, 5, c.bits, c.palette);
        image.SetTransparentColour(c.transparent, true);
        ScratchFile file(".png");
        ASSERT_TRUE(testing::SavePng(image, file.path()));
        EXPECT_NE(FindChunk(testing::ReadBytes(file.path()), "tRNS"), 0u);
        auto back = LoadWith(ReadPng, file.path());
        ASSERT_TRUE(back);
        uint32_t value = 0;
        ASSERT_TRUE(back->GetTransparentColour(value));
        // A 24-bit transparent value is a colour and must return unchanged. For indexed pictures
        // the reader may number entries differently, so the red, green and blue of the two entries
        // are compared instead.
        if (c.bits == 24) {
            EXPECT_EQ(value, c.transparent);
        } else {
            // The same shown colour is transparent.
            const RgbQuad a = image.GetPalette()[c.transparent], b = back->GetPalette()[value];
            EXPECT_EQ(std::tie(a.red, a.green, a.blue), std::tie(b.red, b.green, b.blue));
        }
    }
}

TEST(Png, BrokenFilesAreRefusedAndLeaveThePictureAlone) {
    CImage image = MakePicture(40, 30, 24);
    ScratchFile file(".png");
    ASSERT_TRUE(testing::SavePng(image, file.path()));
    const auto good = testing::ReadBytes(file.path());

    std::vector<std::vector<uint8_t>> broken;
    // Cuts after the signature alone, inside IHDR, a little past it, halfway, and 13 bytes short
    // of the end.
    for (size_t keep : {size_t{8}, size_t{20}, size_t{40}, good.size() / 2, good.size() - 13})
        broken.emplace_back(good.begin(), good.begin() + static_cast<long>(keep));
    auto badCrc = good;
    // A flipped bit inside IHDR's data, with the old CRC kept, must be rejected by the checksum.
    badCrc[20] ^= 0x40;  // IHDR width
    broken.push_back(badCrc);
    auto hugeHeader = good;
    // Byte 17 is the second byte of the width field and byte 21 that of the height, so both become
    // huge while remaining valid numbers.
    hugeHeader[17] = 0x0F;  // 983040 pixels wide: more than any block can hold
    hugeHeader[21] = 0x0F;  // and as high
    // The CRC covers the 4-byte type and 13 data bytes, 17 bytes from offset 12. It is stored
    // big-endian at 29 to 32, so only the size makes this header bad.
    const uint32_t crc = Crc32(hugeHeader.data() + 12, 17);
    for (int i = 0; i < 4; ++i) hugeHeader[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    broken.push_back(hugeHeader);

    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        // Each failed read must leave this 3-wide picture's width, transparency word and GIF
        // source format exactly as set here.
        CImage target = MakePicture(3, 2, 8);
        target.SetTransparentColour(1, true);
        target.SetSourceFormat(FormatGif);
        EXPECT_FALSE(ReadPng(broken[i], target));
        EXPECT_EQ(target.GetWidth(), 3);
        EXPECT_EQ(target.GetTransparentWord(), kTransparentDefined | 1);
        EXPECT_EQ(target.GetSourceFormat(), FormatGif);
    }
}

TEST(Png, AFailingWriteFails) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "/dev/full is not available";
    // Unbuffered, so the no-space error from /dev/full shows up during WritePng's own writes
    // rather than only at fclose.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(WritePng(MakePicture(64, 64, 24), full));
    std::fclose(full);
}

// --- real peers ---------------------------------------------------------------

TEST(PngPeers, PillowAndImageMagickReadOurFiles) {
    if (!testing::HavePillow() || !testing::HavePeer(testing::kIdentify)) GTEST_SKIP() << "peers missing";
    struct Case {
        int bits;
        std::vector<RgbQuad> palette;
        const char* pillowMode;
    };
    const std::vector<Case> cases = {{1, {{255, 255, 255, 0}, {0, 0, 0, 0}}, "1"},
                                     {4, {}, "P"},
                                     {8, testing::GreyRamp(256, true), "L"},
                                     {24, {}, "RGB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CImage image = MakePicture(21, 9, c.bits, c.palette);
        // With red in the low byte, 0x00102030 is the colour Pillow reports as (48, 32, 16).
        if (c.bits == 24) image.SetTransparentColour(0x00102030, true);
        ScratchFile file(".png");
        ASSERT_TRUE(testing::SavePng(image, file.path()));

        int32_t w = 0, h = 0;
        const auto pixels = testing::PillowPixels(file.path(), &w, &h);
        ASSERT_TRUE(pixels);
        ASSERT_EQ(w, 21);
        ASSERT_EQ(h, 9);
        // Each pixel Pillow decodes must equal the colour this picture shows, in the same r | g <<
        // 8 | b << 16 packing.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ((*pixels)[static_cast<size_t>(y * w + x)], testing::ShownColour(image, x, y));

        const auto info = testing::RunPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.mode, [round(v) for v in im.info["dpi"]], im.info.get("transparency"))
)", file.path());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->substr(0, info->find(' ')), c.pillowMode);
        // Pillow rounds dpi, so 11811 and 5906 per metre appear as 300 and 150.
        EXPECT_NE(info->find("[300, 150]"), std::string::npos) << *info;
        if (c.bits == 24) {
            EXPECT_NE(info->find("(48, 32, 16)"), std::string::npos) << *info;
        }

        // ImageMagick's identify serves as a second, independent reader here, checked only for the
        // size.
        const auto magick = testing::Run(std::string(testing::kIdentify) + " -format '%w %h' " + file.path());
        ASSERT_TRUE(magick);
        EXPECT_EQ(*magick, "21 9");
    }
}

TEST(PngPeers, FilesFromOtherProgramsLoad) {
    if (!testing::HavePillow() || !testing::HavePeer(testing::kConvert)) GTEST_SKIP() << "peers missing";
    // Each variant is made from one RGB picture; the script prints the colours
    // the file shows (alpha dropped), row by row from the top.
    const std::string make = R"(
import struct, subprocess, sys, zlib
from PIL import Image
out, kind = sys.argv[1], sys.argv[2]
w, h = 23, 11
rgb = Image.new("RGB", (w, h))
rgb.putdata([((x * 11) % 256, (y * 23) % 256, (x * y * 3) % 256) for y in range(h) for x in range(w)])
grey = rgb.convert("L")
shown = rgb
def raw_png(path, depth, colour_type, rows):
    def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 0)
    data = zlib.compress(b"".join(b"\0" + r for r in rows))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) + chunk(b"IEND", b""))
if kind == "rgba":
    im = rgb.copy(); im.putalpha(Image.linear_gradient("L").resize((w, h))); im.save(out)
elif kind == "greyalpha":
    im = grey.copy(); im.putalpha(128); im.save(out); shown = grey
elif kind == "rgb16":
    rows = [b"".join(struct.pack(">HHH", *(c * 257 for c in rgb.getpixel((x, y)))) for x in range(w))
            for y in range(h)]
    raw_png(out, 16, 2, rows)
elif kind == "grey16":
    grey.convert("I").point(lambda v: v * 257).save(out); shown = grey
elif kind == "grey2":
    shown = grey.point(lambda v: (v // 64) * 85)
    rows = []
    for y in range(h):
        samples = [grey.getpixel((x, y)) // 64 for x in range(w)] + [0, 0, 0]
        rows.append(bytes((samples[i] << 6) | (samples[i + 1] << 4) | (samples[i + 2] << 2) | samples[i + 3]
                          for i in range(0, w, 4)))
    raw_png(out, 2, 0, rows)
elif kind == "palette2":
    im = rgb.quantize(4); im.save(out, bits=2); shown = im.convert("RGB")
elif kind == "interlaced":
    rgb.save(out + ".ppm")
    subprocess.check_call(["/usr/bin/convert", out + ".ppm", "-interlace", "PNG", "PNG24:" + out])
print(" ".join(str(r | (g << 8) | (b << 16)) for r, g, b in shown.convert("RGB").getdata()))
)";
    struct Case {
        const char* kind;
        int bits;
    };
    // The expected bit counts show how the reader widens or narrows. 2-bit grey and palette files
    // load as 4-bit, 16-bit samples drop to 8 per channel, and alpha is discarded, giving 24-bit
    // colour or 8-bit grey.
    for (const Case& c : {Case{"rgba", 24}, Case{"greyalpha", 8}, Case{"rgb16", 24}, Case{"grey16", 8},
                          Case{"grey2", 4}, Case{"palette2", 4}, Case{"interlaced", 24}}) {
        SCOPED_TRACE(c.kind);
        ScratchFile file(".png");
        const auto expected = testing::RunPython(make, file.path() + " " + c.kind);
        // Only the interlaced variant leaves the intermediate .ppm. Removing it before the
        // assertion cleans up even when the script failed.
        std::remove((file.path() + ".ppm").c_str());
        ASSERT_TRUE(expected);
        auto image = LoadWith(ReadPng, file.path());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetBitCount(), c.bits);
        ASSERT_EQ(image->GetWidth(), 23);
        ASSERT_EQ(image->GetHeight(), 11);
        // The script prints 23 × 11 colours row by row from the top, so reading them in this loop
        // order pairs each colour with its pixel.
        std::istringstream in(*expected);
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 23; ++x) {
                uint32_t colour = 0;
                in >> colour;
                ASSERT_EQ(testing::ShownColour(*image, x, y), colour) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace vlx
