#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlx {

// Names the flatbed's configuration file.
inline constexpr const char* kFlatbedConfigEnv = "VELLUMIX_FLATBED_CONFIG";

struct ResolutionRange {
    int32_t min = 50;
    int32_t max = 1200;
    int32_t step = 1;
};

// The virtual flatbed's bed and its quirks: a misbehaving scanner on demand,
// so that every path of the program's probe and acquisition can be driven.
// The configuration file holds "key = value" lines ('#' starts a comment):
//
//   bed = W,H                 bed size in inches (default A4)
//   image = PATH              scan an image file instead of the test page
//   xrange, yrange = MIN,MAX,STEP   resolutions accepted (dpi)
//   report_xrange, report_yrange = MIN,MAX,STEP   ranges reported instead
//   hide_range = x|y|both     answer resolution queries without a range
//   accept_resolutions = A,B,...   accept only these resolutions
//   max_frame = W,H           refuse frames larger than this (inches)
//   no_physical_size = 1      do not report the bed size
//   offline_queries = N       report the device offline for N queries
//   refuse_pixel_types = T,... refuse these pixel types
//   refuse_units = 1          refuse every change of units
//   no_autobright = 1, no_pixelflavor = 1, ui_controllable = 0|1
//   no_file_transfer = 1, file_formats = F,...
//   fail_transfer = 1, cancel_transfer = 1, malformed_bitmap = 1
//   refuse_open = 1, refuse_enable = 1, refuse_layout = 1, close_request = 1
//   delay_ms = N              wait before signalling and per transfer
//   pages = N                 images per acquisition
//   reply_type = CAP,TYPE     answer CAP's current value with item TYPE
//   current_as_enumeration = 1    answer current values with the enumeration
//   enumeration_index_past_end = 1   ... with its current index past the end
struct FlatbedConfig {
    double bedWidth = 210.0 / 25.4;
    double bedHeight = 297.0 / 25.4;
    std::string imagePath;
    ResolutionRange xRange, yRange;
    std::optional<ResolutionRange> reportXRange, reportYRange;
    bool hideXRange = false, hideYRange = false;
    std::vector<int32_t> acceptResolutions;
    double maxFrameWidth = 0, maxFrameHeight = 0;  // 0: the bed
    bool noPhysicalSize = false;
    int32_t offlineQueries = 0;
    std::vector<int32_t> refusePixelTypes;
    bool refuseUnits = false;
    bool noAutoBright = false, noPixelFlavor = false, uiControllable = true;
    bool noFileTransfer = false;
    std::vector<int32_t> fileFormats{2};
    bool failTransfer = false, cancelTransfer = false, malformedBitmap = false;
    bool refuseOpen = false, refuseEnable = false, refuseLayout = false, closeRequest = false;
    int32_t delayMs = 0;
    int32_t pages = 1;
    uint16_t replyTypeCap = 0, replyType = 0;
    bool currentAsEnumeration = false, enumerationIndexPastEnd = false;
};

// Parses a configuration text; on error, nothing and `error` says which line.
std::optional<FlatbedConfig> ParseFlatbedConfig(const std::string& text, std::string& error);
// The configuration named by VELLUMIX_FLATBED_CONFIG, or the defaults when
// the variable is unset; nothing (and the reason) when the file is unusable.
std::optional<FlatbedConfig> LoadFlatbedConfig(std::string& error);

}  // namespace vlx
