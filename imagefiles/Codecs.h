#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace vlx {

class CImage;
class OutputBuffer;

// File format codes, as stored in a picture's source format.
enum FileFormat : int32_t {
    FormatBmp = 0,
    FormatOs2Bmp = 1,
    FormatRle = 2,
    FormatPcx = 3,
    FormatGif = 4,
    FormatJpeg = 5,
    FormatTiff = 6,
    FormatTarga = 7,
    FormatPng = 8,
    FormatNone = 9,
};

// Writers. Each writes `image` (in memory, not swapped) to an open file and
// returns false when the picture does not suit the format or a write fails;
// the caller removes the file then. Own-coded writers and JPEG go through
// `out`; TIFF and PNG write to `file` directly (`path` is for libtiff's
// messages only).
bool WriteBmp(const CImage& image, OutputBuffer& out);
bool WriteOs2Bmp(const CImage& image, OutputBuffer& out);
bool WriteRle(const CImage& image, OutputBuffer& out);
bool WritePcx(const CImage& image, OutputBuffer& out);
bool WriteGif(const CImage& image, OutputBuffer& out);
bool WriteTarga(const CImage& image, int rle, OutputBuffer& out);
bool WriteJpeg(const CImage& image, int quality, OutputBuffer& out);
bool WriteTiff(const CImage& image, int compressionChoice, std::FILE* file, const std::string& path);
bool WritePng(const CImage& image, std::FILE* file);

// Readers. Each looks at the whole file in memory; on success it installs
// the new picture in `image` (with its colour type, transparent colour and
// source format) and returns true; otherwise `image` is untouched and the
// next reader is tried.
bool ReadBmp(std::span<const uint8_t> data, CImage& image);
bool ReadPcx(std::span<const uint8_t> data, CImage& image);
bool ReadGif(std::span<const uint8_t> data, CImage& image);
bool ReadJpeg(std::span<const uint8_t> data, CImage& image);
bool ReadTiff(std::span<const uint8_t> data, CImage& image);
bool ReadTarga(std::span<const uint8_t> data, CImage& image);
bool ReadPng(std::span<const uint8_t> data, CImage& image);

}  // namespace vlx
