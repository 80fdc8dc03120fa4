// vellumix-image: the image core from a shell. See ImageCommandUsage(), and
// ProbeCommand.h for --probe.
#include <iostream>
#include <string>
#include <vector>

#include "cli/ImageCommand.h"
#include "cli/ProbeCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--probe") return vlx::RunProbeCommand(args, std::cout, std::cerr, std::cin);
    return vlx::RunImageCommand(args, std::cout, std::cerr);
}
