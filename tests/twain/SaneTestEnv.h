#pragma once
// SANE's own test backend behind the bridge: a private configuration folder
// (dll.conf naming only "test", and a copy of the system's test.conf with the
// settings a test asks for), set before the manager loads the bridge. The
// folder's path stays the same for the whole process, since libsane keeps the
// path it found; its contents change from test to test, and the bridge reads
// them again each time the manager is opened afresh.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TwainTestEnv.h"
#include "platform/PackedBitmap.h"

namespace vlx::test {

inline constexpr const char* kSaneTest0 = "Noname frontend-tester";
inline constexpr const char* kSaneTest1 = "Noname frontend-tester (test:1)";

// Whether libsane's test backend is installed where libsane looks for it.
inline bool SaneTestBackendInstalled() {
    namespace fs = std::filesystem;
    for (const char* root : {"/usr/lib", "/usr/lib64", "/usr/local/lib"}) {
        std::error_code ec;
        if (fs::exists(std::string(root) + "/sane/libsane-test.so.1", ec)) return true;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (fs::exists(it->path() / "sane/libsane-test.so.1", ec)) return true;
    }
    return false;
}

inline std::string SaneConfigDir() {
    static const std::string dir = TempDirectory() + "/vellumix-sane-test-" + std::to_string(::getpid());
    return dir;
}

// A picture as rows of RGB triples, top row first: what both our bitmaps and
// scanimage's PNM files become for comparison.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

inline bool ReadPnm(const std::string& bytes, RgbPicture& out, std::string& error) {
    std::istringstream in(bytes);
    std::string magic;
    in >> magic;
    auto number = [&](long& v) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        return static_cast<bool>(in >> v);
    };
    long w = 0, h = 0, maxval = 1;
    if (!number(w) || !number(h) || (magic != "P4" && !number(maxval))) return (error = "bad PNM header", false);
    in.get();
    const std::string data(std::istreambuf_iterator<char>(in), {});
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgb.assign(static_cast<size_t>(w * h * 3), 0);
    const auto* d = reinterpret_cast<const uint8_t*>(data.data());
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t channels = magic == "P6" ? 3 : 1;
    const size_t rowBytes = magic == "P4" ? static_cast<size_t>((w + 7) / 8) : w * channels * sampleBytes;
    if (magic != "P4" && magic != "P5" && magic != "P6") return (error = "not a PNM picture: " + magic, false);
    if (data.size() < rowBytes * h) return (error = "PNM data too short", false);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            for (size_t c = 0; c < 3; ++c) {
                uint8_t v;
                const uint8_t* row = d + y * rowBytes;
                if (magic == "P4")
                    v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;  // 1 is black
                else
                    v = row[(x * channels + (channels == 3 ? c : 0)) * sampleBytes];  // high byte first
                out.rgb[(y * w + x) * 3 + c] = v;
            }
    return true;
}

inline bool DibToRgb(const MemoryBlock& dib, RgbPicture& out, int& bitCount) {
    const auto layout = ValidateDib(dib.data(), dib.size());
    if (!layout) return false;
    bitCount = layout->bitCount;
    out.width = layout->width;
    out.height = layout->height;
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    const RgbQuad* palette = DibPalette(dib.data());
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* row = dib.data() + layout->bitsOffset + (out.height - 1 - y) * layout->stride;
        for (int x = 0; x < out.width; ++x) {
            uint8_t* o = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
            if (bitCount == 24) {
                o[0] = row[3 * x + 2], o[1] = row[3 * x + 1], o[2] = row[3 * x];
            } else {
                const unsigned index = bitCount == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
                o[0] = palette[index].red, o[1] = palette[index].green, o[2] = palette[index].blue;
            }
        }
    }
    return true;
}

// Where two pictures first differ, or "" when they are the same.
inline std::string Difference(const RgbPicture& ours, const RgbPicture& theirs) {
    if (ours.width != theirs.width || ours.height != theirs.height)
        return "size " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + " against " +
               std::to_string(theirs.width) + "x" + std::to_string(theirs.height);
    for (size_t i = 0; i < ours.rgb.size(); ++i)
        if (ours.rgb[i] != theirs.rgb[i]) {
            const size_t pixel = i / 3;
            return "pixel (" + std::to_string(pixel % ours.width) + ", " + std::to_string(pixel / ours.width) +
                   ") channel " + std::to_string(i % 3) + ": " + std::to_string(ours.rgb[i]) + " against " +
                   std::to_string(theirs.rgb[i]);
        }
    return "";
}

class SaneEnvTest : public TwainEnvTest {
protected:
    void SetUp() override {
        TwainEnvTest::SetUp();
        if (!SaneTestBackendInstalled()) GTEST_SKIP() << "libsane's test backend (libsane1) is not installed";
        std::filesystem::create_directories(SaneConfigDir());
        std::ofstream(SaneConfigDir() + "/dll.conf") << "test\n";
        ::setenv("SANE_CONFIG_DIR", SaneConfigDir().c_str(), 1);
        UseTestConf({});
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(SaneConfigDir(), ec);
        TwainEnvTest::TearDown();
    }
    // The system's test.conf with `settings` (key, value) replacing its lines.
    void UseTestConf(const std::map<std::string, std::string>& settings) {
        std::ifstream in("/etc/sane.d/test.conf");
        ASSERT_TRUE(in) << "no /etc/sane.d/test.conf to copy";
        std::ostringstream out;
        std::map<std::string, std::string> left = settings;
        for (std::string line; std::getline(in, line);) {
            const std::string key = line.substr(0, line.find_first_of(" \t"));
            if (auto it = left.find(key); it != left.end()) {
                out << key << ' ' << it->second << '\n';
                left.erase(it);
            } else {
                out << line << '\n';
            }
        }
        for (const auto& [key, value] : left) out << key << ' ' << value << '\n';
        std::ofstream(SaneConfigDir() + "/test.conf") << out.str();
    }
    // scanimage's picture of the same device and settings.
    static bool Scanimage(const std::string& arguments, RgbPicture& picture, std::string& error) {
        const std::string command = "scanimage --format=pnm " + arguments + " 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return (error = "scanimage cannot be run", false);
        std::string bytes;
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
        const int status = ::pclose(pipe);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return (error = "scanimage failed: " + command, false);
        return ReadPnm(bytes, picture, error);
    }
};

}  // namespace vlx::test
