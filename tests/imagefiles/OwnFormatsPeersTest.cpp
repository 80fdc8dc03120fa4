// ImageMagick and Pillow read what the own-coded writers write, and the own
// readers read what those programs write, with the same pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sstream>

#include "TestPictures.h"
#include "imagefiles/Codecs.h"

namespace vlx {
namespace {

using testing::Bytes;
using testing::TempFolder;

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kPython = "/usr/bin/python3";

// Pillow opens argv[1], applies the keyword arguments in argv[3] (a Python
// dict) and saves to argv[2]; "RGB" as the mode converts first.
constexpr const char* kPillowSave =
    "import sys, ast\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "opts = ast.literal_eval(sys.argv[3])\n"
    "mode = opts.pop('mode', None)\n"
    "if mode == 'P16': im = im.convert('RGB').quantize(16)\n"
    "elif mode == 'P': im = im.convert('RGB').quantize(200)\n"
    "elif mode: im = im.convert(mode)\n"
    "if 'tmode' in opts: opts.pop('tmode'); im.info['transparency'] = 1\n"
    "im.save(sys.argv[2], **opts)\n";

// Hands the command to the shell with its error output thrown away; only an exit status of 0
// counts as success, so a missing program or a failing conversion both give false.
bool RunCommand(const std::string& command) {
    const int status = std::system((command + " 2>/dev/null").c_str());
    return status == 0;
}

// Wraps a path in single quotes so that it reaches the shell as one word.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Writes the Pillow script beside the output as `to` + ".py" and runs it with the input, the
// output and the options. The options go in double quotes because the dict literal holds single
// quotes. Each call rewrites that script before running it.
bool PillowConvert(const std::string& from, const std::string& to, const std::string& options) {
    const std::string script = to + ".py";
    testing::WriteFileBytes(script, Bytes(kPillowSave, kPillowSave + std::strlen(kPillowSave)));
    return RunCommand(std::string(kPython) + " " + Quote(script) + " " + Quote(from) + " " + Quote(to) + " \"" +
                      options + "\"");
}

// A binary PPM (P6, maxval 255) as a 24-bit picture.
bool ReadPpm(const std::string& path, CImage& image) {
    // The header is parsed from at most the first 64 bytes; the pixels are then taken from the
    // whole file.
    Bytes data = testing::ReadFileBytes(path);
    std::string head(data.begin(), data.begin() + std::min<size_t>(data.size(), 64));
    std::istringstream in(head);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Anything but a binary PPM with maxval 255 and a positive size is refused. This is why every
    // peer conversion asks for depth 8 or RGB.
    if (magic != "P6" || max != 255 || w <= 0 || h <= 0) return false;
    // tellg stands just after the maxval digits, and +1 skips the single whitespace byte before
    // the pixels. For "P6\n45 23\n255\n", tellg is 12 and the pixels start at 13.
    const size_t offset = static_cast<size_t>(in.tellg()) + 1;
    // The file must hold w * h * 3 pixel bytes after the header; a 45 x 23 picture needs 3105.
    if (data.size() < offset + size_t(w) * h * 3) return false;
    // PPM stores the top row first, while memory rows run from the bottom, so file row y becomes
    // memory row h - 1 - y. Red goes in the low byte of the colour.
    if (!image.AttachDib(CreateDib(w, h, 24, 0), Colour24)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = data.data() + offset + (size_t(y) * w + x) * 3;
            image.SetPixel(x, h - 1 - y, uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16);
        }
    return true;
}

// Pixels come from ShownColour, which resolves palette indices, so a paletted picture is written
// as plain RGB in the same byte order that ReadPpm unpacks.
bool WritePpm(const CImage& image, const std::string& path) {
    std::ostringstream out;
    out << "P6\n" << image.GetWidth() << " " << image.GetHeight() << "\n255\n";
    std::string s = out.str();
    Bytes bytes(s.begin(), s.end());
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const uint32_t c = testing::ShownColour(image, x, y);
            bytes.insert(bytes.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    testing::WriteFileBytes(path, bytes);
    return true;
}

// Each reader is tried in turn, and the first one that accepts fills the picture; the result is
// false only when all four refuse.
bool ReadOwn(const Bytes& data, CImage& image) {
    return ReadBmp(data, image) || ReadPcx(data, image) || ReadGif(data, image) || ReadTarga(data, image);
}

// Checks that the ImageMagick convert program is executable and that Python can import PIL; if
// not, it stops with a message naming the script that installs them.
void ExpectPeersAgree() {
    ASSERT_EQ(::access(kConvert, X_OK), 0) << "ImageMagick is needed: scripts/deps.sh installs it";
    ASSERT_TRUE(RunCommand(std::string(kPython) + " -c 'import PIL'")) << "Pillow is needed: scripts/deps.sh installs it";
}

// One file to produce: its extension, the depth of the test picture, and the own writer that
// encodes it.
struct Written {
    const char* extension;
    int bits;
    std::function<bool(const CImage&, OutputBuffer&)> write;
};

TEST(OwnFormatsPeers, PeersReadWhatWeWrite) {
    ExpectPeersAgree();
    // The Targa writer is run with 0 and with 1 as its second argument at each depth.
    const Written cases[] = {
        {"bmp", 1, WriteBmp},   {"bmp", 4, WriteBmp},   {"bmp", 8, WriteBmp},   {"bmp", 24, WriteBmp},
        {"bmp", 1, WriteOs2Bmp}, {"bmp", 4, WriteOs2Bmp}, {"bmp", 8, WriteOs2Bmp}, {"bmp", 24, WriteOs2Bmp},
        {"bmp", 4, WriteRle},   {"bmp", 8, WriteRle},
        {"pcx", 1, WritePcx},   {"pcx", 4, WritePcx},   {"pcx", 8, WritePcx},   {"pcx", 24, WritePcx},
        {"gif", 1, WriteGif},   {"gif", 4, WriteGif},   {"gif", 8, WriteGif},
        {"tga", 8, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 0, o); }},
        {"tga", 24, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 0, o); }},
        {"tga", 8, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 1, o); }},
        {"tga", 24, [](const CImage& i, OutputBuffer& o) { return WriteTarga(i, 1, o); }},
    };
    // `n` numbers the files, so several cases with the same extension never overwrite one another.
    TempFolder folder;
    int n = 0;
    for (const Written& c : cases) {
        // 1-bit pictures black on white: readers of PCX and others may
        // assume it. Width 45: Pillow reads four-plane PCX lines only when
        // their even length is also the shortest one.
        CImage image = c.bits == 1 ? testing::MakePicture(45, 23, 1, [](int32_t x, int32_t y) { return (x * y / 3) & 1u; })
                                   : testing::Pattern(45, 23, c.bits);
        // A 1-bit picture from MakePicture gets an explicit black-and-white palette, index 0 black
        // and index 1 white.
        if (c.bits == 1) {
            image.GetPalette()[0] = RgbQuad{0, 0, 0, 0};
            image.GetPalette()[1] = RgbQuad{255, 255, 255, 0};
        }
        // Names such as "w0.bmp", "w1.bmp" and so on.
        const std::string file = folder.File("w" + std::to_string(n++) + "." + c.extension);
        testing::WriteFileBytes(file, testing::WriteToBytes([&](OutputBuffer& out) { return c.write(image, out); }));
        const std::string viaMagick = file + ".magick.ppm", viaPillow = file + ".pillow.ppm";
        // -auto-orient applies any orientation the file records, and -depth 8 makes the PPM maxval
        // 255, which ReadPpm requires.
        ASSERT_TRUE(RunCommand(std::string(kConvert) + " " + Quote(file) + " -auto-orient -depth 8 " + Quote(viaMagick))) << file;
        // Converting to RGB first lets paletted, grey and bilevel files all come out as P6.
        ASSERT_TRUE(PillowConvert(file, viaPillow, "{'mode': 'RGB'}")) << file;
        for (const std::string& ppm : {viaMagick, viaPillow}) {
            // ImageMagick 6 swaps the meaning of the bits of 1-bit PCX files
            // (its own and Pillow's too); Pillow follows the format.
            if (ppm == viaMagick && c.bits == 1 && std::string(c.extension) == "pcx") continue;
            // Each peer's PPM must show the same colours as the picture that was written.
            CImage seen;
            ASSERT_TRUE(ReadPpm(ppm, seen)) << ppm;
            EXPECT_TRUE(testing::SameColours(image, seen)) << ppm << " bits " << c.bits;
        }
    }
}

// One file made by a peer, named by its output file name.
struct Produced {
    const char* name;
    bool magick;          // else Pillow
    std::string options;  // ImageMagick arguments before the output, or Pillow keywords
};

TEST(OwnFormatsPeers, WeReadWhatPeersWrite) {
    ExpectPeersAgree();
    const Produced cases[] = {
        {"v5.bmp", true, ""},
        {"v4.bmp", true, "-define bmp:format=bmp4 "},
        {"v3.bmp", true, "BMP3:"},
        {"os2.bmp", true, "BMP2:"},
        {"pal8.bmp", true, "-type Palette BMP3:"},
        {"pal4.bmp", true, "-colors 16 -type Palette BMP3:"},
        {"bilevel.bmp", true, "-type Bilevel BMP3:"},
        {"rle8.bmp", true, "-type Palette -compress RLE BMP3:"},
        {"rgb.pcx", true, ""},
        {"pal.pcx", true, "-type Palette "},
        {"bilevel.pcx", true, "-type Bilevel "},
        {"pal16.pcx", true, "-colors 16 -type Palette "},
        {"plain.gif", true, ""},
        {"interlaced.gif", true, "-interlace GIF "},
        {"transparent.gif", true, "-transparent '#000000' "},
        {"raw.tga", true, ""},
        {"rle.tga", true, "-compress RLE "},
        {"topleft.tga", true, "-orient TopLeft "},
        {"pal.tga", true, "-type Palette "},
        {"grey.tga", true, "-type Grayscale -compress None "},
        {"p-rgb.bmp", false, "{'mode': 'RGB'}"},
        {"p-pal.bmp", false, "{'mode': 'P'}"},
        {"p-grey.bmp", false, "{'mode': 'L'}"},
        {"p-bilevel.bmp", false, "{'mode': '1'}"},
        {"p-rgba.bmp", false, "{'mode': 'RGBA'}"},
        {"p-rgb.pcx", false, "{'mode': 'RGB'}"},
        {"p-pal.pcx", false, "{'mode': 'P'}"},
        {"p-grey.pcx", false, "{'mode': 'L'}"},
        {"p-bilevel.pcx", false, "{'mode': '1'}"},
        {"p-pal.gif", false, "{'mode': 'P', 'interlace': False}"},
        {"p-interlaced.gif", false, "{'mode': 'P', 'interlace': True}"},
        {"p-pal16.gif", false, "{'mode': 'P16'}"},
        {"p-transparent.gif", false, "{'mode': 'P', 'tmode': 1}"},
        {"p-raw.tga", false, "{'mode': 'RGB'}"},
        {"p-rle.tga", false, "{'mode': 'RGB', 'rle': True}"},
        {"p-topleft.tga", false, "{'mode': 'RGB', 'orientation': 1}"},
        {"p-pal.tga", false, "{'mode': 'P', 'rle': True}"},
        {"p-grey.tga", false, "{'mode': 'L'}"},
    };
    TempFolder folder;
    const std::string source = folder.File("source.ppm");
    // Every case runs on two sources, the FOnBlue picture and a 37 x 23 pattern, both stored as
    // PPM files.
    WritePpm(testing::FOnBlue(24), folder.File("f.ppm"));
    CImage pattern = testing::Pattern(37, 23, 24);
    WritePpm(pattern, source);
    for (const Produced& c : cases) {
        for (const std::string& src : {source, folder.File("f.ppm")}) {
            // The prefix "pat-" or "f-" keeps the two outputs of one case apart.
            const std::string file = folder.File(std::string(src == source ? "pat-" : "f-") + c.name);
            const std::string ext = std::string(c.name).substr(std::string(c.name).rfind('.') + 1);
            if (c.magick) {
                std::string options = c.options;
                std::string prefix;
                // An ImageMagick format prefix such as "BMP3:" must sit directly before the output
                // path, so everything from the last space before the first colon is moved there.
                // "-type Palette BMP3:" becomes options "-type Palette " and prefix "BMP3:".
                // "-define bmp:format=bmp4 " splits after "-define ", which rebuilds the same
                // text.
                if (auto colon = options.find(':'); colon != std::string::npos) {
                    const size_t space = options.rfind(' ', colon);
                    prefix = options.substr(space == std::string::npos ? 0 : space + 1);
                    options.erase(space == std::string::npos ? 0 : space + 1);
                }
                // The prefix and the quoted path join into one shell word, such as
                // BMP3:'…/pat-v3.bmp'.
                ASSERT_TRUE(RunCommand(std::string(kConvert) + " " + Quote(src) + " " + options + prefix + Quote(file)))
                    << c.name;
            } else {
                ASSERT_TRUE(PillowConvert(src, file, c.options)) << c.name;
            }
            // The reference: the same peer's own reading of its file.
            const std::string reference = file + ".ppm";
            // The expected picture is the peer's own decoding of the file it wrote. -alpha off
            // keeps the output plain RGB for files with transparency or alpha.
            if (c.magick)
                ASSERT_TRUE(RunCommand(std::string(kConvert) + " " + Quote(file) + " -auto-orient -alpha off -depth 8 " + Quote(reference)));
            else
                ASSERT_TRUE(PillowConvert(file, reference, "{'mode': 'RGB'}"));
            CImage expected, ours;
            ASSERT_TRUE(ReadPpm(reference, expected)) << c.name;
            // Our readers are given only the file's bytes, with no hint of its format.
            ASSERT_TRUE(ReadOwn(testing::ReadFileBytes(file), ours)) << file;
            EXPECT_TRUE(testing::SameColours(expected, ours)) << file;
        }
    }
}

}  // namespace
}  // namespace vlx
