#pragma once
// What the TIFF writer and reader share: an owner for libtiff handles, open
// options that keep libtiff quiet and bounded, and tag lookups with defaults.
#include <tiffio.h>

namespace vlx::tiff {

// Owns a TIFF handle; TIFFClose runs the client close procedure, which here
// never closes anything we do not own.
class TiffHandle {
public:
    explicit TiffHandle(TIFF* tif) : tif_(tif) {}
    ~TiffHandle() {
        if (tif_) TIFFClose(tif_);
    }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;
    TIFF* get() const { return tif_; }
    explicit operator bool() const { return tif_ != nullptr; }

private:
    TIFF* tif_;
};

// Options for TIFFClientOpenExt: messages dropped, and no single allocation
// above 512 MB (a strip or a tile). Also switches libtiff's process-wide
// handlers off once, for the few messages that bypass a handle.
class OpenOptions {
public:
    OpenOptions();
    ~OpenOptions();
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
    TIFFOpenOptions* get() const { return options_; }

private:
    TIFFOpenOptions* options_;
};

template <class T>
T FieldOr(TIFF* tif, ttag_t tag, T fallback) {
    T value{};
    return TIFFGetFieldDefaulted(tif, tag, &value) == 1 ? value : fallback;
}

}  // namespace vlx::tiff
