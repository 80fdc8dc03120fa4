// The SANE bridge with SANE's test backend behind it, driven through the
// session and the manager as the program drives a scanner, and compared
// pixel for pixel with what scanimage gets from the same device.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "SaneTestEnv.h"
#include "twain/CommandLineScan.h"

namespace vlx::test {
namespace {

// The frame is in millimetres and is converted to inches for the source. file selects a file
// transfer instead of a native one.
struct ScanSettings {
    uint16_t pixelType = tw::TWPT_RGB;
    double dpi = 50;
    double left = 0, top = 0, right = 80, bottom = 100;  // millimetres
    bool file = false;
};

// The image Scan took from the session, with the condition code read straight after Acquire.
struct ScanOutcome {
    TransferredImage image;
    uint16_t condition = tw::TWCC_SUCCESS;
};

// Every type other than RGB maps to scanimage's Gray mode; for lineart the case sets the depth to
// 1.
const char* ModeName(uint16_t pixelType) { return pixelType == tw::TWPT_RGB ? "Color" : "Gray"; }

class SaneBridgeTest : public SaneEnvTest {
protected:
    // Opens `source`, negotiates as the panel does before a final scan, and
    // acquires one image.
    static ScanOutcome Scan(const char* source, const ScanSettings& s) {
        // Units are set to inches first because the resolutions and frame below are given per inch
        // and in inches.
        ScanOutcome outcome;
        RecordingSession session;
        IdleMessageLoop loop(std::chrono::seconds(60));
        session.SetMessageLoop(&loop);
        session.fileTransfer = s.file;
        EXPECT_TRUE(session.LoadManager() && session.OpenManager() && session.OpenSource(source)) << source;
        EXPECT_TRUE(session.SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, tw::TWUN_INCHES));
        EXPECT_TRUE(session.SetPixelType(s.pixelType));
        EXPECT_TRUE(session.SetCapFix32(tw::ICAP_YRESOLUTION, s.dpi));
        EXPECT_TRUE(session.SetCapFix32(tw::ICAP_XRESOLUTION, s.dpi));
        TwImageLayout layout{};
        // Dividing millimetres by 25.4 gives inches: the default 80 by 100 mm frame is about 3.15
        // by 3.94 inches.
        layout.frame = {ToFix32(s.left / 25.4), ToFix32(s.top / 25.4), ToFix32(s.right / 25.4),
                        ToFix32(s.bottom / 25.4)};
        EXPECT_TRUE(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout));
        EXPECT_TRUE(session.SetCapOneValue(tw::ICAP_XFERMECH, tw::TWTY_UINT16, s.file ? tw::TWSX_FILE : tw::TWSX_NATIVE));
        loop.Restart();
        EXPECT_TRUE(session.Acquire());
        // The condition is taken before the session drops back to state 1.
        outcome.condition = session.GetLastConditionCode();
        EXPECT_TRUE(session.DropToState(1));
        EXPECT_EQ(session.images.size(), 1u);
        // With no image, the outcome's image stays default-constructed.
        if (!session.images.empty()) outcome.image = std::move(session.images.front());
        return outcome;
    }

    // Memory transfers already hold a DIB. A file transfer's BMP is read, deleted and stripped of
    // its 14-byte file header, so both kinds compare the same way. A missing or short file, or one
    // not starting with BM, gives an empty block.
    static MemoryBlock Bitmap(TransferredImage& image) {
        if (image.kind == TransferredImage::Kind::Memory) return std::move(image.dib);
        std::ifstream in(image.filePath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::remove(image.filePath.c_str());
        if (bytes.size() < 14 || bytes.compare(0, 2, "BM") != 0) return {};
        return MemoryBlock::CopyOf(bytes.data() + 14, bytes.size() - 14);
    }
};

TEST_F(SaneBridgeTest, ListsEveryDeviceAsASource) {
    std::string error;
    const auto names = ListSourceNames(error);
    ASSERT_TRUE(names) << error;
    // The listing must include both test devices; other devices may appear too.
    EXPECT_NE(std::find(names->begin(), names->end(), kSaneTest0), names->end());
    EXPECT_NE(std::find(names->begin(), names->end(), kSaneTest1), names->end());

    for (const char* name : {kSaneTest0, kSaneTest1}) {
        RecordingSession session;
        ASSERT_TRUE(session.LoadManager() && session.OpenManager() && session.OpenSource(name)) << name;
        const TwIdentity& id = session.GetSourceIdentity();
        EXPECT_STREQ(id.productName, name);
        EXPECT_STREQ(id.manufacturer, "Noname");
        EXPECT_STREQ(id.productFamily, "virtual device");
        // name is compared by pointer, which works because it iterates over the very constants it
        // is compared with.
        EXPECT_STREQ(id.version.info, name == kSaneTest0 ? "SANE test:0" : "SANE test:1");
        EXPECT_EQ(id.protocolMajor, 1);
        EXPECT_EQ(id.protocolMinor, 6);
        EXPECT_TRUE(session.DropToState(1));
    }
}

TEST_F(SaneBridgeTest, CapabilitiesFollowTheDeviceOptions) {
    RecordingSession session;
    ASSERT_TRUE(session.LoadManager() && session.OpenManager() && session.OpenSource(kSaneTest0));

    // resolution: fixed-point, 1 .. 1200 dpi in steps of 1
    TwRange range{};
    // The X resolution is read as a range container whose bounds, step and current value are
    // fixed-point bits.
    ASSERT_TRUE(session.GetCap(tw::ICAP_XRESOLUTION, tw::TWTY_FIX32, &range, tw::TWON_RANGE, tw::MSG_GET, 0));
    EXPECT_EQ(FromFix32(Fix32FromBits(range.minValue)), 1);
    EXPECT_EQ(FromFix32(Fix32FromBits(range.maxValue)), 1200);
    EXPECT_EQ(FromFix32(Fix32FromBits(range.stepSize)), 1);
    EXPECT_EQ(FromFix32(Fix32FromBits(range.currentValue)), 50);  // test.conf's resolution
    EXPECT_TRUE(session.SetCapFix32(tw::ICAP_XRESOLUTION, 300));
    // 1201 lies above the maximum and 0.5 below the minimum of 1; both are refused, the last with
    // TWCC_BADVALUE.
    EXPECT_FALSE(session.SetCapFix32(tw::ICAP_YRESOLUTION, 1201));
    EXPECT_FALSE(session.SetCapFix32(tw::ICAP_YRESOLUTION, 0.5));
    EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_BADVALUE);
    double dpi = 0;
    EXPECT_TRUE(session.GetCapFix32(tw::ICAP_YRESOLUTION, dpi));  // one option for both axes
    EXPECT_EQ(dpi, 300);
    // in centimetres the same resolution reads 300 / 2.54
    ASSERT_TRUE(session.SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, tw::TWUN_CENTIMETERS));
    EXPECT_TRUE(session.GetCapFix32(tw::ICAP_XRESOLUTION, dpi));
    // 300 dots per inch is 118.11 per centimetre.
    EXPECT_NEAR(dpi, 300 / 2.54, 1e-4);
    // Units go back to inches, which every later frame and resolution value assumes.
    ASSERT_TRUE(session.SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, tw::TWUN_INCHES));

    // physical size: the geometry options' maxima, 200 mm
    double width = 0, height = 0;
    EXPECT_TRUE(session.GetCapFix32(tw::ICAP_PHYSICALWIDTH, width));
    EXPECT_TRUE(session.GetCapFix32(tw::ICAP_PHYSICALHEIGHT, height));
    // 200 mm is about 7.874 inches.
    EXPECT_NEAR(width, 200 / 25.4, 1e-4);
    EXPECT_NEAR(height, 200 / 25.4, 1e-4);

    // image layout: set in inches, read back as the device placed it (whole millimetres)
    TwImageLayout layout{};
    layout.frame = {ToFix32(10 / 25.4), ToFix32(20 / 25.4), ToFix32(70 / 25.4), ToFix32(90 / 25.4)};
    ASSERT_TRUE(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout));
    TwImageLayout read{};
    ASSERT_TRUE(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_GET, &read));
    // Each edge is read back in inches and converted to millimetres, and must lie within 0.001 mm
    // of what was set.
    EXPECT_NEAR(FromFix32(read.frame.left) * 25.4, 10, 1e-3);
    EXPECT_NEAR(FromFix32(read.frame.top) * 25.4, 20, 1e-3);
    EXPECT_NEAR(FromFix32(read.frame.right) * 25.4, 70, 1e-3);
    EXPECT_NEAR(FromFix32(read.frame.bottom) * 25.4, 90, 1e-3);
    layout.frame.right = ToFix32(201 / 25.4);  // past the bed
    // 201 mm exceeds the 200 mm bed, so the whole frame is refused.
    EXPECT_FALSE(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout));

    // pixel types: Color and Gray, black and white through Gray at 1 bit
    for (uint16_t type : {tw::TWPT_BW, tw::TWPT_GRAY, tw::TWPT_RGB}) {
        EXPECT_TRUE(session.SetPixelType(type)) << type;
        uint16_t current = 99;
        EXPECT_TRUE(session.GetCapCurrent(tw::ICAP_PIXELTYPE, tw::TWTY_UINT16, &current));
        EXPECT_EQ(current, type);
    }
    // Palette is the one pixel type here the source refuses.
    EXPECT_FALSE(session.SetPixelType(tw::TWPT_PALETTE));

    // the device has neither brightness nor contrast nor a single gamma
    for (uint16_t cap : {tw::ICAP_BRIGHTNESS, tw::ICAP_CONTRAST, tw::ICAP_GAMMA, tw::ICAP_AUTOBRIGHT}) {
        EXPECT_FALSE(session.SetCapFix32(cap, 1)) << cap;
        // Each missing option is reported as an unsupported capability, not as a bad value.
        EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_CAPUNSUPPORTED) << cap;
    }
    uint16_t online = 0;
    EXPECT_TRUE(session.GetCapCurrent(tw::CAP_DEVICEONLINE, tw::TWTY_BOOL, &online));
    EXPECT_EQ(online, 1);
    EXPECT_TRUE(session.DropToState(1));
}

// The pictures of the test backend, through the bridge and through scanimage.
TEST_F(SaneBridgeTest, PicturesMatchScanimage) {
    // device is the scanimage name; only test:1 selects kSaneTest1 for the bridge, and anything
    // else selects kSaneTest0.
    struct Case {
        const char* name;
        std::map<std::string, std::string> conf;  // test.conf settings
        ScanSettings scan;
        int depth;
        int bitCount;  // of the bitmap delivered
        const char* device = "test:0";
    };
    // The initialisers follow the ScanSettings fields: pixel type, dpi, then left, top, right and
    // bottom in millimetres.
    const ScanSettings colour{tw::TWPT_RGB, 50};
    const ScanSettings grey{tw::TWPT_GRAY, 50};
    const ScanSettings lineart{tw::TWPT_BW, 50};
    // A 60 by 70 mm frame starting at (10, 20), scanned at 100 dpi.
    const ScanSettings framed{tw::TWPT_RGB, 100, 10, 20, 70, 90};
    const ScanSettings small{tw::TWPT_GRAY, 50, 0, 0, 30, 20};
    ScanSettings fileColour = colour;
    fileColour.file = true;
    const Case cases[] = {
        {"colour pattern, 8 bits", {{"test-picture", "\"Color pattern\""}}, colour, 8, 24},
        {"colour pattern, 16 bits", {{"test-picture", "\"Color pattern\""}, {"depth", "16"}}, colour, 16, 24},
        {"grid in colour, framed", {{"test-picture", "Grid"}}, framed, 8, 24},
        {"grey grid, 8 bits", {{"test-picture", "Grid"}}, grey, 8, 8},
        {"grey pattern, 16 bits", {{"test-picture", "\"Color pattern\""}, {"depth", "16"}}, grey, 16, 8},
        {"lineart grid", {{"test-picture", "Grid"}}, lineart, 1, 1},
        {"lineart pattern", {{"test-picture", "\"Color pattern\""}}, lineart, 1, 1},
        {"three-pass RGB", {{"test-picture", "\"Color pattern\""}, {"three-pass", "true"}}, colour, 8, 24},
        {"three-pass BGR", {{"test-picture", "Grid"}, {"three-pass", "true"}, {"three-pass-order", "BGR"}}, framed, 8, 24},
        {"hand scanner", {{"test-picture", "\"Color pattern\""}, {"hand-scanner", "true"}}, colour, 8, 24},
        {"hand scanner, grey", {{"test-picture", "Grid"}, {"hand-scanner", "true"}}, grey, 8, 8},
        {"one byte a read", {{"test-picture", "Grid"}, {"read-limit", "true"}, {"read-limit-size", "1"}}, small, 8, 8},
        {"odd read size", {{"test-picture", "\"Color pattern\""}, {"read-limit", "true"}, {"read-limit-size", "333"}},
         colour, 8, 24},
        {"file transfer", {{"test-picture", "\"Color pattern\""}}, fileColour, 8, 24},
        {"pixels lost at line ends", {{"test-picture", "Grid"}, {"ppl-loss", "7"}}, framed, 8, 24},
        {"pixels lost, lineart", {{"test-picture", "Grid"}, {"ppl-loss", "5"}}, lineart, 1, 1},
        {"second device", {{"test-picture", "Grid"}}, colour, 8, 24, "test:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's test.conf settings are applied before the device is opened.
        UseTestConf(c.conf);
        const bool second = std::string(c.device) == "test:1";
        ScanOutcome outcome = Scan(second ? kSaneTest1 : kSaneTest0, c.scan);
        // On failure, the condition code is printed to tell the device's error from the bridge's.
        ASSERT_TRUE(outcome.image.Succeeded()) << "condition " << outcome.condition;
        const MemoryBlock dib = Bitmap(outcome.image);
        RgbPicture ours, theirs;
        int bitCount = 0;
        // DibToRgb expands the bitmap to RGB for comparison and reports its bit count: 24 for
        // colour at either depth, 8 for grey and 1 for lineart.
        ASSERT_TRUE(DibToRgb(dib, ours, bitCount));
        EXPECT_EQ(bitCount, c.bitCount);
        const BitmapInfoHeader h = ReadInfoHeader(dib.data());
        // The recorded density must match the scan resolution, for example 1969 pixels per metre
        // at 50 dpi and 3937 at 100 dpi.
        EXPECT_EQ(h.xPelsPerMeter, DpiToPelsPerMeter(c.scan.dpi));

        const ScanSettings& s = c.scan;
        // scanimage takes the frame as an origin plus a width and height, so the framed case
        // passes -l 10 -t 20 -x 60 -y 70 in effect.
        const std::string arguments =
            std::string("-d ") + c.device + " --mode " + ModeName(s.pixelType) + " --depth " +
            std::to_string(c.depth) + " --resolution " + std::to_string(static_cast<int>(s.dpi)) +
            " -l " + std::to_string(s.left) + " -t " + std::to_string(s.top) + " -x " +
            std::to_string(s.right - s.left) + " -y " + std::to_string(s.bottom - s.top);
        std::string error;
        // scanimage writes the wasted pixels at the ends of the lines into its
        // file and so slants the picture: its reference is the same scan
        // without the loss, cut to the width we were given.
        const bool lossy = c.conf.count("ppl-loss") != 0;
        ASSERT_TRUE(Scanimage(arguments + (lossy ? " --ppl-loss 0" : ""), theirs, error)) << error;
        EXPECT_GT(theirs.width * theirs.height, 0);
        if (lossy) {
            ASSERT_LT(ours.width, theirs.width);
            // Each kept row is the first ours.width pixels of the reference row, three bytes
            // apiece, so the reference drops the wasted pixels it wrote at line ends.
            RgbPicture cut{ours.width, theirs.height, {}};
            for (int y = 0; y < theirs.height; ++y)
                cut.rgb.insert(cut.rgb.end(), theirs.rgb.begin() + size_t(y) * theirs.width * 3,
                               theirs.rgb.begin() + (size_t(y) * theirs.width + ours.width) * 3);
            theirs = std::move(cut);
        }
        // Difference yields an empty string when the pictures match, and otherwise text that is
        // printed with the arguments.
        EXPECT_EQ(Difference(ours, theirs), "") << arguments;
    }

    // scanimage takes no three-pass scan at 16 bits: there the single-pass
    // picture is the reference.
    RgbPicture pictures[2];
    // Pass 0 scans single-pass and pass 1 three-pass in GBR order, both at 16 bits; the three-pass
    // picture must equal the single-pass one.
    for (int pass = 0; pass < 2; ++pass) {
        UseTestConf({{"test-picture", "\"Color pattern\""}, {"depth", "16"}, {"three-pass", pass ? "true" : "false"},
                     {"three-pass-order", "GBR"}});
        ScanOutcome outcome = Scan(kSaneTest0, colour);
        ASSERT_TRUE(outcome.image.Succeeded());
        int bitCount = 0;
        ASSERT_TRUE(DibToRgb(Bitmap(outcome.image), pictures[pass], bitCount));
    }
    EXPECT_EQ(Difference(pictures[1], pictures[0]), "");
}

// The test backend's error simulations: each a failed transfer with the
// protocol's condition code, the source left usable.
TEST_F(SaneBridgeTest, DeviceErrorsFailTheTransfer) {
    struct Case {
        const char* status;
        uint16_t condition;
    };
    // Five different device failures share TWCC_OPERATIONERROR; only jams, lack of memory, denied
    // access and invalid arguments get codes of their own.
    const Case cases[] = {
        {"SANE_STATUS_JAMMED", tw::TWCC_PAPERJAM},
        {"SANE_STATUS_NO_DOCS", tw::TWCC_OPERATIONERROR},
        {"SANE_STATUS_COVER_OPEN", tw::TWCC_OPERATIONERROR},
        {"SANE_STATUS_IO_ERROR", tw::TWCC_OPERATIONERROR},
        {"SANE_STATUS_DEVICE_BUSY", tw::TWCC_OPERATIONERROR},
        {"SANE_STATUS_NO_MEM", tw::TWCC_LOWMEMORY},
        {"SANE_STATUS_ACCESS_DENIED", tw::TWCC_DENIED},
        {"SANE_STATUS_INVAL", tw::TWCC_BADVALUE},
        {"SANE_STATUS_EOF", tw::TWCC_OPERATIONERROR},  // ends before a single line
        {"SANE_STATUS_CANCELLED", tw::TWCC_SUCCESS},     // a cancelled transfer, not a failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        UseTestConf({{"read-status-code", c.status}});
        // Each status is tried with both a native and a file transfer, one scan each.
        for (bool file : {false, true}) {
            ScanSettings s{tw::TWPT_GRAY, 50};
            s.file = file;
            const ScanOutcome outcome = Scan(kSaneTest0, s);
            // No case yields a succeeded image, the cancelled one included; it differs from the
            // others only in reporting TWCC_SUCCESS.
            EXPECT_FALSE(outcome.image.Succeeded());
            EXPECT_EQ(outcome.condition, c.condition);
        }
    }
    // and the next scan works again
    UseTestConf({});
    // With the simulation removed from test.conf, the same source must scan normally.
    EXPECT_TRUE(Scan(kSaneTest0, ScanSettings{tw::TWPT_GRAY, 50}).image.Succeeded());
}

// Disabling the source while the device is still sending cancels the scan at
// once, and the source scans again afterwards.
TEST_F(SaneBridgeTest, DisablingDuringAScanCancelsIt) {
    // 0.2 s for every buffer: a full bed at 300 dpi would take minutes.
    UseTestConf({{"test-picture", "Grid"}, {"read-delay", "true"}, {"read-delay-duration", "200000"}});
    RecordingSession session;
    IdleMessageLoop loop(std::chrono::seconds(60));
    session.SetMessageLoop(&loop);
    ASSERT_TRUE(session.LoadManager() && session.OpenManager() && session.OpenSource(kSaneTest0));
    ASSERT_TRUE(session.SetPixelType(tw::TWPT_RGB));
    ASSERT_TRUE(session.SetCapFix32(tw::ICAP_XRESOLUTION, 300));
    // The source is enabled directly instead of through Acquire, so events are fed to it by hand
    // below.
    ASSERT_TRUE(session.EnableSource());
    // Ten passes with an empty message; at 0.2 s per buffer, the scan cannot finish in that time.
    for (int pass = 0; pass < 10; ++pass) {
        LoopMessage message;
        session.ProcessEvent(message);
    }
    EXPECT_EQ(session.GetState(), 5);  // still scanning
    // Disabling from state 5 must return the session to state 4 at once.
    EXPECT_TRUE(session.DisableSource());
    EXPECT_EQ(session.GetState(), 4);

    TwImageLayout layout{};
    // A 10 mm square frame at 50 dpi is 19.69 pixels a side, delivered as 19.
    layout.frame = {ToFix32(0), ToFix32(0), ToFix32(10 / 25.4), ToFix32(10 / 25.4)};
    ASSERT_TRUE(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout));
    // Setting X alone also sets Y, since both share one device option.
    ASSERT_TRUE(session.SetCapFix32(tw::ICAP_XRESOLUTION, 50));
    loop.Restart();
    ASSERT_TRUE(session.Acquire());
    ASSERT_EQ(session.images.size(), 1u);
    ASSERT_TRUE(session.images[0].Succeeded());
    EXPECT_EQ(ReadInfoHeader(session.images[0].dib.data()).width, 19);  // 10 mm at 50 dpi
    EXPECT_TRUE(session.DropToState(1));
}

// The command-line probe and scan against the test device, as against the
// virtual flatbed.
TEST_F(SaneBridgeTest, CommandLineProbeAndScan) {
    UseTestConf({{"test-picture", "Grid"}});
    std::string out;
    // The probe prints key=value lines; only the listed ones are checked, each anywhere in the
    // output.
    ASSERT_EQ(RunImageTool(std::string("--probe --source \"") + kSaneTest0 + "\"", out), 0) << out;
    for (const char* line : {"valid=1\n", "statusId=2000\n", "xMin=1\n", "xMax=1200\n", "yMax=1200\n",
                             "bedWidth=7.873\n", "bedHeight=7.873\n", "sizeFromSource=1\n", "hasRgb=1\n",
                             "hasGrey=1\n", "hasBlackWhite=1\n", "hasPalette=0\n", "bmpFileTransfer=1\n",
                             "pixelFlavourSet=1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;

    const std::string bmp = CreateUniqueTempFile("sane-cli", ".bmp").value();
    // The frame 0,0,2,1 is 2 by 1 inches; placed on 51 by 25 mm, it is 200.8 by 98.4 pixels at 100
    // dpi, printed as 200 by 98. Both densities read 3937 because one option serves both axes.
    EXPECT_EQ(RunImageTool(std::string("--scan --source \"") + kSaneTest0 +
                      "\" --resolution 100 --type 3 --frame 0,0,2,1 --file-transfer --info -o " + bmp,
                  out),
              0)
        << out;
    // width height bitcount colourtype xppm yppm transparent sourceformat; the
    // device places the frame on whole millimetres (51 x 25 mm)
    EXPECT_EQ(out, "200 98 8 3 3937 3937 0 0\n");
    std::remove(bmp.c_str());
}

}  // namespace
}  // namespace vlx::test
