/*
 * Deletes the temporary image files handed to external programs, one fixed name per extension.
 */
#include "app/TempImages.h"

namespace vlx {

void RemoveExternalTempImages(const std::filesystem::path& folder) {
    static constexpr const char* kExtensions[] = {".bmp", ".rle", ".pcx", ".tga",
                                                  ".gif", ".jpg", ".tif", ".png"};
    for (const char* extension : kExtensions) {
        std::error_code ignored;
        // The error_code form reports instead of throwing, so a missing file does not stop the
        // loop.
        std::filesystem::remove(folder / (std::string("~TempImg") + extension), ignored);
    }
}

}  // namespace vlx
