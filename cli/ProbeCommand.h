#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vlx {

// Exit statuses of vellumix-image --probe.
enum ProbeCommandStatus : int {
    kProbeUsable = 0,
    kProbeBadArguments = 2,
    kProbeNoSource = 5,     // no manager, no such source, or it cannot be opened
    kProbeNotUsable = 7,    // probed: the source is not usable (see statusId)
};

// Runs `--probe [--source NAME]` (args without the program name): opens the
// manager's default source, or the one named, probes it with the user's
// settings (what is measured is stored there, as the program does) and
// prints the record to `out`, one "field=value" a line. The question asked
// when the scanner is off goes to `err` and is answered from `in`. Naming a
// source does not change the manager's remembered default.
int RunProbeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    std::istream& in);

}  // namespace vlx
