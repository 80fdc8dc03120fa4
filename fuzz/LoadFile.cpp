// Feeds arbitrary bytes to CImage::LoadFromFile: the whole reader order,
// through a real file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "image/CImage.h"
#include "platform/TempFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file is created once per process and overwritten on each run; if no temporary file can
    // be made, every run returns at once.
    static const std::string path = vlx::CreateUniqueTempFile("vlxfuzz").value_or("");
    if (path.empty()) return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;
    vlx::CImage image;
    // Set before loading so that a failed load can be checked to leave exactly this word and no
    // picture.
    image.SetTransparentColour(3, true);
    if (!image.LoadFromFile(path)) {
        if (image.GetTransparentWord() != (vlx::kTransparentDefined | 3) || image.HasImage()) __builtin_trap();
        return 0;
    }
    // An accepted file must give a block that ValidateDib accepts and positive resolutions on both
    // axes.
    if (!vlx::ValidateDib(image.GetDib(), image.GetDibSize())) __builtin_trap();
    if (image.GetXPelsPerMeter() <= 0 || image.GetYPelsPerMeter() <= 0) __builtin_trap();
    return 0;
}
