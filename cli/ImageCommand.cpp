/*
 * Implements the vellumix-image command by turning its argument list into a Plan and then running
 * that plan on one picture. ParseArguments picks the mode from the first argument and checks every
 * option before any picture work. It turns each picture operation into a closure through
 * MakeOperation, and it takes the output format from the extension when --format is absent.
 * RunImageCommand handles --help and --list-sources itself. Otherwise it loads or scans the
 * picture, applies the closures in order, saves, and prints the info line, mapping each stage's
 * failure to its own exit status.
 */
#include "cli/ImageCommand.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

#include "cli/ScanOptions.h"
#include "image/CImage.h"
#include "image/Filters.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/SaveChoices.h"

namespace vlx {

namespace {

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    // Accepts only text that std::from_chars consumes completely. Text such as "12x", " 12" or
    // "+12", empty text, and out-of-range values all give nothing.
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Bounds are inclusive: ParseInt("3", 1, 3) gives 3, while "4" gives nothing.
std::optional<int> ParseInt(std::string_view text, int min, int max) {
    auto v = ParseNumber<int>(text);
    if (!v || *v < min || *v > max) return std::nullopt;
    return v;
}

// "a,b,c" into exactly `count` integers.
std::optional<std::vector<long long>> ParseList(std::string_view text, size_t count) {
    // Splits at each comma. An empty piece, as in "1,,2" or after a trailing comma, fails
    // ParseNumber, and "1,2" fails the count check when 3 values are asked for.
    std::vector<long long> values;
    while (true) {
        const size_t comma = text.find(',');
        auto v = ParseNumber<long long>(text.substr(0, comma));
        if (!v) return std::nullopt;
        values.push_back(*v);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

// One parsed picture operation. apply returns false when the picture cannot take it, which stops
// the run before anything is saved.
struct Operation {
    std::string name;  // as given, for messages
    std::function<bool(CImage&)> apply;
};

// Everything ParseArguments gathers before any picture is touched. The format fields may stay
// empty until the output's extension fills them.
struct Plan {
    bool scan = false;  // the picture comes from a scanner, not from `input`
    ScanRequest scanRequest;
    std::string input;
    std::string output;
    // Unset until --format or the output's extension fills it. RunImageCommand dereferences it
    // only when output is non-empty, and in that case ParseArguments has always set it.
    std::optional<int> formatCode;
    std::optional<int> parameter;
    bool info = false;
    std::vector<Operation> operations;
};

// Searched by exact, case-sensitive match against the --filter value.
constexpr std::pair<std::string_view, NamedFilter> kFilterNames[] = {
    {"sharpen", NamedFilter::Sharpen},       {"blur", NamedFilter::Blur},
    {"fine-detail", NamedFilter::FineDetail}, {"coarse-detail", NamedFilter::CoarseDetail},
    {"noise-reduction", NamedFilter::NoiseReduction}, {"relief", NamedFilter::Relief},
    {"edges", NamedFilter::Edges},           {"laplace", NamedFilter::Laplace},
};

// Builds the operation named by `option` with its value; an error text
// when the value is not acceptable.
std::optional<Operation> MakeOperation(const std::string& option, const std::string& value, std::string& error) {
    // The name used in messages includes the value, e.g. "--gamma 1.8".
    const std::string name = option + (value.empty() ? "" : " " + value);
    auto bad = [&](const char* why) {
        error = "bad value for " + option + ": \"" + value + "\" (" + why + ")";
        return std::nullopt;
    };
    if (option == "--convert") {
        const size_t colon = value.find(':');
        auto type = ParseInt(std::string_view(value).substr(0, colon), 0, 5);
        // Without a colon the dither defaults to 0: "2" means type 2 with drawing dither, and
        // "2:1" means type 2 with photo dither.
        auto dither = colon == std::string::npos ? std::optional<int>(0) : ParseInt(value.substr(colon + 1), 0, 1);
        if (!type || !dither) return bad("TYPE 0-5, DITHER 0 or 1");
        return Operation{name, [t = *type, d = *dither](CImage& i) { return i.ConvertTo(t, d); }};
    }
    if (option == "--filter") {
        for (auto [filterName, filter] : kFilterNames)
            if (value == filterName)
                return Operation{name, [filter](CImage& i) { return i.Convolve(FilterKernel(filter)); }};
        return bad("sharpen, blur, fine-detail, coarse-detail, noise-reduction, relief, edges or laplace");
    }
    if (option == "--descreen") {
        auto level = ParseInt(value, 1, 3);
        if (!level) return bad("1, 2 or 3");
        // The level, 1 to 3, is used directly as the index into kDescreenKernels.
        return Operation{name, [l = *level](CImage& i) { return i.Convolve(kDescreenKernels[l]); }};
    }
    if (option == "--brightness" || option == "--contrast") {
        auto n = ParseInt(value, -1000, 1000);
        if (!n) return bad("an integer");
        if (option == "--brightness") return Operation{name, [n = *n](CImage& i) { return i.AdjustBrightness(n); }};
        return Operation{name, [n = *n](CImage& i) { return i.AdjustContrast(n); }};
    }
    if (option == "--gamma") {
        auto g = ParseNumber<double>(value);
        // from_chars also accepts "inf" and "nan" for doubles, so finiteness is checked as well as
        // the sign.
        if (!g || !std::isfinite(*g) || *g <= 0) return bad("a positive number");
        return Operation{name, [g = *g](CImage& i) { return i.AdjustGamma(g); }};
    }
    if (option == "--balance") {
        auto v = ParseList(value, 3);
        // Each gain must be 0 to 100000 thousandths, so 1000 is a gain of one and 1500 one and a
        // half.
        if (!v || (*v)[0] < 0 || (*v)[1] < 0 || (*v)[2] < 0 || (*v)[0] > 100000 || (*v)[1] > 100000 || (*v)[2] > 100000)
            return bad("R,G,B gains in thousandths");
        const auto r = static_cast<uint32_t>((*v)[0]), g = static_cast<uint32_t>((*v)[1]), b = static_cast<uint32_t>((*v)[2]);
        return Operation{name, [r, g, b](CImage& i) { return i.AdjustColourBalance(r, g, b); }};
    }
    if (option == "--hue-sat") {
        auto v = ParseList(value, 2);
        // The first number is saturation and the second hue, each limited to ±1000, so the casts
        // to int cannot overflow.
        if (!v || std::abs((*v)[0]) > 1000 || std::abs((*v)[1]) > 1000) return bad("S,H in percent");
        const int s = static_cast<int>((*v)[0]), h = static_cast<int>((*v)[1]);
        return Operation{name, [s, h](CImage& i) { return i.AdjustHueSaturation(s, h); }};
    }
    if (option == "--mirror") {
        if (value == "h") return Operation{name, [](CImage& i) { return i.MirrorHorizontal(); }};
        if (value == "v") return Operation{name, [](CImage& i) { return i.MirrorVertical(); }};
        return bad("h or v");
    }
    if (option == "--rotate") {
        auto r = ParseInt(value, 1, 3);
        if (!r) return bad("1, 2 or 3");
        return Operation{name, [r = *r](CImage& i) { return i.Rotate(r); }};
    }
    if (option == "--channel") {
        auto c = ParseInt(value, 0, 3);
        if (!c) return bad("0 to 3");
        return Operation{name, [c = *c](CImage& i) { return i.UseChannel(c); }};
    }
    error = "unknown option " + option;
    return std::nullopt;
}

// Options that consume the following argument as their value. ParseArguments uses this list to
// reject unknown options before reading a value.
bool TakesValue(const std::string& option) {
    static const std::string_view kWithValue[] = {"--convert", "--filter", "--descreen", "--brightness",
                                                  "--contrast", "--gamma", "--balance", "--hue-sat",
                                                  "--mirror", "--rotate", "--channel", "-o",
                                                  "--format", "--param"};
    for (std::string_view o : kWithValue)
        if (option == o) return true;
    return false;
}

// Nothing on success; else the error text.
std::optional<std::string> ParseArguments(std::vector<std::string> args, Plan& plan) {
    // The first argument picks the mode: convert INPUT OUTPUT, info FILE, --scan, or otherwise a
    // bare input name.
    if (args.empty()) return std::string("no input file");
    size_t i = 0;
    if (args[0] == "convert") {
        if (args.size() < 3) return std::string("convert needs INPUT and OUTPUT");
        plan.input = args[1];
        plan.output = args[2];
        i = 3;
    } else if (args[0] == "info") {
        // Info mode takes no options, so it returns before the option loop with no output and no
        // operations.
        if (args.size() != 2) return std::string("info needs exactly one FILE");
        plan.input = args[1];
        plan.info = true;
        return std::nullopt;
    } else if (args[0] == "--scan") {
        plan.scan = true;
        i = 1;
    } else {
        plan.input = args[0];
        i = 1;
    }
    // Rejects an empty input name, as in convert "" out. Scan mode has no input file.
    if (!plan.scan && plan.input.empty()) return std::string("empty input file name");
    for (; i < args.size(); ++i) {
        if (plan.scan) {
            std::string error;
            // Scan options get the first look at each argument. A false return with an empty error
            // means the argument is not a scan option, and it falls through to the general options
            // below.
            if (ParseScanOption(args, i, plan.scanRequest, error)) continue;
            if (!error.empty()) return error;
        }
        const std::string& option = args[i];
        if (option == "--info") {
            plan.info = true;
            continue;
        }
        if (option == "--negative") {
            plan.operations.push_back({option, [](CImage& im) { return im.Negative(); }});
            continue;
        }
        if (option == "--crop-white") {
            plan.operations.push_back({option, [](CImage& im) { return im.RemoveWhiteBorders(); }});
            continue;
        }
        // Options without values have all been handled above, so any option not taking a value is
        // unknown at this point.
        if (!TakesValue(option)) return "unknown option " + option;
        if (i + 1 >= args.size()) return option + " needs a value";
        const std::string& value = args[++i];
        if (option == "-o") {
            if (!plan.output.empty()) return std::string("only one output file");
            if (value.empty()) return std::string("empty output file name");
            plan.output = value;
        } else if (option == "--format") {
            const size_t colon = value.find(':');
            // CODE runs from 0 to FormatNone - 1. An optional :PARAM of 0 to 100 also sets the
            // parameter, e.g. "6:3" is format 6 with parameter 3.
            auto code = ParseInt(std::string_view(value).substr(0, colon), 0, FormatNone - 1);
            if (!code) return "bad format code \"" + value + "\" (0-8)";
            plan.formatCode = code;
            if (colon != std::string::npos) {
                auto parameter = ParseInt(value.substr(colon + 1), 0, 100);
                if (!parameter) return "bad format parameter \"" + value + "\"";
                plan.parameter = parameter;
            }
        } else if (option == "--param") {
            // A later --param or --format :PARAM overwrites an earlier parameter.
            auto parameter = ParseInt(value, 0, 100);
            if (!parameter) return "bad format parameter \"" + value + "\"";
            plan.parameter = parameter;
        } else {
            std::string error;
            auto operation = MakeOperation(option, value, error);
            if (!operation) return error;
            plan.operations.push_back(std::move(*operation));
        }
    }
    if (plan.output.empty() && (plan.formatCode || plan.parameter)) return std::string("--format without an output file");
    if (!plan.output.empty() && !plan.formatCode) {
        // Only a dot after the last slash counts: "out.d/page" has no extension, while
        // "scans/page.png" passes ".png", dot included, to SaveChoiceForExtension.
        const size_t dot = plan.output.rfind('.');
        const size_t slash = plan.output.rfind('/');
        auto choice = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                          ? std::nullopt
                          : SaveChoiceForExtension(std::string_view(plan.output).substr(dot));
        if (!choice) return "cannot tell the format of \"" + plan.output + "\" from its extension: give --format";
        plan.formatCode = choice->formatCode;
        // An explicit parameter takes precedence over the extension's default one.
        if (!plan.parameter) plan.parameter = choice->parameter;
    }
    return std::nullopt;
}

}  // namespace

std::string ImageCommandUsage() {
    return "usage: vellumix-image INPUT [OPERATION ...] [-o OUTPUT [--format CODE[:PARAM]]] [--info]\n"
           "       vellumix-image convert INPUT OUTPUT [OPERATION ...] [--format CODE] [--param N]\n"
           "       vellumix-image info INPUT\n"
           "       vellumix-image --scan [--source NAME] [--resolution X[,Y]] [--type 0|1|3|5]\n"
           "                      [--frame L,T,R,B] [--file-transfer] [OPERATION ...] [-o OUTPUT ...] [--info]\n"
           "       vellumix-image --list-sources\n"
           "       vellumix-image --probe [--source NAME]   (what a source reports, one field=value a line)\n"
           "operations, applied in the order given:\n"
           "  --convert TYPE[:DITHER]  0 24-bit, 1 256 colours, 2 16 colours, 3 256 greys, 4 16 greys,\n"
           "                           5 black and white; DITHER 0 drawing, 1 photo\n"
           "  --filter NAME            sharpen, blur, fine-detail, coarse-detail, noise-reduction,\n"
           "                           relief, edges, laplace\n"
           "  --descreen 1|2|3   --brightness N   --contrast N   --gamma G\n"
           "  --balance R,G,B (thousandths)   --hue-sat S,H (percent)   --negative\n"
           "  --mirror h|v   --rotate 1|2|3   --channel 0..3   --crop-white\n"
           "formats: 0 BMP, 1 OS/2 BMP, 2 RLE, 3 PCX, 4 GIF, 5 JPEG (quality), 6 TIFF (0-5),\n"
           "         7 Targa (0 raw, 1 RLE), 8 PNG; default: the output's extension\n"
           "--info prints: width height bitcount colourtype xppm yppm transparentword sourceformat\n"
           "--scan acquires the picture through the scanner source manager: --resolution in dpi,\n"
           "  --type the image type asked, --frame in inches (default: the whole bed)\n"
           "exit status: 0 done, 1 input not loaded, 2 bad arguments, 3 operation failed, 4 save failed,\n"
           "             5 no source manager or source, 6 the scan failed\n";
}

int RunImageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help is shown only when it is the sole argument. As the first of several arguments, "--help"
    // is taken as the input name.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << ImageCommandUsage();
        return kImageCommandOk;
    }
    if (!args.empty() && args[0] == "--list-sources") {
        if (args.size() == 1) return ListSourcesCommand(out, err);
        err << "vellumix-image: --list-sources takes no arguments\n" << ImageCommandUsage();
        return kImageCommandBadArguments;
    }
    Plan plan;
    if (auto error = ParseArguments(args, plan)) {
        err << "vellumix-image: " << *error << "\n" << ImageCommandUsage();
        return kImageCommandBadArguments;
    }
    CImage image;
    if (plan.scan) {
        std::string error;
        // ScanOneImage fills image and an error text. ScanExitStatus turns any result other than
        // Done into the exit status.
        const ScanResult result = ScanOneImage(plan.scanRequest, image, error);
        if (result != ScanResult::Done) {
            err << "vellumix-image: " << error << "\n";
            return ScanExitStatus(result);
        }
    } else if (!image.LoadFromFile(plan.input)) {
        err << "vellumix-image: cannot load \"" << plan.input << "\": not a readable picture file\n";
        return kImageCommandLoadFailed;
    }
    // Operations run in command-line order on the same picture. The first failure stops the run
    // before saving, so no output file is written.
    for (const Operation& operation : plan.operations) {
        if (!operation.apply(image)) {
            err << "vellumix-image: " << operation.name << " failed on this picture (" << image.GetBitCount()
                << "-bit, colour type " << image.GetColourType() << "); nothing written\n";
            return kImageCommandOperationFailed;
        }
    }
    // The parameter defaults to 0 when neither --format, --param nor the extension supplied one.
    if (!plan.output.empty() && !image.SaveToFile(plan.output, *plan.formatCode, plan.parameter.value_or(0))) {
        err << "vellumix-image: cannot save \"" << plan.output << "\" as format " << *plan.formatCode
            << " (parameter " << plan.parameter.value_or(0)
            << "): the format may not take this picture, or the file cannot be written\n";
        return kImageCommandSaveFailed;
    }
    // Printed after the operations and the save, so the fields describe the changed picture. It is
    // printed even when no output file was asked for.
    if (plan.info) {
        out << image.GetWidth() << ' ' << image.GetHeight() << ' ' << image.GetBitCount() << ' '
            << image.GetColourType() << ' ' << image.GetXPelsPerMeter() << ' ' << image.GetYPelsPerMeter() << ' '
            << image.GetTransparentWord() << ' ' << image.GetSourceFormat() << '\n';
    }
    return kImageCommandOk;
}

}  // namespace vlx
