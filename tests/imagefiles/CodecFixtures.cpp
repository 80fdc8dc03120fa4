/*
 * Helpers for codec tests. They build pictures with known content, compare what two pictures show,
 * manage scratch files, save with each writer through stdio, load with a reader, and run a Python
 * interpreter with Pillow as an outside decoder. Pixel helpers count y from the top and turn
 * palette indices into 0x00BBGGRR. PillowPixels writes its script to a ScratchFile, runs it
 * through popen, and parses values packed in the same order, so they compare directly with
 * ShownColour.
 */
#include "CodecFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "platform/TempFile.h"

namespace vlx::testing {

// Evenly spaced greys from 0 to 255. With four entries this gives 0, 85, 170, 255, in reverse when
// descending. Needs at least two entries, since entries - 1 is the divisor.
std::vector<RgbQuad> GreyRamp(int entries, bool descending) {
    std::vector<RgbQuad> ramp;
    for (int i = 0; i < entries; ++i) {
        const auto v = static_cast<uint8_t>((descending ? entries - 1 - i : i) * 255 / (entries - 1));
        ramp.push_back(RgbQuad{v, v, v, 0});
    }
    return ramp;
}

CImage MakePicture(int32_t width, int32_t height, int bits, std::vector<RgbQuad> palette) {
    // A 24-bit picture has no palette. Otherwise the palette has the given size, or 2^bits entries
    // when none is given.
    const uint32_t entries = bits == 24 ? 0 : palette.empty() ? (1u << bits) : palette.size();
    MemoryBlock block = CreateDib(width, height, bits, entries, 11811, 5906);  // 300 x 150 dpi
    RgbQuad* table = DibPalette(block.data());
    if (bits != 24) {
        if (palette.empty()) palette = GreyRamp(static_cast<int>(entries));
        std::copy(palette.begin(), palette.end(), table);
    }
    CImage image;
    image.AttachDib(std::move(block), ColourTypeFromBitCount(bits));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t value;
            if (bits == 24) {
                // The gradient runs red from 20 to 220 across, green from 30 to 210 down, and blue
                // from 240 to 140 along the diagonal. std::max keeps the divisors at least 1 for
                // one-pixel widths or heights.
                const uint32_t r = 20 + 200 * x / std::max(1, width - 1);
                const uint32_t g = 30 + 180 * y / std::max(1, height - 1);
                const uint32_t b = 240 - 100 * (x + y) / std::max(1, width + height - 2);
                value = r | (g << 8) | (b << 16);
            } else {
                // Index (x + 3y) mod entries varies along rows and between them, so misplaced
                // pixels or rows show up.
                value = static_cast<uint32_t>(x + 3 * y) % entries;
            }
            // Bits are stored from the bottom row, so y counted from the top is flipped here.
            image.SetPixel(x, height - 1 - y, value);
        }
    }
    return image;
}

uint32_t ShownColour(const CImage& image, int32_t x, int32_t yFromTop) {
    const uint32_t value = image.GetPixel(x, image.GetHeight() - 1 - yFromTop);
    if (image.GetBitCount() == 24) return value;
    // Palette entries are read as blue, green, red and repacked in the order 24-bit pixels use.
    const RgbQuad& q = image.GetPalette()[value];
    return q.red | (uint32_t{q.green} << 8) | (uint32_t{q.blue} << 16);
}

// Returns -1 when sizes differ. Otherwise it returns the largest single-channel difference, from 0
// to 255, over all pixels.
int MaxChannelDifference(const CImage& a, const CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return -1;
    int worst = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const uint32_t p = ShownColour(a, x, y), q = ShownColour(b, x, y);
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return worst;
}

// The path is empty if no temporary file could be made. The destructor only removes a non-empty
// path.
ScratchFile::ScratchFile(const std::string& suffix) : path_(CreateUniqueTempFile("vlxtest", suffix).value_or("")) {}
ScratchFile::~ScratchFile() {
    if (!path_.empty()) std::remove(path_.c_str());
}

// Gives an empty vector if the file cannot be opened.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

namespace {
// Closes the file even when the writer fails. The result counts fclose too, so an error while
// flushing stdio buffers also fails the save.
template <class Write>
bool SaveThrough(const std::string& path, Write&& write) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = write(file);
    return (std::fclose(file) == 0) && ok;
}
}  // namespace

bool SaveJpeg(const CImage& image, int quality, const std::string& path) {
    return SaveThrough(path, [&](std::FILE* file) {
        OutputBuffer out(file);
        // The writer fills OutputBuffer, which must be flushed before SaveThrough closes the file.
        return WriteJpeg(image, quality, out) && out.Flush();
    });
}

bool SaveTiff(const CImage& image, int choice, const std::string& path) {
    return SaveThrough(path, [&](std::FILE* file) { return WriteTiff(image, choice, file, path); });
}

bool SavePng(const CImage& image, const std::string& path) {
    return SaveThrough(path, [&](std::FILE* file) { return WritePng(image, file); });
}

std::optional<CImage> LoadWith(bool (*reader)(std::span<const uint8_t>, CImage&), const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    CImage image;
    if (!reader(bytes, image)) return std::nullopt;
    return image;
}

bool HavePeer(const char* program) { return ::access(program, X_OK) == 0; }

bool HavePillow() {
    // Requires both an executable interpreter and a successful `import PIL`. The import's error
    // output is discarded.
    return HavePeer(kPython) && std::system((std::string(kPython) + " -c 'import PIL' 2>/dev/null").c_str()) == 0;
}

std::optional<std::string> Run(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), n);
    // A nonzero exit status discards everything read and gives nullopt.
    if (::pclose(pipe) != 0) return std::nullopt;
    return output;
}

std::optional<std::string> RunPython(const std::string& program, const std::string& args) {
    // The script file lives until this function returns, that is, until after Run has waited for
    // the interpreter.
    ScratchFile script(".py");
    if (!WriteBytes(script.path(), std::span(reinterpret_cast<const uint8_t*>(program.data()), program.size())))
        return std::nullopt;
    return Run(std::string(kPython) + " " + script.path() + " " + args);
}

std::optional<std::vector<uint32_t>> PillowPixels(const std::string& path, int32_t* width, int32_t* height) {
    const auto out = RunPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
print(im.width, im.height)
print(" ".join(str(r | (g << 8) | (b << 16)) for r, g, b in im.getdata()))
)", path);
    if (!out) return std::nullopt;
    std::istringstream in(*out);
    int32_t w = 0, h = 0;
    in >> w >> h;
    std::vector<uint32_t> pixels;
    uint32_t v;
    while (in >> v) pixels.push_back(v);
    // The pixel count must equal width times height, which rejects truncated or unparsable output.
    // The optional width and height are only written on success.
    if (pixels.size() != static_cast<size_t>(w) * h) return std::nullopt;
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

}  // namespace vlx::testing
