/*
 * Calls the scanning functions behind the command-line tool in-process instead of through a shell.
 * ListSourceNames returns the source names in order. ScanOneImage turns a ScanRequest into a
 * CImage, or into a ScanResult with a message. ScanExitStatus maps that result to the tool's exit
 * code. Faults come from configuration strings passed to UseConfig and from pointing the manager
 * variable at a missing path.
 */
#include <cstring>

#include "TwainTestEnv.h"
#include "twain/CommandLineScan.h"

namespace vlx::test {
namespace {

class CommandLineScanTest : public TwainEnvTest {};

TEST_F(CommandLineScanTest, ListsTheSources) {
    UseTestSources();
    std::string error;
    const auto names = ListSourceNames(error);
    ASSERT_TRUE(names) << error;
    EXPECT_EQ(*names, (std::vector<std::string>{kFlatbedName, kFaultyName}));

    ::setenv(kTwainManagerEnv, "/nonexistent", 1);
    EXPECT_FALSE(ListSourceNames(error));
    // The failure message names the environment variable that selects the manager.
    EXPECT_NE(error.find("VELLUMIX_TWAIN_DSM"), std::string::npos);
}

TEST_F(CommandLineScanTest, ScansOnePicture) {
    ScanRequest request;
    request.source = kFlatbedName;
    request.xDpi = 100;
    request.yDpi = 50;
    request.colourType = Grey256;
    request.hasFrame = true;
    request.left = 1;
    request.top = 1;
    request.right = 3;
    request.bottom = 5;
    CImage image;
    std::string error;
    // The frame from (1,1) to (3,5) is 2 by 4 inches, which at 100 by 50 dpi is 200 by 200 pixels.
    ASSERT_EQ(ScanOneImage(request, image, error), ScanResult::Done) << error;
    EXPECT_EQ(image.GetWidth(), 200);
    EXPECT_EQ(image.GetHeight(), 200);
    EXPECT_EQ(image.GetBitCount(), 8);
    EXPECT_EQ(image.GetColourType(), Grey256);
    EXPECT_EQ(image.GetXPelsPerMeter(), DpiToPelsPerMeter(100));

    // The same through a transfer file, which is gone afterwards.
    request.fileTransfer = true;
    CImage viaFile;
    ASSERT_EQ(ScanOneImage(request, viaFile, error), ScanResult::Done) << error;
    // A file transfer must give the same bitmap byte for byte, and the result records no source
    // format.
    ASSERT_EQ(viaFile.GetDibSize(), image.GetDibSize());
    EXPECT_EQ(std::memcmp(viaFile.GetDib(), image.GetDib(), image.GetDibSize()), 0);
    EXPECT_EQ(viaFile.GetColourType(), Grey256);
    EXPECT_EQ(viaFile.GetSourceFormat(), kNoSourceFormat);

    // The whole bed at the source's default resolution.
    CImage bed;
    // A default request names neither a source nor a frame. The result is A4 at 150 dpi: 210 mm is
    // 1240.2 pixels and 297 mm is 1753.9, giving 1240 by 1754.
    ASSERT_EQ(ScanOneImage(ScanRequest{}, bed, error), ScanResult::Done) << error;
    EXPECT_EQ(bed.GetWidth(), 1240);  // A4 at 150 dpi
    EXPECT_EQ(bed.GetHeight(), 1754);
    EXPECT_EQ(bed.GetColourType(), Colour24);
}

TEST_F(CommandLineScanTest, FailuresAndTheirExitStatus) {
    struct Case {
        const char* config;
        std::function<void(ScanRequest&)> ask;
        ScanResult result;
        int status;
    };
    // Each case starts from a 50 dpi request and applies its lambda and configuration. NoSource
    // maps to exit status 5; Refused and TransferFailed map to 6.
    const Case cases[] = {
        {"", [](ScanRequest& r) { r.source = "No Such Scanner"; }, ScanResult::NoSource, 5},
        {"refuse_open = 1", [](ScanRequest&) {}, ScanResult::NoSource, 5},
        {"accept_resolutions = 300", [](ScanRequest& r) { r.xDpi = r.yDpi = 200; }, ScanResult::Refused, 6},
        {"refuse_pixel_types = 0", [](ScanRequest& r) { r.colourType = BlackWhite; }, ScanResult::Refused, 6},
        {"", [](ScanRequest& r) { r.colourType = Grey16; }, ScanResult::Refused, 6},
        {"", [](ScanRequest& r) { r.hasFrame = true; r.right = 30; r.bottom = 1; }, ScanResult::Refused, 6},
        {"fail_transfer = 1", [](ScanRequest&) {}, ScanResult::TransferFailed, 6},
        {"cancel_transfer = 1", [](ScanRequest&) {}, ScanResult::TransferFailed, 6},
        {"malformed_bitmap = 1", [](ScanRequest&) {}, ScanResult::TransferFailed, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        UseConfig(c.config);
        ScanRequest request;
        request.xDpi = request.yDpi = 50;
        c.ask(request);
        CImage image;
        std::string error;
        const ScanResult result = ScanOneImage(request, image, error);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ScanExitStatus(result), c.status);
        EXPECT_FALSE(error.empty());
        // Every failure must leave the image empty and the error message filled.
        EXPECT_FALSE(image.HasImage());
    }
    ::setenv(kTwainManagerEnv, "/nonexistent", 1);
    CImage image;
    std::string error;
    EXPECT_EQ(ScanOneImage(ScanRequest{}, image, error), ScanResult::NoSource);
}

}  // namespace
}  // namespace vlx::test
