/*
 * Runs whole acquisitions through the real manager and flatbed test source and checks what reaches
 * the receiver. A Scan describes the request. Negotiate brings a RecordingSession to state 4 and
 * sets units, resolutions, pixel type, frame and transfer mechanism. Acquire then runs the
 * transfer and leaves the images, logged states and errors in the session for inspection.
 * ExpectPagePixels redraws the flatbed's test page at the scan's fixed-point frame and compares
 * pixels for each pixel type. Other tests use UseConfig to drive failures, several pages, a
 * picture file on the bed, exposure capabilities and the message loop.
 */
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>

#include "TwainTestEnv.h"
#include "image/CImage.h"
#include "imagefiles/Codecs.h"
#include "imagefiles/OutputBuffer.h"
#include "platform/PackedBitmap.h"
#include "twain/manager/flatbed/TestPage.h"

namespace vlx::test {
namespace {

// Request for one scan, in inches; the defaults give an RGB native transfer of (7.0 - 0.5) x 60 =
// 390 by (11.4 - 0.2) x 90 = 1008 pixels.
struct Scan {
    double xDpi = 60, yDpi = 90;
    double left = 0.5, top = 0.2, right = 7.0, bottom = 11.4;  // crosses every patch
    uint16_t pixelType = tw::TWPT_RGB;
    bool file = false;
};

class TwainAcquireTest : public TwainEnvTest {
protected:
    // Opens the flatbed and negotiates as the acquisition workflow does.
    void Negotiate(RecordingSession& session, const Scan& scan) {
        // Capabilities can be set only with the source open and not enabled, so the session is
        // brought to state 4 first.
        ASSERT_TRUE(BringToState(session, 4));
        session.holdTransfers = false;
        session.fileTransfer = scan.file;
        // Units go first because the resolutions and the frame that follow are read in the current
        // unit.
        ASSERT_TRUE(session.SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, tw::TWUN_INCHES));
        ASSERT_TRUE(session.SetCapFix32(tw::ICAP_YRESOLUTION, scan.yDpi));
        ASSERT_TRUE(session.SetCapFix32(tw::ICAP_XRESOLUTION, scan.xDpi));
        session.SetShowUI(false);
        ASSERT_TRUE(session.SetPixelType(scan.pixelType));
        TwImageLayout layout{};
        // The frame travels as fixed-point left, top, right, bottom; AsSent reproduces the
        // rounding this brings.
        layout.frame = {ToFix32(scan.left), ToFix32(scan.top), ToFix32(scan.right), ToFix32(scan.bottom)};
        ASSERT_TRUE(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout));
        ASSERT_TRUE(session.SetCapOneValue(tw::ICAP_XFERMECH, tw::TWTY_UINT16, scan.file ? tw::TWSX_FILE : tw::TWSX_NATIVE));
    }
};

// Integer luma with weights summing to 1000, so white stays 255 and pure red (255,0,0) gives 76245
// / 1000 = 76; the gray and black-and-white checks use it.
uint8_t Grey(PageRgb c) { return static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b) / 1000); }

// The frame and resolutions as the source receives them: fixed-point values.
Scan AsSent(Scan scan) {
    // Each value goes through ToFix32 and back, so expected sizes and sample positions use exactly
    // what the source received; 0.2, for instance, has no exact fixed-point form.
    for (double* v : {&scan.xDpi, &scan.yDpi, &scan.left, &scan.top, &scan.right, &scan.bottom})
        *v = FromFix32(ToFix32(*v));
    return scan;
}

// Checks every pixel of a scan against the page drawn at its resolution and frame.
void ExpectPagePixels(const MemoryBlock& dib, const Scan& asked) {
    const Scan scan = AsSent(asked);
    const auto layout = ValidateDib(dib.data(), dib.size());
    ASSERT_TRUE(layout);
    // Rounded to the nearest pixel: the height (11.4 - 0.2) x 90 still gives 1008 although the
    // fixed-point edges are slightly off.
    const int32_t width = static_cast<int32_t>(std::floor((scan.right - scan.left) * scan.xDpi + 0.5));
    const int32_t height = static_cast<int32_t>(std::floor((scan.bottom - scan.top) * scan.yDpi + 0.5));
    ASSERT_EQ(layout->width, width);
    ASSERT_EQ(layout->height, height);
    const BitmapInfoHeader h = ReadInfoHeader(dib.data());
    // The header carries resolution in pixels per metre, converted the same way as the
    // expectation.
    EXPECT_EQ(h.xPelsPerMeter, DpiToPelsPerMeter(scan.xDpi));
    EXPECT_EQ(h.yPelsPerMeter, DpiToPelsPerMeter(scan.yDpi));
    const RgbQuad* palette = DibPalette(dib.data());
    int mismatches = 0;
    // Reporting stops after five mismatches, so a wrong frame cannot flood the log with thousands
    // of failures.
    for (int32_t j = 0; j < height && mismatches < 5; ++j) {
        // DIB rows are stored bottom-up, so scan line j is row height - 1 - j.
        const uint8_t* row = dib.data() + layout->bitsOffset + (height - 1 - j) * layout->stride;
        // Each pixel is compared with the page sampled at the position PageSamplePosition gives
        // for its index, origin and resolution.
        const int64_t y = PageSamplePosition(scan.top, scan.yDpi, j);
        for (int32_t i = 0; i < width && mismatches < 5; ++i) {
            const PageRgb want = TestPageSample(PageSamplePosition(scan.left, scan.xDpi, i), y);
            PageRgb got{};
            switch (scan.pixelType) {
                // 24-bit rows hold blue, green, red for each pixel, so red is at offset 2.
                case tw::TWPT_RGB: got = {row[3 * i + 2], row[3 * i + 1], row[3 * i]}; break;
                case tw::TWPT_BW: {
                    // One bit per pixel, most significant first: pixel i is bit 7 - i % 8 of byte
                    // i / 8, and the bit indexes a two-entry palette.
                    const RgbQuad q = palette[(row[i / 8] >> (7 - i % 8)) & 1];
                    got = {q.red, q.green, q.blue};
                    break;
                }
                default: {
                    // Gray and palette images use one byte per pixel as a palette index.
                    const RgbQuad q = palette[row[i]];
                    got = {q.red, q.green, q.blue};
                }
            }
            bool same = false;
            switch (scan.pixelType) {
                case tw::TWPT_RGB: same = got == want; break;
                case tw::TWPT_GRAY: same = got.r == Grey(want) && got.g == got.r && got.b == got.r; break;
                // Black-and-white thresholds the luma: 128 or above must read white 255, anything
                // lower black 0.
                case tw::TWPT_BW: same = got.r == (Grey(want) >= 128 ? 255 : 0); break;
                // Cube levels are 51 apart (0, 51, ... 255), so for integer channels the nearest
                // level is never more than 25 away.
                case tw::TWPT_PALETTE:
                    // The nearest level of a 6-level cube on each channel.
                    same = std::abs(got.r - want.r) <= 25 && std::abs(got.g - want.g) <= 25 &&
                           std::abs(got.b - want.b) <= 25;
                    break;
            }
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "pixel " << i << "," << j << " got " << int(got.r) << "," << int(got.g) << ","
                              << int(got.b) << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b);
            }
        }
    }
}

TEST_F(TwainAcquireTest, NativeTransferDeliversThePageAtTheRequestedFrame) {
    // Each of the four pixel types runs in its own session with the same default frame.
    for (uint16_t type : {tw::TWPT_RGB, tw::TWPT_GRAY, tw::TWPT_BW, tw::TWPT_PALETTE}) {
        SCOPED_TRACE(type);
        Scan scan;
        scan.pixelType = type;
        RecordingSession session;
        Negotiate(session, scan);
        EXPECT_TRUE(session.Acquire());
        EXPECT_EQ(session.GetState(), 4);  // back where the acquisition started
        ASSERT_EQ(session.images.size(), 1u);
        ASSERT_EQ(session.images[0].kind, TransferredImage::Kind::Memory);
        ExpectPagePixels(session.images[0].dib, scan);
        // The state log of one transfer: enabled 5, transfer ready 6, transferring 7, back to 5
        // after the only image, then 4 once disabled.
        EXPECT_EQ(session.states, (std::vector<int>{5, 6, 7, 5, 4}));
    }
}

TEST_F(TwainAcquireTest, FileTransferWritesTheSameBitmapToAVlxFile) {
    // The native run gives the reference bitmap; the file run must store the same bytes after a
    // 14-byte BMP file header.
    Scan scan;
    scan.xDpi = 75;
    scan.yDpi = 50;
    scan.left = 1;
    scan.top = 2;
    scan.right = 3.5;
    scan.bottom = 10;
    RecordingSession native;
    Negotiate(native, scan);
    ASSERT_TRUE(native.Acquire());
    ASSERT_EQ(native.images.size(), 1u);
    const MemoryBlock& dib = native.images[0].dib;

    scan.file = true;
    RecordingSession session;
    Negotiate(session, scan);
    ASSERT_TRUE(session.Acquire());
    ASSERT_EQ(session.images.size(), 1u);
    const TransferredImage& image = session.images[0];
    ASSERT_EQ(image.kind, TransferredImage::Kind::File);
    EXPECT_EQ(image.filePath, session.GetTransferFile());
    // The transfer file must lie in the temporary directory with a "vlx" prefix; rfind at position
    // 0 tests only that prefix.
    EXPECT_EQ(image.filePath.rfind(TempDirectory() + "/vlx", 0), 0u) << image.filePath;

    std::ifstream in(image.filePath, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The file is removed right after reading, so a failed assertion below leaves no temporary
    // file behind.
    std::remove(image.filePath.c_str());
    // The DIB starts with its 40-byte information header, and an RGB bitmap has no palette, so the
    // pixels start at offset 14 + 40 = 54.
    ASSERT_EQ(bytes.size(), 14 + dib.size());
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    uint32_t fileSize, offBits;
    // BMP header fields are little-endian 32-bit values at offsets 2 (file size) and 10 (pixel
    // offset); memcpy avoids unaligned reads.
    std::memcpy(&fileSize, &bytes[2], 4);
    std::memcpy(&offBits, &bytes[10], 4);
    EXPECT_EQ(fileSize, bytes.size());
    EXPECT_EQ(offBits, 14u + 40u);
    EXPECT_EQ(std::memcmp(bytes.data() + 14, dib.data(), dib.size()), 0);
}

TEST_F(TwainAcquireTest, SeveralPagesReachTheReceiverInTurn) {
    UseConfig("pages = 3\n");
    Scan scan;
    // A 1.5 x 1.8 inch frame keeps the three images small.
    scan.right = 2;
    scan.bottom = 2;
    RecordingSession session;
    Negotiate(session, scan);
    ASSERT_TRUE(session.Acquire());
    ASSERT_EQ(session.images.size(), 3u);
    for (const auto& image : session.images) EXPECT_EQ(image.kind, TransferredImage::Kind::Memory);
    // With three pages the loop passes through 6 and 7 once for each image and returns to 5 only
    // after the last.
    EXPECT_EQ(session.states, (std::vector<int>{5, 6, 7, 6, 7, 6, 7, 5, 4}));
}

// A failed, cancelled or unusable transfer delivers one failure, and the
// session and the source end up agreeing (the source can be used again).
TEST_F(TwainAcquireTest, FailedTransfersDeliverFailure) {
    // In the last configuration the first of two pages fails, and the pending page must not be
    // delivered as well: exactly one failure arrives.
    for (const char* config : {"fail_transfer = 1", "cancel_transfer = 1", "malformed_bitmap = 1",
                               "fail_transfer = 1\npages = 2"}) {
        for (bool file : {false, true}) {
            SCOPED_TRACE(std::string(config) + (file ? " (file)" : " (native)"));
            UseConfig(config);
            Scan scan;
            scan.right = 2;
            scan.bottom = 2;
            scan.file = file;
            RecordingSession session;
            Negotiate(session, scan);
            ASSERT_TRUE(session.Acquire());
            EXPECT_EQ(session.GetState(), 4);
            if (file && std::string(config) == "malformed_bitmap = 1") {
                // The file was written: reading it back is the receiver's part.
                ASSERT_EQ(session.images.size(), 1u);
                std::remove(session.images[0].filePath.c_str());
                continue;
            }
            ASSERT_EQ(session.images.size(), 1u);
            EXPECT_EQ(session.images[0].kind, TransferredImage::Kind::Failed);
            if (file) {
                // After a failed file transfer, the transfer file must no longer exist.
                EXPECT_NE(::access(session.GetTransferFile().c_str(), F_OK), 0);
            }
            // The flatbed is back in state 4 too: it takes new settings.
            EXPECT_TRUE(session.SetPixelType(tw::TWPT_GRAY));
        }
    }
}

TEST_F(TwainAcquireTest, PrepareAcquireFailuresDropBack) {
    // Each case gives a configuration, whether the session refuses to negotiate, the state Acquire
    // starts from and the single error code it must record. Acquire must return false and leave
    // the session in the state it started in, with no image.
    struct Case {
        const char* config;
        bool refuseNegotiation;
        int startState;
        int error;
    };
    const Case cases[] = {
        {"refuse_open = 1", false, 1, 1},
        {"", true, 3, 1},
        {"refuse_enable = 1", false, 1, 2},
        {"refuse_enable = 1", false, 4, 2},
        {"bed = 5, 5\nmax_frame = oops", false, 3, 1},  // a configuration it cannot read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        UseConfig(c.config);
        RecordingSession session;
        session.refuseNegotiation = c.refuseNegotiation;
        // From state 1, Acquire itself must load and open everything; the other cases start from a
        // higher state, so the state to fall back to differs.
        if (c.startState > 1) {
            ASSERT_TRUE(BringToState(session, c.startState));
        }
        EXPECT_FALSE(session.Acquire());
        EXPECT_EQ(session.errors, (std::vector<int>{c.error}));
        EXPECT_EQ(session.GetState(), c.startState);
        EXPECT_TRUE(session.images.empty());
    }
}

TEST_F(TwainAcquireTest, CloseRequestEndsTheAcquisitionWithoutImage) {
    UseConfig("close_request = 1\n");
    RecordingSession session;
    EXPECT_TRUE(session.Acquire());
    // A close request from the source ends the acquisition: one request is counted, nothing is
    // delivered, and the session closes back to state 1, where it began.
    EXPECT_EQ(session.closeRequests, 1);
    EXPECT_TRUE(session.images.empty());
    EXPECT_EQ(session.GetState(), 1);
}

TEST_F(TwainAcquireTest, ASlowSourceIsWaitedFor) {
    // The flatbed answers only after the configured delay, yet Acquire must still deliver one
    // memory image and close down to state 1.
    UseConfig("delay_ms = 30\n");
    RecordingSession session;
    EXPECT_TRUE(session.Acquire());  // from state 1: opens, scans the whole bed, closes
    ASSERT_EQ(session.images.size(), 1u);
    EXPECT_EQ(session.images[0].kind, TransferredImage::Kind::Memory);
    EXPECT_EQ(session.GetState(), 1);
}

TEST_F(TwainAcquireTest, TheLoopStopsWhenTheProgramQuits) {
    // The loop has already been told to quit, so the wait ends at once although the source would
    // take a minute; the session still closes down to state 1 with no image.
    UseConfig("delay_ms = 60000\n");
    IdleMessageLoop loop;
    loop.Quit();
    RecordingSession session;
    session.SetMessageLoop(&loop);
    EXPECT_TRUE(session.Acquire());
    EXPECT_TRUE(session.images.empty());
    EXPECT_EQ(session.GetState(), 1);
}

}  // namespace
}  // namespace vlx::test

namespace vlx::test {
namespace {

// A picture file laid on the bed is what the flatbed scans: at the picture's
// own resolution every scanned pixel is the picture's, white beyond it.
TEST_F(TwainAcquireTest, ScansAnImageFileLaidOnTheBed) {
    // 5 x 3 at 10 dpi, every pixel different (a flip or swap cannot hide).
    MemoryBlock dib = CreateDib(5, 3, 24, 0, DpiToPelsPerMeter(10), DpiToPelsPerMeter(10));
    // A 5 x 3 picture at 10 dpi stands for 0.5 x 0.3 inches on the bed.
    ASSERT_TRUE(dib);
    const auto layout = ValidateDib(dib.data(), dib.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Rows are written bottom-up like any DIB (row 2 - y for picture row y), with each
            // channel varying by column or row.
            uint8_t* p = dib.data() + layout->bitsOffset + (2 - y) * layout->stride + 3 * x;
            p[0] = static_cast<uint8_t>(10 * x);   // blue
            p[1] = static_cast<uint8_t>(100 + y);  // green
            p[2] = static_cast<uint8_t>(200 + x);  // red
        }
    CImage picture;
    ASSERT_TRUE(picture.AttachDib(std::move(dib), Colour24));
    // The picture is saved as a BMP in a unique temporary file, and the flatbed reads it through
    // its image setting.
    const std::string path = CreateUniqueTempFile("bed", ".bmp").value();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        OutputBuffer out(file);
        ASSERT_TRUE(WriteBmp(picture, out) && out.Flush());
        std::fclose(file);
    }
    UseConfig("image = " + path + "\n");
    Scan scan;
    scan.xDpi = scan.yDpi = 50;  // 5 scanned pixels for each picture pixel
    scan.left = scan.top = 0;
    // A 0.6 x 0.4 inch frame at 50 dpi gives 30 x 20 pixels, of which the picture covers only the
    // first 25 x 15.
    scan.right = 0.6;
    scan.bottom = 0.4;
    RecordingSession session;
    Negotiate(session, scan);
    ASSERT_TRUE(session.Acquire());
    std::remove(path.c_str());
    ASSERT_EQ(session.images.size(), 1u);
    const MemoryBlock& got = session.images[0].dib;
    const auto gotLayout = ValidateDib(got.data(), got.size());
    ASSERT_TRUE(gotLayout);
    ASSERT_EQ(gotLayout->width, 30);
    ASSERT_EQ(gotLayout->height, 20);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 30; ++i) {
            const uint8_t* p = got.data() + gotLayout->bitsOffset + (19 - j) * gotLayout->stride + 3 * i;
            // Scanned pixel (i, j) maps to picture pixel (i / 5, j / 5). For example, i = 12, j =
            // 7 must read blue 20, green 101, red 202, and i = 27 lies past column 4 and must be
            // white.
            const int x = i / 5, y = j / 5;
            const bool on = x < 5 && y < 3;
            EXPECT_EQ(p[0], on ? 10 * x : 255) << i << "," << j;
            EXPECT_EQ(p[1], on ? 100 + y : 255) << i << "," << j;
            EXPECT_EQ(p[2], on ? 200 + x : 255) << i << "," << j;
        }
}

TEST_F(TwainAcquireTest, AnUnreadableImageFileKeepsTheSourceClosed) {
    UseConfig("image = " + defaultFile_ + "\n");  // an empty file
    RecordingSession session;
    ASSERT_TRUE(session.OpenManager());
    // The unreadable picture makes the source refuse to open, with a bad-value condition.
    EXPECT_FALSE(session.OpenSource());
    EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_BADVALUE);
}

}  // namespace
}  // namespace vlx::test

namespace vlx::test {
namespace {

// The exposure the workflow negotiates reaches the pixels.
TEST_F(TwainAcquireTest, ExposureCapabilitiesChangeTheScan) {
    // Scans the grey ramp, (7.9 - 0.3) x 50 = 380 pixels wide, and averages one stored row (the
    // first at bitsOffset, the bottom scan line) through the palette; -1 means no single image
    // came back.
    auto meanGrey = [&](const std::function<void(TwainSession&)>& expose) {
        Scan scan;
        scan.xDpi = scan.yDpi = 50;
        scan.left = 0.3;
        scan.top = 2.6;  // the grey ramp
        scan.right = 7.9;
        scan.bottom = 3.0;
        scan.pixelType = tw::TWPT_GRAY;
        RecordingSession session;
        Negotiate(session, scan);
        expose(session);
        EXPECT_TRUE(session.Acquire());
        if (session.images.size() != 1 || !session.images[0].dib) return -1.0;
        const MemoryBlock& dib = session.images[0].dib;
        const auto layout = ValidateDib(dib.data(), dib.size());
        double sum = 0;
        for (int32_t i = 0; i < layout->width; ++i)
            sum += DibPalette(dib.data())[dib.data()[layout->bitsOffset + i]].red;
        return sum / layout->width;
    };
    // Without exposure settings the ramp averages about mid grey. The other scans are judged
    // against this baseline: brightness 300 must raise it by more than 50, and gamma 2.2 by more
    // than 20.
    const double plain = meanGrey([](TwainSession&) {});
    EXPECT_NEAR(plain, 127.5, 3);
    EXPECT_GT(meanGrey([](TwainSession& s) { EXPECT_TRUE(s.SetCapFix32(tw::ICAP_BRIGHTNESS, 300)); }), plain + 50);
    EXPECT_GT(meanGrey([](TwainSession& s) { EXPECT_TRUE(s.SetCapFix32(tw::ICAP_GAMMA, 2.2)); }), plain + 20);
    // Full contrast down leaves a flat mid grey.
    EXPECT_NEAR(meanGrey([](TwainSession& s) { EXPECT_TRUE(s.SetCapFix32(tw::ICAP_CONTRAST, -1000)); }), 128, 1);
    EXPECT_FALSE(RecordingSession().SetCapFix32(tw::ICAP_CONTRAST, -1001));
    // The ramp already spans black to white: automatic brightness keeps it.
    EXPECT_NEAR(meanGrey([](TwainSession& s) { EXPECT_TRUE(s.SetCapOneValue(tw::ICAP_AUTOBRIGHT, tw::TWTY_BOOL, 1)); }),
                plain, 2);
}

}  // namespace
}  // namespace vlx::test
