// vellumix-image: the image core from a shell. See ImageCommandUsage().
#include <iostream>
#include <string>
#include <vector>

#include "cli/ImageCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vlx::RunImageCommand(args, std::cout, std::cerr);
}
