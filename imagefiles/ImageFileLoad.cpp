// CImage::LoadFromFile and CImage::LoadFromResource: the file is read whole
// and offered to the readers in a fixed order; its content decides, never
// its name.
#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/FileBytes.h"

namespace vlx {

namespace {

using Reader = bool (*)(std::span<const uint8_t>, CImage&);
constexpr Reader kReaders[] = {ReadBmp, ReadPcx, ReadGif, ReadJpeg, ReadTiff, ReadTarga, ReadPng};

// A picture that comes without a resolution gets 75 dpi on both axes.
void ApplyDefaultResolution(CImage& image) {
    if (image.GetXPelsPerMeter() > 0 && image.GetYPelsPerMeter() > 0) return;
    BitmapInfoHeader h = ReadInfoHeader(image.GetDib());
    h.xPelsPerMeter = kDefaultPelsPerMeter;
    h.yPelsPerMeter = kDefaultPelsPerMeter;
    WriteInfoHeader(image.GetDib(), h);
}

}  // namespace

bool CImage::LoadFromFile(const std::string& path) {
    if (path.empty() || swapped_) return false;
    const MemoryBlock data = ReadWholeFile(path);
    if (!data) return false;
    const uint32_t transparent = transparent_;
    const int32_t sourceFormat = sourceFormat_;
    const std::span<const uint8_t> bytes(data.data(), data.size());
    for (Reader read : kReaders) {
        if (read(bytes, *this)) {
            ApplyDefaultResolution(*this);
            return true;
        }
    }
    transparent_ = transparent;
    sourceFormat_ = sourceFormat;
    return false;
}

bool CImage::LoadFromResource(std::span<const unsigned char> resource, int formatCode) {
    if (formatCode != FormatGif || resource.empty() || swapped_) return false;
    if (!ReadGif(resource, *this)) return false;
    ApplyDefaultResolution(*this);
    return true;
}

}  // namespace vlx
