/*
 * Parses the scan options of the command-line tools into a ScanRequest and lists the manager's
 * sources. ParseScanOption reads one option at args[i], advancing i past any value it consumes,
 * and relies on Numbers for comma-separated numeric values.
 */
#include "cli/ScanOptions.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace vlx {

namespace {

// Comma-separated numbers, each finite and within [min, max].
bool Numbers(const std::string& text, size_t minCount, size_t maxCount, double min, double max,
             std::vector<double>& out) {
    out.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(item.c_str(), &end);
        // An empty item from ",," fails, trailing text such as "300dpi" leaves end on 'd' and
        // fails, an overflow sets errno, and the negated range test also rejects NaN.
        if (item.empty() || errno != 0 || *end != '\0' || !(v >= min && v <= max)) return false;
        out.push_back(v);
    }
    // getline yields no empty item after a final comma, so "300," would pass as one number without
    // the back() check; text is never empty here because empty values are refused before Numbers
    // is called.
    return out.size() >= minCount && out.size() <= maxCount && text.back() != ',';
}

}  // namespace

bool ParseScanOption(const std::vector<std::string>& args, size_t& i, ScanRequest& r, std::string& error) {
    const std::string& option = args[i];
    if (option == "--file-transfer") {
        r.fileTransfer = true;
        return true;
    }
    // Returning false with error left empty tells the caller the argument is not a scanning
    // option.
    if (option != "--source" && option != "--resolution" && option != "--type" && option != "--frame")
        return false;
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = option + " needs a value";
        return false;
    }
    // i moves past the value before it is checked, so it points at the value even when false is
    // returned.
    const std::string& value = args[++i];
    std::vector<double> n;
    if (option == "--source") {
        r.source = value;
    } else if (option == "--resolution") {
        if (!Numbers(value, 1, 2, 1, 32767, n)) {
            error = "--resolution takes X[,Y] in dpi, from 1 to 32767";
            return false;
        }
        r.xDpi = n[0];
        // One number sets both axes: "300" gives 300 by 300, while "300,600" gives 300 by 600.
        r.yDpi = n.size() > 1 ? n[1] : n[0];
    } else if (option == "--type") {
        if (value != "0" && value != "1" && value != "3" && value != "5") {
            error = "--type takes 0 (colour), 1 (256 colours), 3 (256 greys) or 5 (black and white)";
            return false;
        }
        r.colourType = value[0] - '0';
    } else {
        if (!Numbers(value, 4, 4, 0, 1000, n) || n[2] <= n[0] || n[3] <= n[1]) {
            error = "--frame takes L,T,R,B in inches, right of left and below top";
            return false;
        }
        r.hasFrame = true;
        r.left = n[0];
        r.top = n[1];
        r.right = n[2];
        r.bottom = n[3];
    }
    return true;
}

int ListSourcesCommand(std::ostream& out, std::ostream& err) {
    std::string error;
    const auto names = ListSourceNames(error);
    if (!names) {
        err << "vellumix-image: " << error << "\n";
        return ScanExitStatus(ScanResult::NoSource);
    }
    for (const std::string& name : *names) out << name << "\n";
    return 0;
}

}  // namespace vlx
