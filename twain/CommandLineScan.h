#pragma once
#include <optional>
#include <string>
#include <vector>

#include "image/CImage.h"

namespace vlx {

// One scan asked from the command line.
struct ScanRequest {
    std::string source;             // product name; empty: the manager's default
    double xDpi = 0, yDpi = 0;      // 0: what the source is set to
    int colourType = Colour24;      // Colour24, Colour256, Grey256 or BlackWhite
    bool hasFrame = false;          // false: the whole bed
    double left = 0, top = 0, right = 0, bottom = 0;  // inches
    bool fileTransfer = false;
};

enum class ScanResult {
    Done,
    NoSource,        // no manager, or the source cannot be opened
    Refused,         // the source refuses a setting asked for
    TransferFailed,  // the transfer failed, was cancelled or gave no usable picture
};

// The command's exit status: 0, 5 (no manager or source), 6 (no picture).
int ScanExitStatus(ScanResult result);

// The product names of the sources the manager offers; nothing (and the
// reason) when no manager can be opened.
std::optional<std::vector<std::string>> ListSourceNames(std::string& error);

// Acquires one picture through the session and the manager. On failure the
// picture is left as it was and `error` says why.
ScanResult ScanOneImage(const ScanRequest& request, CImage& image, std::string& error);

}  // namespace vlx
