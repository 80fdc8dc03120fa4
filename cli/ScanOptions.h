#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "twain/CommandLineScan.h"

namespace vlx {

// The scanning options of the command-line tools:
//   --source NAME         a source by product name (default: the manager's default)
//   --resolution X[,Y]    dpi
//   --type 0|1|3|5        image type asked (colour, 256 colours, 256 greys, black and white)
//   --frame L,T,R,B       inches from the bed's corner (default: the whole bed)
//   --file-transfer       transfer through a BMP file instead of memory
// Consumes the option at args[i] (and its value) into `request`. False when
// args[i] is no scanning option, or (with `error` set) when its value is bad.
bool ParseScanOption(const std::vector<std::string>& args, size_t& i, ScanRequest& request,
                     std::string& error);

// Prints the sources' product names, one a line; the exit status (0, or 5
// when no manager can be opened).
int ListSourcesCommand(std::ostream& out, std::ostream& err);

}  // namespace vlx
