// The command-line tool, run as a shell would run it.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "TwainTestEnv.h"

namespace vlx::test {
namespace {

// Adds nothing to TwainEnvTest; each test chooses its sources or configuration through the
// fixture's helpers before running the tool.
class CliScanTest : public TwainEnvTest {};

TEST_F(CliScanTest, ListsSourcesAndScans) {
    UseTestSources();
    std::string out;
    EXPECT_EQ(RunImageTool("--list-sources", out), 0);
    EXPECT_EQ(out, std::string(kFlatbedName) + "\n" + kFaultyName + "\n");

    const std::string bmp = CreateUniqueTempFile("cli", ".bmp").value();
    // The frame 1,1,3,2 is two inches by one, so 100 by 50 dpi gives 200 by 50 pixels. 100 dpi is
    // 3937 pixels per metre, and 50 dpi is 1968.5, reported as 1969.
    EXPECT_EQ(RunImageTool("--scan --source \"" + std::string(kFlatbedName) +
                      "\" --resolution 100,50 --type 5 --frame 1,1,3,2 --file-transfer --info -o " + bmp,
                  out),
              0)
        << out;
    // width height bitcount colourtype xppm yppm transparent sourceformat
    EXPECT_EQ(out, "200 50 1 5 3937 1969 0 0\n");  // saved as BMP: format 0
    std::ifstream in(bmp, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(bmp.c_str());
    // A 1-bit BMP needs a 14-byte file header, a 40-byte info header and a two-entry palette, 62
    // bytes in all, so a longer file also holds pixel rows.
    ASSERT_GT(bytes.size(), 62u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
}

TEST_F(CliScanTest, ExitStatuses) {
    struct Case {
        const char* config;
        std::string arguments;
        int status;
    };
    // Status 2 covers every argument error here: no command, a rejected type, zero resolution, a
    // frame whose left exceeds its right, an unknown option and an extra word. 5 means no source,
    // 6 a failed transfer and 4 an unwritable output.
    const Case cases[] = {
        {"", "", 2},
        {"", "--scan --type 2", 2},
        {"", "--scan --resolution 0", 2},
        {"", "--scan --frame 3,1,2,2", 2},
        {"", "--scan --bogus", 2},
        {"", "--scan --source \"No Such Scanner\"", 5},
        {"fail_transfer = 1", "--scan --resolution 50", 6},
        {"", "--scan --resolution 50 --frame 0,0,1,1 -o /nonexistent/dir/out.bmp", 4},
        {"", "--scan --resolution 50 --frame 0,0,1,1 --rotate 1 --convert 3", 0},
        {"", "--list-sources extra", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        UseConfig(c.config);
        std::string out;
        EXPECT_EQ(RunImageTool(c.arguments, out), c.status) << out;
        // Only failures other than argument errors must print a message with the tool's prefix.
        if (c.status != 0 && c.status != 2) {
            EXPECT_NE(out.find("vellumix-image: "), std::string::npos) << out;
        }
    }
    ::setenv(kTwainManagerEnv, "/nonexistent", 1);
    std::string out;
    EXPECT_EQ(RunImageTool("--list-sources", out), 5);
    EXPECT_EQ(RunImageTool("--scan", out), 5);
}

}  // namespace
}  // namespace vlx::test
