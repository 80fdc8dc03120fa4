/*
 * Runs SourceProbe against the test manager and a virtual flatbed whose quirks each test sets
 * through UseConfig. Each test checks the SourceCaps the probe fills, the status it ends in, the
 * message boxes it raises, the cursors it pushes and what it writes to the settings store. A test
 * opens a TwainSession either through Probe or by hand before ProbeOpenSession. Where a test
 * probes twice, it resets session_ between the probes, and store_ keeps its contents, which is how
 * stored ranges and bed sizes are shown to be read back.
 */
#include "twain/SourceProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <unistd.h>

#include "TwainTestEnv.h"
#include "twain/TwainSession.h"

namespace vlx {
namespace {

// The probe against the real manager and virtual flatbed, the flatbed's
// quirks standing for the scanners that misbehave.
class SourceProbeTest : public test::TwainEnvTest {
protected:
    // Opens the flatbed with `config` in a new session and probes it.
    SourceCaps Probe(const std::string& config, std::deque<MessageAnswer> answers = {}) {
        // The config is set before the session is created, so the flatbed that OpenSource opens
        // carries it.
        UseConfig(config);
        session_ = std::make_unique<TwainSession>();
        EXPECT_TRUE(session_->OpenManager());
        EXPECT_TRUE(session_->OpenSource());
        // EXPECT rather than ASSERT, since ASSERT cannot return from a function returning
        // SourceCaps; after a failed open, the probe still runs and its status can be checked.
        return ProbeOpenSession(std::move(answers));
    }
    SourceCaps ProbeOpenSession(std::deque<MessageAnswer> answers = {}) {
        // A fresh script for each probe: the queued answers reply to the probe's message boxes,
        // and Requests records every box shown.
        dialogs_ = ScriptedUserDialogs(std::move(answers));
        // Cleared so that a probe which never reports a name leaves it empty rather than showing
        // the previous one.
        shownName_.clear();
        // The probe gets the store, the scripted dialogs, the cursor stack, the ignore-disconnect
        // setting and a callback that records the name it shows; the last member is left empty.
        ProbeEnvironment env{store_, dialogs_, &cursors_, ignoreDisconnect_,
                             [this](const std::string& name) { shownName_ = name; }, {}};
        SourceCaps caps;
        // Seeded with a value no test expects, so a field the probe fails to reset would show up.
        caps.xMin = 99;  // every field is reset by the probe
        SourceProbe(*session_, caps, env);
        // Every cursor the probe pushes must be popped again by the time it returns.
        EXPECT_TRUE(cursors_.Current().empty());
        return caps;
    }
    std::string Stored(const char* key) const {
        return store_.GetString(test::kFlatbedName, key, "<none>");
    }
    uint16_t Current(uint16_t cap) {
        // 0xFFFF remains if the query fails, and the EXPECT then reports the failure.
        uint16_t value = 0xFFFF;
        EXPECT_TRUE(session_->GetCapCurrent(cap, tw::TWTY_UINT16, &value));
        return value;
    }

    std::unique_ptr<TwainSession> session_;
    MemorySettingsStore store_;
    ScriptedUserDialogs dialogs_;
    MemoryCursorStack cursors_;
    bool ignoreDisconnect_ = false;
    std::string shownName_;
};

TEST_F(SourceProbeTest, WellBehavedSourceIsUsableAndLeftReadyToNegotiate) {
    UseConfig("bed = 8.5, 11.69\n");
    session_ = std::make_unique<TwainSession>();
    ASSERT_TRUE(session_->OpenManager());
    ASSERT_TRUE(session_->OpenSource());
    // Leave units and mechanism elsewhere, so the probe's own settings show.
    ASSERT_TRUE(session_->SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, tw::TWUN_CENTIMETERS));
    // A correction stored under the product name must come back in caps.corrections.
    ASSERT_TRUE(store_.SetInt(test::kFlatbedName, "HueCorrection", -30));

    SourceCaps caps = ProbeOpenSession();
    EXPECT_TRUE(caps.valid);
    EXPECT_EQ(caps.statusId, 2000);
    EXPECT_EQ(caps.statusText, "Aucune");
    EXPECT_EQ(caps.productName, test::kFlatbedName);
    EXPECT_EQ(shownName_, test::kFlatbedName);
    EXPECT_FALSE(caps.manufacturer.empty());
    EXPECT_EQ(caps.xMin, 50);
    EXPECT_EQ(caps.xMax, 1200);
    EXPECT_EQ(caps.xStep, 1);
    EXPECT_EQ(caps.yMin, 50);
    EXPECT_EQ(caps.yMax, 1200);
    EXPECT_FALSE(caps.manualResX);
    EXPECT_FALSE(caps.manualResY);
    EXPECT_TRUE(caps.sizeFromSource);
    EXPECT_NEAR(caps.bedWidth, 8.499, 1e-4);  // fixed-point 8.5, less 0.001
    EXPECT_NEAR(caps.bedHeight, 11.689, 1e-4);
    EXPECT_TRUE(caps.pixelFlavourSet);
    EXPECT_TRUE(caps.uiControllable);
    EXPECT_TRUE(caps.autoBrightSupported);
    EXPECT_TRUE(caps.bmpFileTransfer);
    EXPECT_TRUE(caps.hasRgb && caps.hasPalette && caps.hasGrey && caps.hasBlackWhite);
    EXPECT_EQ(caps.corrections.hue, -30);
    EXPECT_EQ(caps.corrections.logicalGamma, 1.0);

    // A single cursor is pushed for the whole probe.
    EXPECT_EQ(cursors_.History(), std::vector<int>{238});
    EXPECT_TRUE(dialogs_.Requests().empty());
    EXPECT_EQ(store_.SectionCount(), 1u);  // nothing measured, nothing stored
    EXPECT_FALSE(store_.Contains(test::kFlatbedName, "UseManualResX"));

    // Left open, in inches, native transfer, the last accepted pixel type.
    EXPECT_EQ(session_->GetState(), 4);
    // Units were set to centimetres before the probe and come back as inches.
    EXPECT_EQ(Current(tw::ICAP_UNITS), tw::TWUN_INCHES);
    EXPECT_EQ(Current(tw::ICAP_XFERMECH), tw::TWSX_NATIVE);
    EXPECT_EQ(Current(tw::ICAP_PIXELTYPE), tw::TWPT_BW);
}

// Each config breaks one thing; the probe must mark caps invalid and set that status and its text,
// yet still leave the session at state 4.
TEST_F(SourceProbeTest, EachProblemEndsInItsStatus) {
    struct Case {
        const char* config;
        int status;
    };
    const Case cases[] = {
        {"offline_queries = 1\n", 2002},  // answered Abort below
        {"refuse_units = 1\n", 2003},
        {"refuse_pixel_types = 0, 1, 2, 3\n", 2004},
        {"no_physical_size = 1\nmax_frame = 5, 5\n", 2006},
        {"report_xrange = 1, 1200, 2\n", 2007},  // minimum below the step
        {"report_xrange = 300, 100, 1\n", 2007},
        {"report_yrange = 300, 100, 1\n", 2008},
        {"report_yrange = 50, 1200, 0\n", 2008},
        {"hide_range = x\nxrange = 32750, 32760, 1\n", 2009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // A fresh store, so a range measured in one case is not read back in a later one.
        store_ = MemorySettingsStore();
        SourceCaps caps = Probe(c.config, {MessageAnswer::Abort});
        EXPECT_FALSE(caps.valid);
        EXPECT_EQ(caps.statusId, c.status);
        EXPECT_EQ(caps.statusText, SourceStatusText(c.status));
        EXPECT_EQ(session_->GetState(), 4);
        session_.reset();
    }
}

TEST_F(SourceProbeTest, NoDefaultSourceIsABadIdentity) {
    // An empty folder of sources: the manager opens but has no source.
    char pattern[] = "/tmp/vlxnosourcesXXXXXX";
    // mkdtemp makes a new, empty folder, and pointing VELLUMIX_TWAIN_SOURCES at it gives the
    // manager no sources to open.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    ::setenv("VELLUMIX_TWAIN_SOURCES", dir.c_str(), 1);
    session_ = std::make_unique<TwainSession>();
    ASSERT_TRUE(session_->OpenManager());
    // Probed without OpenSource: status 2001 and an empty product name, yet the cursor is still
    // pushed once.
    SourceCaps caps = ProbeOpenSession();
    EXPECT_FALSE(caps.valid);
    EXPECT_EQ(caps.statusId, 2001);
    EXPECT_EQ(caps.statusText, "Identité source non valide");
    EXPECT_EQ(caps.productName, "");
    EXPECT_EQ(cursors_.History(), std::vector<int>{238});
    // The session is closed before rmdir, which removes only an empty folder.
    session_.reset();
    ::rmdir(dir.c_str());
}

// Abort ends with 2002 after one box; two Retries outlast two offline queries and end with 2000;
// Ignore stops asking even though queries remain; the ignore setting skips the boxes altogether.
TEST_F(SourceProbeTest, OfflineSourceAsksUntilAnswered) {
    struct Case {
        const char* config;
        std::deque<MessageAnswer> answers;
        bool ignoreSetting;
        size_t boxes;
        int status;
    };
    const Case cases[] = {
        {"offline_queries = 2\n", {MessageAnswer::Abort}, false, 1, 2002},
        {"offline_queries = 2\n", {MessageAnswer::Retry, MessageAnswer::Retry}, false, 2, 2000},
        {"offline_queries = 5\n", {MessageAnswer::Retry, MessageAnswer::Ignore}, false, 2, 2000},
        {"offline_queries = 5\n", {}, true, 0, 2000},  // the user's setting skips the check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.config << " boxes " << c.boxes);
        ignoreDisconnect_ = c.ignoreSetting;
        SourceCaps caps = Probe(c.config, c.answers);
        EXPECT_EQ(caps.statusId, c.status);
        EXPECT_EQ(caps.valid, c.status == 2000);
        // ASSERT, so the loop below never walks a box count that is already wrong.
        ASSERT_EQ(dialogs_.Requests().size(), c.boxes);
        // Every scripted answer was used, so the probe asked exactly as often as scripted.
        EXPECT_EQ(dialogs_.PendingAnswers(), 0u);
        for (const MessageRequest& box : dialogs_.Requests()) {
            EXPECT_EQ(box.text,
                      "Le scanner choisi n'est pas disponible.\nVérifiez s'il est bien allumé.");
            EXPECT_EQ(box.buttons, MessageButtons::AbortRetryIgnore);
            EXPECT_EQ(box.icon, MessageIcon::Warning);
            // Ignore is the answer a box gives when nobody chooses.
            EXPECT_EQ(DefaultAnswer(box), MessageAnswer::Ignore);
        }
        session_.reset();
    }
}

TEST_F(SourceProbeTest, HiddenRangesAreMeasuredOnceAndStored) {
    // Both ranges are hidden, so the probe measures them by trial and stores them as manual
    // ranges.
    SourceCaps caps = Probe("hide_range = both\nxrange = 75, 600, 1\nyrange = 100, 1200, 1\n");
    EXPECT_TRUE(caps.valid);
    EXPECT_EQ(caps.xMin, 75);
    EXPECT_EQ(caps.xMax, 600);
    EXPECT_EQ(caps.xStep, 1);
    EXPECT_EQ(caps.yMin, 100);
    EXPECT_EQ(caps.yMax, 1200);
    EXPECT_EQ(caps.yStep, 1);
    EXPECT_TRUE(caps.manualResX);
    EXPECT_TRUE(caps.manualResY);
    EXPECT_EQ(Stored("UseManualResX"), "1");
    EXPECT_EQ(Stored("SrcMinResX"), "75");
    EXPECT_EQ(Stored("SrcMaxResX"), "600");
    EXPECT_EQ(Stored("UseManualResY"), "1");
    EXPECT_EQ(Stored("SrcMinResY"), "100");
    EXPECT_EQ(Stored("SrcMaxResY"), "1200");
    session_.reset();

    // The same source again, now accepting nothing a trial could find: the
    // stored ranges are read back instead of measuring.
    caps = Probe("hide_range = both\nxrange = 32750, 32760, 1\nyrange = 32750, 32760, 1\n");
    EXPECT_TRUE(caps.valid);
    EXPECT_EQ(caps.xMin, 75);
    EXPECT_EQ(caps.xMax, 600);
    EXPECT_EQ(caps.yMin, 100);
    EXPECT_EQ(caps.yMax, 1200);
    EXPECT_TRUE(caps.manualResX && caps.manualResY);
}

TEST_F(SourceProbeTest, EveryResolutionUpToTheLimitIsMeasured) {
    // The trials reach 32749, while 32750 and above are values no trial finds, as the other tests
    // use.
    SourceCaps caps = Probe("hide_range = x\nxrange = 1, 32749, 1\n");
    EXPECT_TRUE(caps.valid);
    EXPECT_EQ(caps.xMin, 1);
    EXPECT_EQ(caps.xMax, 32749);
    EXPECT_EQ(Stored("SrcMaxResX"), "32749");
    // Only x is hidden, so the y range still comes from the source.
    EXPECT_FALSE(caps.manualResY);
}

TEST_F(SourceProbeTest, VerticalRangeFallsBackToTheHorizontalOne) {
    // y is hidden and nothing a trial could find is accepted, so y takes x's range of 50 to 1200
    // with step 1 and stores it as manual; nothing is stored for x.
    SourceCaps caps = Probe("hide_range = y\nyrange = 32750, 32760, 1\n");
    EXPECT_TRUE(caps.valid);
    EXPECT_EQ(caps.xMin, 50);
    EXPECT_EQ(caps.xMax, 1200);
    EXPECT_EQ(caps.yMin, 50);
    EXPECT_EQ(caps.yMax, 1200);
    EXPECT_EQ(caps.yStep, 1);
    EXPECT_FALSE(caps.manualResX);
    EXPECT_TRUE(caps.manualResY);
    EXPECT_EQ(Stored("UseManualResY"), "1");
    EXPECT_EQ(Stored("SrcMinResY"), "50");
    EXPECT_EQ(Stored("SrcMaxResY"), "1200");
    EXPECT_EQ(Stored("UseManualResX"), "<none>");
}

TEST_F(SourceProbeTest, ManualRangesComeFromTheSettings) {
    store_.SetInt(test::kFlatbedName, "UseManualResX", 1);
    store_.SetInt(test::kFlatbedName, "SrcMinResX", 100);
    store_.SetInt(test::kFlatbedName, "SrcMaxResX", 2400);
    store_.SetInt(test::kFlatbedName, "UseManualResY", 1);
    store_.SetInt(test::kFlatbedName, "SrcMinResY", 2400);  // min above max
    store_.SetInt(test::kFlatbedName, "SrcMaxResY", 100);
    SourceCaps caps = Probe("");
    EXPECT_EQ(caps.xMin, 100);
    EXPECT_EQ(caps.xMax, 2400);
    EXPECT_EQ(caps.xStep, 1);
    EXPECT_TRUE(caps.manualResX);
    // The inverted Y setting ends in 2008, while X is taken from the store as given, with step 1.
    EXPECT_EQ(caps.statusId, 2008);
}

TEST_F(SourceProbeTest, BedFoundByTheLayoutTrialIsStored) {
    // Without a physical size, the layout trial finds 8.5 by 11; the store keeps the exact values
    // with six decimals, and caps keep each less 0.001.
    SourceCaps caps = Probe("no_physical_size = 1\nbed = 8.5, 11\n");
    EXPECT_TRUE(caps.valid);
    EXPECT_FALSE(caps.sizeFromSource);
    EXPECT_NEAR(caps.bedWidth, 8.499, 1e-9);
    EXPECT_NEAR(caps.bedHeight, 10.999, 1e-9);
    EXPECT_EQ(Stored("DimScanX"), "8.500000");
    EXPECT_EQ(Stored("DimScanY"), "11.000000");
    session_.reset();

    // Next time the stored size is used, even by a source that now refuses
    // every frame.
    caps = Probe("no_physical_size = 1\nrefuse_layout = 1\n");
    EXPECT_TRUE(caps.valid);
    EXPECT_NEAR(caps.bedWidth, 8.499, 1e-9);
    EXPECT_NEAR(caps.bedHeight, 10.999, 1e-9);
}

TEST_F(SourceProbeTest, ForcedManualSizeOverridesTheSource) {
    store_.SetInt(test::kFlatbedName, "DimScanForceManual", 1);
    store_.SetString(test::kFlatbedName, "DimScanX", "5.000000");
    // "7.5" without six decimals is read as well, and the forced size wins over the source's 8.5
    // by 11.69.
    store_.SetString(test::kFlatbedName, "DimScanY", "7.5");
    SourceCaps caps = Probe("bed = 8.5, 11.69\n");
    EXPECT_TRUE(caps.valid);
    EXPECT_FALSE(caps.sizeFromSource);
    EXPECT_NEAR(caps.bedWidth, 4.999, 1e-9);
    EXPECT_NEAR(caps.bedHeight, 7.499, 1e-9);
}

TEST_F(SourceProbeTest, OptionalFeaturesFollowTheSource) {
    SourceCaps caps = Probe(
        "no_pixelflavor = 1\nui_controllable = 0\nno_autobright = 1\nfile_formats = 0\n"
        "refuse_pixel_types = 0, 3\n");
    EXPECT_TRUE(caps.valid);
    EXPECT_FALSE(caps.pixelFlavourSet);
    EXPECT_FALSE(caps.uiControllable);
    EXPECT_FALSE(caps.autoBrightSupported);
    EXPECT_FALSE(caps.bmpFileTransfer);  // file transfer, but TIFF only
    EXPECT_TRUE(caps.hasRgb);
    // Refusing types 0 and 3 leaves palette and black-and-white off, while RGB and grey remain.
    EXPECT_FALSE(caps.hasPalette);
    EXPECT_TRUE(caps.hasGrey);
    EXPECT_FALSE(caps.hasBlackWhite);
    EXPECT_EQ(Current(tw::ICAP_PIXELTYPE), tw::TWPT_GRAY);  // the last accepted
    EXPECT_EQ(Current(tw::ICAP_XFERMECH), tw::TWSX_NATIVE);
    session_.reset();

    // A source with no file transfer at all gives false as well.
    caps = Probe("no_file_transfer = 1\n");
    EXPECT_FALSE(caps.bmpFileTransfer);
}

}  // namespace
}  // namespace vlx
