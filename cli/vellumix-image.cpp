// vellumix-image: the image core from a shell.
//
//   vellumix-image --list-sources
//   vellumix-image --scan [scanning options] [info] [-o OUT]
//
// --scan acquires one picture through the scanner session and the source
// manager (see cli/ScanOptions.h for its options); "info" prints it, "-o"
// writes it as a BMP file. Exit status: 0 done, 1 output not written,
// 2 bad command line, 5 no manager or source, 6 the scan failed.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/ScanOptions.h"
#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "platform/PackedBitmap.h"

namespace {

int Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "vellumix-image: %s\n"
                 "usage: vellumix-image --list-sources\n"
                 "       vellumix-image --scan [--source NAME] [--resolution X[,Y]] [--type 0|1|3|5]\n"
                 "                      [--frame L,T,R,B] [--file-transfer] [info] [-o OUT]\n",
                 problem.c_str());
    return 2;
}

void PrintInfo(const vlx::CImage& image) {
    std::printf("width %d\nheight %d\nbit count %d\ncolour type %d\nresolution %.2f x %.2f dpi\n",
                image.GetWidth(), image.GetHeight(), image.GetBitCount(), image.GetColourType(),
                vlx::PelsPerMeterToDpi(image.GetXPelsPerMeter()), vlx::PelsPerMeterToDpi(image.GetYPelsPerMeter()));
}

bool WritePicture(const vlx::CImage& image, const std::string& path) {
    const std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    bool ok;
    {
        vlx::OutputBuffer out(file);
        ok = vlx::WriteBmp(image, out) && out.Flush();
    }
    ok = std::fclose(file) == 0 && ok;
    // Replaced only once complete: a failed write leaves no half file.
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("nothing to do");
    if (args[0] == "--list-sources") {
        if (args.size() > 1) return Usage("--list-sources takes no arguments");
        return vlx::ListSourcesCommand();
    }
    if (args[0] != "--scan") return Usage("unknown command " + args[0]);

    vlx::ScanRequest request;
    bool info = false;
    std::string output;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string error;
        if (vlx::ParseScanOption(args, i, request, error)) continue;
        if (!error.empty()) return Usage(error);
        if (args[i] == "info") {
            info = true;
        } else if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else {
            return Usage("unknown argument " + args[i]);
        }
    }
    vlx::CImage image;
    std::string error;
    const vlx::ScanResult result = vlx::ScanOneImage(request, image, error);
    if (result != vlx::ScanResult::Done) {
        std::fprintf(stderr, "vellumix-image: %s\n", error.c_str());
        return vlx::ScanExitStatus(result);
    }
    if (info) PrintInfo(image);
    if (!output.empty() && !WritePicture(image, output)) {
        std::fprintf(stderr, "vellumix-image: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
