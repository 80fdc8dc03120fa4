/*
 * Turns the flatbed's configuration text into a FlatbedConfig. ParseFlatbedConfig walks the text
 * line by line, cuts '#' comments and blanks, splits each line at its first '=' and hands key and
 * value to Apply. Apply validates the value and writes the matching fields of one shared config,
 * so a later line for the same key overwrites an earlier one. The first unusable line stops the
 * parse and reports its 1-based line number. LoadFlatbedConfig reads the file named by the
 * environment variable, or returns the defaults when that variable is unset or empty.
 */
#include "twain/manager/flatbed/FlatbedConfig.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vlx {

namespace {

std::string Trim(const std::string& s) {
    // Strips spaces, tabs and carriage returns, so files with CRLF line ends parse. An all-blank
    // string gives an empty one.
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Reads comma-separated numbers: items starting with "0x" are read as hexadecimal integers, all
// others with strtod. Any of the following rejects the whole value: an empty item (as in "1,,2"),
// trailing text, NaN, a range error, or a magnitude above 1e9. An empty value yields an empty
// list.
std::optional<std::vector<double>> Numbers(const std::string& value) {
    std::vector<double> result;
    std::stringstream in(value);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        if (item.empty()) return std::nullopt;
        char* end = nullptr;
        errno = 0;
        const double v = item.rfind("0x", 0) == 0 ? static_cast<double>(std::strtol(item.c_str(), &end, 16))
                                                 : std::strtod(item.c_str(), &end);
        if (errno != 0 || *end != '\0' || v != v || v > 1e9 || v < -1e9) return std::nullopt;
        result.push_back(v);
    }
    return result;
}

// Fails on any fractional value such as 1.5. The 1e9 bound in Numbers keeps every value within
// int32 range, so the cast is defined. `out` is cleared first, so a list key replaces any earlier
// list.
bool ToInts(const std::vector<double>& v, std::vector<int32_t>& out) {
    out.clear();
    for (double d : v) {
        if (d != static_cast<int32_t>(d)) return false;
        out.push_back(static_cast<int32_t>(d));
    }
    return true;
}

// Needs exactly three integers, taken as min, max and step. No ordering is checked here; xrange
// and yrange add that check, the report ranges do not.
bool ToRange(const std::vector<double>& v, ResolutionRange& r) {
    std::vector<int32_t> i;
    if (v.size() != 3 || !ToInts(v, i)) return false;
    r = {i[0], i[1], i[2]};
    return true;
}

// Applies one key; false when the key is unknown or its value unusable.
bool Apply(FlatbedConfig& c, const std::string& key, const std::string& value) {
    // Image paths and hide_range take text, so they are handled before the value is parsed as
    // numbers. An empty path is rejected, and so is any hide_range word other than x, y or both.
    if (key == "image") {
        c.imagePath = value;
        return !value.empty();
    }
    if (key == "hide_range") {
        c.hideXRange = value == "x" || value == "both";
        c.hideYRange = value == "y" || value == "both";
        return c.hideXRange || c.hideYRange;
    }
    auto nums = Numbers(value);
    if (!nums || nums->empty()) return false;
    const std::vector<double>& n = *nums;
    std::vector<int32_t> ints;
    const bool single = n.size() == 1;
    const bool flag = single && (n[0] == 0 || n[0] == 1);
    // Both sizes must lie in (0, 100] inches. "bed = 8.5,11" sets a letter-size bed, while "bed =
    // 0,11" or three numbers are refused.
    auto positivePair = [&](double& w, double& h) {
        if (n.size() != 2 || n[0] <= 0 || n[1] <= 0 || n[0] > 100 || n[1] > 100) return false;
        w = n[0];
        h = n[1];
        return true;
    };
    if (key == "bed") return positivePair(c.bedWidth, c.bedHeight);
    if (key == "max_frame") return positivePair(c.maxFrameWidth, c.maxFrameHeight);
    // A real range must start at 1 dpi or more, have max at least min, and have a step of 1 or
    // more, so 100,50,10 is refused.
    if (key == "xrange") return ToRange(n, c.xRange) && c.xRange.min >= 1 && c.xRange.max >= c.xRange.min && c.xRange.step >= 1;
    if (key == "yrange") return ToRange(n, c.yRange) && c.yRange.min >= 1 && c.yRange.max >= c.yRange.min && c.yRange.step >= 1;
    if (key == "report_xrange") return ToRange(n, c.reportXRange.emplace());
    if (key == "report_yrange") return ToRange(n, c.reportYRange.emplace());
    if (key == "accept_resolutions") return ToInts(n, c.acceptResolutions);
    if (key == "refuse_pixel_types") return ToInts(n, c.refusePixelTypes);
    if (key == "file_formats") return ToInts(n, c.fileFormats);
    // Takes a capability code from 0 to 0xFFFF and an item type code from 0 to 12.
    if (key == "reply_type") {
        if (!ToInts(n, ints) || ints.size() != 2 || ints[0] < 0 || ints[0] > 0xFFFF || ints[1] < 0 || ints[1] > 12)
            return false;
        c.replyTypeCap = static_cast<uint16_t>(ints[0]);
        c.replyType = static_cast<uint16_t>(ints[1]);
        return true;
    }
    // Accepts a single whole number from 0 to `max`. Pages also needs at least 1, so "pages = 0"
    // fails the line.
    auto count = [&](int32_t& out, int32_t max) {
        if (!single || n[0] < 0 || n[0] > max || n[0] != static_cast<int32_t>(n[0])) return false;
        out = static_cast<int32_t>(n[0]);
        return true;
    };
    if (key == "offline_queries") return count(c.offlineQueries, 1000000);
    if (key == "delay_ms") return count(c.delayMs, 60000);
    if (key == "pages") return count(c.pages, 1000) && c.pages >= 1;
    // Every remaining key is an on/off flag and needs a single 0 or 1. A key not named below is
    // unknown and is rejected whatever its value.
    if (!flag) return false;
    const bool on = n[0] == 1;
    if (key == "no_physical_size") c.noPhysicalSize = on;
    else if (key == "refuse_units") c.refuseUnits = on;
    else if (key == "no_autobright") c.noAutoBright = on;
    else if (key == "no_pixelflavor") c.noPixelFlavor = on;
    else if (key == "ui_controllable") c.uiControllable = on;
    else if (key == "no_file_transfer") c.noFileTransfer = on;
    else if (key == "fail_transfer") c.failTransfer = on;
    else if (key == "cancel_transfer") c.cancelTransfer = on;
    else if (key == "malformed_bitmap") c.malformedBitmap = on;
    else if (key == "refuse_open") c.refuseOpen = on;
    else if (key == "refuse_enable") c.refuseEnable = on;
    else if (key == "refuse_layout") c.refuseLayout = on;
    else if (key == "close_request") c.closeRequest = on;
    else if (key == "current_as_enumeration") c.currentAsEnumeration = on;
    else if (key == "enumeration_index_past_end") c.enumerationIndexPastEnd = on;
    else return false;
    return true;
}

}  // namespace

std::optional<FlatbedConfig> ParseFlatbedConfig(const std::string& text, std::string& error) {
    FlatbedConfig config;
    std::stringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Everything from the first '#' is cut, so a '#' inside an image path ends the path there.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || !Apply(config, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)))) {
            error = "line " + std::to_string(number) + ": \"" + line + "\" is not a valid setting";
            return std::nullopt;
        }
    }
    return config;
}

std::optional<FlatbedConfig> LoadFlatbedConfig(std::string& error) {
    const char* path = std::getenv(kFlatbedConfigEnv);
    // An unset or empty variable is not an error: the defaults apply.
    if (!path || !*path) return FlatbedConfig{};
    std::ifstream in(path);
    if (!in) {
        error = std::string("cannot read ") + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto config = ParseFlatbedConfig(text.str(), error);
    // Parse errors are prefixed with the file path, so the message names both the file and the
    // line.
    if (!config) error = std::string(path) + ", " + error;
    return config;
}

}  // namespace vlx
