#pragma once
// Pictures, temporary files and peer programs for the file format tests.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/CImage.h"

namespace vlx::testing {

// A picture whose every pixel differs from its mirror images, so that flipped
// rows, swapped channels or shifted bits show. Palette pictures get
// `palette` (or a grey ramp) and index (x + 3y) mod entries; 24-bit
// pictures a smooth two-direction gradient.
CImage MakePicture(int32_t width, int32_t height, int bits, std::vector<RgbQuad> palette = {});

// The colour (0x00BBGGRR) shown at column x, row y from the top.
uint32_t ShownColour(const CImage& image, int32_t x, int32_t yFromTop);

// Largest per-channel difference between the shown colours of two pictures
// of the same size; -1 when the sizes differ.
int MaxChannelDifference(const CImage& a, const CImage& b);

std::vector<RgbQuad> GreyRamp(int entries, bool descending = false);

// A file in the temporary folder, removed with the object.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& suffix = "");
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes);

// Writes `image` to `path` with one of the writers; false when it refused.
bool SaveJpeg(const CImage& image, int quality, const std::string& path);
bool SaveTiff(const CImage& image, int choice, const std::string& path);
bool SavePng(const CImage& image, const std::string& path);

// Reads `path` with a reader into a fresh picture.
std::optional<CImage> LoadWith(bool (*reader)(std::span<const uint8_t>, CImage&), const std::string& path);

// Peer programs. Tests skip when a peer is not installed.
constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kIdentify = "/usr/bin/identify";
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kTiffInfo = "/usr/bin/tiffinfo";
constexpr const char* kTiffDump = "/usr/bin/tiffdump";
bool HavePeer(const char* program);
bool HavePillow();
// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> Run(const std::string& command);
// Runs a Python program (with Pillow) given as text, with `args`.
std::optional<std::string> RunPython(const std::string& program, const std::string& args = "");
// The shown colours of an image file, as decoded by Pillow, row by row from
// the top (0x00BBGGRR).
std::optional<std::vector<uint32_t>> PillowPixels(const std::string& path, int32_t* width = nullptr,
                                                   int32_t* height = nullptr);

}  // namespace vlx::testing
