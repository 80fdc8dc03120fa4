#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace vlx {

// Exit statuses of vellumix-image.
enum ImageCommandStatus : int {
    kImageCommandOk = 0,
    kImageCommandLoadFailed = 1,
    kImageCommandBadArguments = 2,
    kImageCommandOperationFailed = 3,
    kImageCommandSaveFailed = 4,
    kImageCommandNoSource = 5,    // --scan: no manager or source can be opened
    kImageCommandScanFailed = 6,  // --scan: the source gave no picture
};

// Runs vellumix-image with `args` (without the program name):
//   INPUT [OPERATION ...] [-o OUTPUT [--format CODE[:PARAM]]] [--info]
//   convert INPUT OUTPUT [OPERATION ...] [--format CODE] [--param N]
//   info INPUT
//   --scan [SCAN OPTION ...] [OPERATION ...] [-o OUTPUT ...] [--info]
//   --list-sources
// The picture is loaded (or scanned), the operations are applied in the order given,
// then it is saved (nothing is written when anything fails) and --info
// prints one line about the result. Messages go to `err`.
int RunImageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text.
std::string ImageCommandUsage();

}  // namespace vlx
