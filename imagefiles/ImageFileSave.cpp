// CImage::SaveToFile: the writer of each format code, through a file that
// replaces the target only when it is complete.
#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "imagefiles/ReplacingFile.h"

namespace vlx {

namespace {

// TIFF and PNG writers get the FILE itself (TIFF also the path being written), while every other
// format goes through one OutputBuffer that is flushed here.
bool RunWriter(const CImage& image, int formatCode, int parameter, std::FILE* file, const std::string& path) {
    if (formatCode == FormatTiff) return WriteTiff(image, parameter, file, path);
    if (formatCode == FormatPng) return WritePng(image, file);
    OutputBuffer out(file);
    bool ok = false;
    switch (formatCode) {
        case FormatBmp: ok = WriteBmp(image, out); break;
        case FormatOs2Bmp: ok = WriteOs2Bmp(image, out); break;
        case FormatRle: ok = WriteRle(image, out); break;
        case FormatPcx: ok = WritePcx(image, out); break;
        case FormatGif: ok = WriteGif(image, out); break;
        case FormatJpeg: ok = WriteJpeg(image, parameter, out); break;
        case FormatTarga: ok = WriteTarga(image, parameter, out); break;
        default: return false;
    }
    // Flush runs before `ok` is tested, so buffered bytes reach the file even when the writer
    // failed; success needs both.
    return out.Flush() && ok;
}

}  // namespace

bool CImage::SaveToFile(const std::string& path, int formatCode, int parameter) {
    // Valid format codes run from 0 up to, but not including, FormatNone.
    if (path.empty() || !HasImage() || formatCode < 0 || formatCode >= FormatNone) return false;
    ReplacingFile file(path);
    if (!file.File()) return false;
    // Returning before Commit keeps an incomplete file from replacing the target.
    if (!RunWriter(*this, formatCode, parameter, file.File(), file.TempPath())) return false;
    if (!file.Commit()) return false;
    // The source format changes only once the new file is in place.
    sourceFormat_ = formatCode;
    return true;
}

}  // namespace vlx
