/*
 * Tests the JPEG writer and ReadJpeg together. Pictures from MakePicture are encoded to a scratch
 * file and decoded again, then compared within 12 per channel for colour type, component count and
 * density. Handmade byte edits check the JFIF density units, files without an APP0 segment, and
 * damaged or oversized frames that must leave the target picture untouched. The peer tests run
 * only when Pillow and ImageMagick are installed. They check that those programs read this
 * writer's files, and that files made by those programs load here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "CodecFixtures.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"

namespace vlx {
namespace {

using testing::LoadWith;
using testing::MakePicture;
using testing::ScratchFile;

// Returns the encoded bytes, or an empty vector when the writer refused. Callers use that empty
// result as the failure check.
std::vector<uint8_t> EncodeJpeg(const CImage& image, int quality = 90) {
    ScratchFile file(".jpg");
    if (!testing::SaveJpeg(image, quality, file.path())) return {};
    return testing::ReadBytes(file.path());
}

// Start-of-frame component count.
int FrameComponents(const std::vector<uint8_t>& jpeg) {
    // Walks the segments from just after SOI. Each length at at+2 and at+3 is big-endian and
    // counts its own two bytes, so the next marker is at at + 2 + length. In SOF0, SOF1 and SOF2
    // the component count follows the marker (2), length (2), precision (1), height (2) and width
    // (2), which puts it at at+9. A byte that is not 0xFF where a marker should be, or running out
    // of bytes, gives -1.
    for (size_t at = 2; at + 9 < jpeg.size();) {
        if (jpeg[at] != 0xFF) return -1;
        const uint8_t marker = jpeg[at + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) return jpeg[at + 9];
        at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    }
    return -1;
}

TEST(Jpeg, ColourAndGreyRoundTrip) {
    // Red grows to the right, green downwards, blue falls: a swap or flip shows.
    const CImage colour = MakePicture(64, 48, 24);
    struct Case {
        const char* name;
        CImage image;
        int components;
        int readType;
    };
    // Only 24-bit input should produce three components. Every 8-bit grey case, including the
    // 16-entry ramp, should produce a one-component frame and read back as Grey256.
    const Case cases[] = {{"24-bit", colour, 3, Colour24},
                          {"8-bit descending grey", MakePicture(64, 48, 8, testing::GreyRamp(256, true)), 1, Grey256},
                          // Rows handed over as they stand, in batches with a short last one.
                          {"8-bit grey ramp", MakePicture(64, 37, 8, testing::GreyRamp(256)), 1, Grey256},
                          {"8-bit short grey table", MakePicture(64, 48, 8, testing::GreyRamp(16)), 1, Grey256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = EncodeJpeg(c.image);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(FrameComponents(bytes), c.components);
        CImage back;
        ASSERT_TRUE(ReadJpeg(bytes, back));
        EXPECT_EQ(back.GetColourType(), c.readType);
        EXPECT_EQ(back.GetSourceFormat(), FormatJpeg);
        // 11811 ppm is 299.99 dpi, stored as 299 dpi.
        EXPECT_EQ(back.GetXPelsPerMeter(), 11772);
        EXPECT_EQ(back.GetYPelsPerMeter(), 5906);
        EXPECT_LE(testing::MaxChannelDifference(c.image, back), 12);
    }
}

TEST(Jpeg, QualityReachesTheEncoder) {
    const CImage image = MakePicture(96, 64, 24);
    // Quality 0 is expected to give a file size between quality 10 and quality 100, so the value
    // passed in must reach the encoder.
    const size_t small = EncodeJpeg(image, 10).size(), standard = EncodeJpeg(image, 0).size(),
                 large = EncodeJpeg(image, 100).size();
    EXPECT_LT(small, standard);
    EXPECT_LT(standard, large);
}

TEST(Jpeg, RefusesPicturesItCannotHold) {
    std::vector<RgbQuad> almostGrey = testing::GreyRamp(256);
    almostGrey[200].blue = 1;
    // The writer refuses a palette that differs from a grey ramp in a single blue value, as well
    // as 4-bit and 1-bit pictures.
    for (const CImage& image : {MakePicture(8, 8, 8, almostGrey), MakePicture(8, 8, 4), MakePicture(8, 8, 1)}) {
        ScratchFile file(".jpg");
        EXPECT_FALSE(testing::SaveJpeg(image, 80, file.path()));
    }
    // Writes to /dev/full fail. With no stdio buffering each write reports that failure at once,
    // so either WriteJpeg or the final Flush must return false. The test just returns when the
    // device cannot be opened.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) return;
    std::setvbuf(full, nullptr, _IONBF, 0);
    OutputBuffer out(full);
    EXPECT_FALSE(WriteJpeg(MakePicture(300, 300, 24), 80, out) && out.Flush());
    std::fclose(full);
}

TEST(Jpeg, DensityBecomesPixelsPerMetre) {
    const auto written = EncodeJpeg(MakePicture(16, 16, 24));
    ASSERT_EQ(std::string(written.begin() + 6, written.begin() + 10), "JFIF");
    struct Case {
        uint8_t unit;
        uint16_t x, y;
        int32_t xppm, yppm;
    };
    // Unit 2 is dots per centimetre, so 28 becomes 2800. Unit 1 is dots per inch, so 72 becomes
    // 2835 and 300 becomes 11811. Unit 0, or a zero density under unit 1, gives 2954 on that axis.
    const Case cases[] = {{2, 28, 28, 2800, 2800}, {1, 72, 300, 2835, 11811}, {0, 1, 1, 2954, 2954},
                          {1, 0, 96, 2954, 3780}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        auto bytes = written;
        // In the JFIF APP0 segment the units byte is at 13, X density at 14 and 15, and Y density
        // at 16 and 17, both big-endian.
        bytes[13] = c.unit;
        bytes[14] = static_cast<uint8_t>(c.x >> 8), bytes[15] = static_cast<uint8_t>(c.x);
        bytes[16] = static_cast<uint8_t>(c.y >> 8), bytes[17] = static_cast<uint8_t>(c.y);
        CImage image;
        ASSERT_TRUE(ReadJpeg(bytes, image));
        EXPECT_EQ(image.GetXPelsPerMeter(), c.xppm);
        EXPECT_EQ(image.GetYPelsPerMeter(), c.yppm);
    }
}

TEST(Jpeg, FilesWithoutJfifLoad) {
    // The same data with its APP0 segment cut out: the first marker is a table.
    const auto jfif = EncodeJpeg(MakePicture(16, 16, 24));
    // APP0 starts at 2, so the segment ends at 2 + 2 + its length; bare keeps SOI and everything
    // after that point.
    const size_t app0 = 4 + (size_t{jfif[4]} << 8 | jfif[5]);
    std::vector<uint8_t> bare(jfif.begin(), jfif.begin() + 2);
    bare.insert(bare.end(), jfif.begin() + static_cast<long>(app0), jfif.end());
    ASSERT_NE(bare[3], 0xE0);
    CImage image;
    ASSERT_TRUE(ReadJpeg(bare, image));
    EXPECT_EQ(image.GetWidth(), 16);
    // With no JFIF density the reader falls back to 2954 ppm.
    EXPECT_EQ(image.GetXPelsPerMeter(), 2954);
}

TEST(Jpeg, BrokenFilesAreRefusedAndLeaveThePictureAlone) {
    const auto good = EncodeJpeg(MakePicture(64, 64, 24));
    std::vector<std::vector<uint8_t>> broken;
    // The cuts end inside the APP0 marker, inside its header, inside the tables and partway
    // through the data.
    for (size_t keep : {size_t{3}, size_t{11}, size_t{30}, size_t{200}})
        broken.emplace_back(good.begin(), good.begin() + static_cast<long>(keep));
    auto garbage = good;
    // Bytes 3 to 39 cover the APP0 marker byte and its header.
    std::fill(garbage.begin() + 3, garbage.begin() + 40, 0x5A);
    broken.push_back(garbage);
    // A frame of 8000 x 8000 pixels (allocatable) in a file of a few hundred bytes.
    auto huge = good;
    for (size_t at = 2; at + 9 < huge.size(); at += 2 + (size_t{huge[at + 2]} << 8 | huge[at + 3]))
        if (huge[at + 1] == 0xC0) {
            // Height and width at at+5 to at+8 both become 0x1F40, which is 8000. Truncating 400
            // bytes after the frame leaves far too little data for that size.
            huge[at + 5] = 0x1F, huge[at + 6] = 0x40, huge[at + 7] = 0x1F, huge[at + 8] = 0x40;
            huge.resize(at + 400);
            break;
        }
    broken.push_back(huge);
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        CImage target = MakePicture(3, 2, 8);
        target.SetSourceFormat(FormatGif);
        EXPECT_FALSE(ReadJpeg(broken[i], target));
        EXPECT_EQ(target.GetWidth(), 3);
        EXPECT_EQ(target.GetSourceFormat(), FormatGif);
    }
}

// --- real peers ---------------------------------------------------------------

TEST(JpegPeers, PillowAndImageMagickReadOurFiles) {
    if (!testing::HavePillow() || !testing::HavePeer(testing::kIdentify)) GTEST_SKIP() << "peers missing";
    for (const CImage& image : {MakePicture(33, 17, 24), MakePicture(33, 17, 8, testing::GreyRamp(256, true))}) {
        ScratchFile file(".jpg");
        ASSERT_TRUE(testing::SaveJpeg(image, 92, file.path()));
        int32_t w = 0, h = 0;
        const auto pixels = testing::PillowPixels(file.path(), &w, &h);
        ASSERT_TRUE(pixels);
        ASSERT_EQ(w, 33);
        ASSERT_EQ(h, 17);
        int worst = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // PillowPixels is row by row from the top, so index y*w+x lines up with
                // ShownColour(x, y). Only the three colour bytes are compared.
                const uint32_t p = (*pixels)[static_cast<size_t>(y * w + x)], q = testing::ShownColour(image, x, y);
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, 12);
        const auto magick = testing::Run(std::string(testing::kIdentify) + " -format '%w %h %[colorspace] %x %y %U' " +
                                         file.path());
        ASSERT_TRUE(magick);
        const std::string space = image.GetBitCount() == 24 ? "sRGB" : "Gray";
        // The expected line gives x and y density in dpi, the same 299 and 150 the round-trip test
        // reads back as pixels per metre.
        EXPECT_EQ(*magick, "33 17 " + space + " 299 150 PixelsPerInch");
    }
}

TEST(JpegPeers, FilesFromOtherProgramsLoad) {
    if (!testing::HavePillow() || !testing::HavePeer(testing::kConvert)) GTEST_SKIP() << "peers missing";
    // The script writes the chosen kind of JPEG and prints the colours it should show, packed as r
    // | g<<8 | b<<16 to match 0x00BBGGRR. For the grey kind, those are the colours of the grey
    // version.
    const std::string make = R"(
import subprocess, sys
from PIL import Image
out, kind = sys.argv[1], sys.argv[2]
w, h = 45, 37
rgb = Image.new("RGB", (w, h))
rgb.putdata([(x * 5, y * 6, 40 + (x + y) * 2) for y in range(h) for x in range(w)])
shown = rgb
base = out + ".ppm"
rgb.save(base)
def run(*args): subprocess.check_call(list(args))
if kind == "progressive":
    run("/usr/bin/convert", base, "-quality", "95", "-interlace", "Plane", out)
elif kind == "cmyk":
    run("/usr/bin/convert", base, "-quality", "95", "-colorspace", "CMYK", out)
elif kind == "pillow-cmyk":
    rgb.convert("CMYK").save(out, quality=95)
elif kind == "grey":
    shown = rgb.convert("L"); shown.save(out, quality=95)
elif kind == "exif":
    exif = Image.Exif(); exif[0x0131] = "scanner"
    rgb.save(out, quality=95, exif=exif.tobytes())
elif kind == "icc":
    from PIL import ImageCms
    profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    rgb.save(out, quality=95, icc_profile=profile)
subprocess.call(["rm", "-f", base])
print(" ".join(str(r | (g << 8) | (b << 16)) for r, g, b in shown.convert("RGB").getdata()))
)";
    struct Case {
        const char* kind;
        int bits;
    };
    // Both CMYK files are expected to load as 24 bits; only the grey file loads as 8.
    for (const Case& c : {Case{"progressive", 24}, Case{"cmyk", 24}, Case{"pillow-cmyk", 24}, Case{"grey", 8},
                          Case{"exif", 24}, Case{"icc", 24}}) {
        SCOPED_TRACE(c.kind);
        ScratchFile file(".jpg");
        const auto expected = testing::RunPython(make, file.path() + " " + c.kind);
        ASSERT_TRUE(expected);
        auto image = LoadWith(ReadJpeg, file.path());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetBitCount(), c.bits);
        ASSERT_EQ(image->GetWidth(), 45);
        ASSERT_EQ(image->GetHeight(), 37);
        std::istringstream in(*expected);
        int worst = 0;
        for (int32_t y = 0; y < 37; ++y)
            for (int32_t x = 0; x < 45; ++x) {
                uint32_t colour = 0;
                in >> colour;
                const uint32_t got = testing::ShownColour(*image, x, y);
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((colour >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, 12);
    }
}

}  // namespace
}  // namespace vlx
