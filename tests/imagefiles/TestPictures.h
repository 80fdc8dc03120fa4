#pragma once
// Pictures, byte buffers and files for the image-file tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "image/CImage.h"
#include "imagefiles/OutputBuffer.h"

namespace vlx::testing {

using Bytes = std::vector<uint8_t>;

// A picture whose pixel (x, row from top) is `value(x, y)`; palette
// pictures get a table of distinct colours.
inline CImage MakePicture(int32_t w, int32_t h, int bits,
                          const std::function<uint32_t(int32_t, int32_t)>& value, uint32_t entries = 0) {
    CImage image;
    EXPECT_TRUE(image.AttachDib(CreateDib(w, h, bits, entries), ColourTypeFromBitCount(bits)));
    if (bits <= 8) {
        RgbQuad* pal = image.GetPalette();
        const uint32_t n = image.GetPaletteEntries();
        for (uint32_t i = 0; i < n; ++i)
            pal[i] = RgbQuad{static_cast<uint8_t>(i * 37 + 11), static_cast<uint8_t>(255 - i * 3),
                             static_cast<uint8_t>(i * 101 + 7), 0};
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.SetPixel(x, h - 1 - y, value(x, y));
    return image;
}

// Mixed content: runs, alternations and noise, so every encoder path runs.
inline CImage Pattern(int32_t w, int32_t h, int bits) {
    const uint32_t max = bits == 24 ? 0xFFFFFFu : (1u << bits) - 1;
    return MakePicture(w, h, bits, [max, w](int32_t x, int32_t y) -> uint32_t {
        if (y % 3 == 0) return (x / 5) * 0x010203u & max;                   // runs
        if (y % 3 == 1) return ((x & 1) ? 0x00A0B0u : 0x000C0Du) & max;     // alternation
        uint32_t v = static_cast<uint32_t>(x * 2654435761u ^ (y * 40503u + w)); // noise
        v ^= v >> 13;
        return (v * 0x9E3779B1u >> 7) & max;
    });
}

// A red 'F' on blue, 8 x 10: a flip or a red/blue swap changes it.
inline bool FPixel(int32_t x, int32_t y) {
    return (x == 2 && y >= 1 && y <= 8) || (y == 1 && x >= 2 && x <= 6) || (y == 4 && x >= 2 && x <= 5);
}
inline CImage FOnBlue(int bits) {
    if (bits == 24)
        return MakePicture(8, 10, 24, [](int32_t x, int32_t y) { return FPixel(x, y) ? 0x0000FFu : 0xFF0000u; });
    CImage image = MakePicture(8, 10, bits, [](int32_t x, int32_t y) { return FPixel(x, y) ? 1u : 0u; });
    image.GetPalette()[0] = RgbQuad{255, 0, 0, 0};
    image.GetPalette()[1] = RgbQuad{0, 0, 255, 0};
    return image;
}

// The colour shown at (x, row from top), 0x00BBGGRR.
inline uint32_t ShownColour(const CImage& image, int32_t x, int32_t y) {
    const uint32_t v = image.GetPixel(x, image.GetHeight() - 1 - y);
    if (image.GetBitCount() == 24) return v;
    const RgbQuad c = image.GetPalette()[v];
    return uint32_t{c.red} | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16;
}

inline ::testing::AssertionResult SameColours(const CImage& a, const CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return ::testing::AssertionFailure() << "size " << a.GetWidth() << "x" << a.GetHeight() << " vs "
                                             << b.GetWidth() << "x" << b.GetHeight();
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            if (ShownColour(a, x, y) != ShownColour(b, x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex
                                                     << ShownColour(a, x, y) << " vs " << ShownColour(b, x, y);
    return ::testing::AssertionSuccess();
}

// Runs a writer on a temporary file and returns what it wrote; `ok` gets
// the writer's result.
inline Bytes WriteToBytes(const std::function<bool(OutputBuffer&)>& writer, bool* ok = nullptr) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    bool result;
    {
        OutputBuffer out(file);
        result = writer(out);
        result = out.Flush() && result;
    }
    if (ok) *ok = result;
    Bytes bytes;
    std::rewind(file);
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder for one test, removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlxtestXXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vlx::testing
