/*
 * Checks how capability and image-layout requests pass through a session to the flatbed. Each test
 * opens the source in state 4 under its own configuration through Open. The configuration lines
 * make the flatbed answer in unusual ways, such as other container or item types, hidden ranges
 * and refused values. Each case asserts whether the session accepts the answer and what value it
 * yields. Separate tests cover ranges, enumerations, units, the states in which capabilities are
 * allowed, and the checks on the scan frame.
 */
#include "TwainTestEnv.h"

namespace vlx::test {
namespace {

class TwainCapabilityTest : public TwainEnvTest {
protected:
    // A session with the flatbed open under `config`.
    void Open(RecordingSession& session, const std::string& config) {
        // The configuration is set before the session is brought to state 4, so the source opens
        // under it.
        UseConfig(config);
        ASSERT_TRUE(BringToState(session, 4));
    }
};

// What a get-current request for a 16-bit pixel type accepts, depending on
// how the source answers.
TEST_F(TwainCapabilityTest, GetCurrentContainerAndItemTypeRules) {
    // A 16-bit ask accepts a signed 16-bit or Boolean item, or the current item of an enumeration.
    // It refuses a fixed-point item, a 32-bit item, or an enumeration whose current index is past
    // its end. A 32-bit ask never accepts fixed-point.
    struct Case {
        const char* config;
        uint16_t askedType;
        bool accepted;
    };
    const Case cases[] = {
        {"", tw::TWTY_UINT16, true},
        {"current_as_enumeration = 1", tw::TWTY_UINT16, true},  // the enumeration's current item
        {"current_as_enumeration = 1\nenumeration_index_past_end = 1", tw::TWTY_UINT16, false},
        {"reply_type = 0x0101, 1", tw::TWTY_UINT16, true},   // signed 16-bit reply
        {"reply_type = 0x0101, 6", tw::TWTY_UINT16, true},   // Boolean reply
        {"reply_type = 0x0101, 7", tw::TWTY_UINT16, false},  // fixed-point reply
        {"reply_type = 0x0101, 5", tw::TWTY_UINT16, false},  // 32-bit reply
        {"reply_type = 0x0101, 7", tw::TWTY_UINT32, false},  // fixed-point is no integer
        {"reply_type = 0x0101, 2", tw::TWTY_UINT32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        RecordingSession session;
        Open(session, c.config);
        ASSERT_TRUE(session.SetPixelType(tw::TWPT_GRAY));
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(session.GetCapCurrent(tw::ICAP_PIXELTYPE, c.askedType, &value), c.accepted);
        if (c.accepted) {
            // Only the low 16 bits are checked, since the pixel type is a 16-bit value.
            EXPECT_EQ(value & 0xFFFF, tw::TWPT_GRAY);
        }
    }
}

TEST_F(TwainCapabilityTest, GetWithRangeAndEnumeration) {
    RecordingSession session;
    Open(session, "xrange = 75, 2400, 25\n");
    TwRange range{};
    // The range comes back as raw fixed-point bit patterns; Fix32FromBits and FromFix32 turn them
    // into 75, 2400 and 25.
    ASSERT_TRUE(session.GetCap(tw::ICAP_XRESOLUTION, tw::TWTY_FIX32, &range, tw::TWON_RANGE, tw::MSG_GET, 0));
    EXPECT_EQ(range.itemType, tw::TWTY_FIX32);
    EXPECT_EQ(FromFix32(Fix32FromBits(range.minValue)), 75);
    EXPECT_EQ(FromFix32(Fix32FromBits(range.maxValue)), 2400);
    EXPECT_EQ(FromFix32(Fix32FromBits(range.stepSize)), 25);
    // The wrong container type is refused.
    EXPECT_FALSE(session.GetCap(tw::ICAP_XRESOLUTION, tw::TWTY_FIX32, &range, tw::TWON_ENUMERATION, tw::MSG_GET, 0));

    // Walking an enumeration stops at its end.
    std::vector<uint16_t> mechanisms;
    uint16_t item = 0;
    // Index i asks for the i-th enumeration item; the first index past the end makes GetCap fail,
    // ending the loop after the native and file mechanisms.
    for (uint32_t i = 0; session.GetCap(tw::ICAP_XFERMECH, tw::TWTY_UINT16, &item, tw::TWON_ENUMERATION, tw::MSG_GET, i); ++i)
        mechanisms.push_back(item);
    EXPECT_EQ(mechanisms, (std::vector<uint16_t>{tw::TWSX_NATIVE, tw::TWSX_FILE}));

    // The 7 preset shows that the Boolean was actually written as 1.
    uint16_t flag = 7;
    EXPECT_TRUE(session.GetCap(tw::CAP_UICONTROLLABLE, tw::TWTY_BOOL, &flag, tw::TWON_ONEVALUE, tw::MSG_GET, 0));
    EXPECT_EQ(flag, 1);
}

TEST_F(TwainCapabilityTest, SetAndReadBack) {
    RecordingSession session;
    Open(session, "accept_resolutions = 100, 300\n");
    EXPECT_TRUE(session.SetCapFix32(tw::ICAP_XRESOLUTION, 300));
    // Only the listed resolutions are accepted, so 200 is refused with a bad-value condition and
    // the current value stays 300.
    EXPECT_FALSE(session.SetCapFix32(tw::ICAP_XRESOLUTION, 200));
    EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_BADVALUE);
    double dpi = 0;
    ASSERT_TRUE(session.GetCapFix32(tw::ICAP_XRESOLUTION, dpi));
    EXPECT_EQ(dpi, 300);

    // Lengths and resolutions follow the units.
    ASSERT_TRUE(session.SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, tw::TWUN_CENTIMETERS));
    double width = 0;
    ASSERT_TRUE(session.GetCapFix32(tw::ICAP_PHYSICALWIDTH, width));
    EXPECT_NEAR(width, 21.0, 1e-3);
    ASSERT_TRUE(session.GetCapFix32(tw::ICAP_XRESOLUTION, dpi));
    EXPECT_NEAR(dpi, 300 / 2.54, 1e-3);

    EXPECT_FALSE(session.SetCapFix32(tw::ICAP_PHYSICALWIDTH, 5));  // read-only
    // A failed get must set the output to 0 rather than leave the 118.11 read just before.
    EXPECT_FALSE(session.GetCapFix32(0x7777, dpi));                // unknown
    EXPECT_EQ(dpi, 0);
}

TEST_F(TwainCapabilityTest, CapabilitiesNeedAnOpenSource) {
    RecordingSession session;
    uint16_t value = 0;
    // Setting is refused both before a source is open (state 3) and while it is enabled (state 5),
    // each time recording error 3; DropToState(1) between runs lets BringToState start again.
    for (int state : {3, 5}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(BringToState(session, state));
        session.errors.clear();
        EXPECT_FALSE(session.SetPixelType(tw::TWPT_RGB));
        EXPECT_EQ(session.errors, (std::vector<int>{3}));
        ASSERT_TRUE(session.DropToState(1));
    }
    ASSERT_TRUE(BringToState(session, 3));
    // Reading also needs an open source: it is refused in state 3 but allowed once the source is
    // enabled.
    EXPECT_FALSE(session.GetCapCurrent(tw::ICAP_PIXELTYPE, tw::TWTY_UINT16, &value));
    // Reading is allowed while the source is enabled, setting is not.
    ASSERT_TRUE(session.OpenSource());
    ASSERT_TRUE(session.EnableSource());
    EXPECT_TRUE(session.GetCapCurrent(tw::ICAP_PIXELTYPE, tw::TWTY_UINT16, &value));
}

// The quirks the source probe meets, each seen through the session.
TEST_F(TwainCapabilityTest, FlatbedQuirks) {
    // These are shared by reference with every lambda; each case opens its own session, so one
    // quirk never carries over to the next.
    TwRange range{};
    double value = 0;
    uint16_t flag = 0;
    struct Case {
        const char* config;
        std::function<bool(TwainSession&)> check;
    };
    const Case cases[] = {
        {"hide_range = x", [&](TwainSession& s) {
             return !s.GetCap(tw::ICAP_XRESOLUTION, tw::TWTY_FIX32, &range, tw::TWON_RANGE, tw::MSG_GET, 0) &&
                    s.GetCap(tw::ICAP_YRESOLUTION, tw::TWTY_FIX32, &range, tw::TWON_RANGE, tw::MSG_GET, 0);
         }},
        {"report_xrange = 100, 1200, 200", [&](TwainSession& s) {
             return s.GetCap(tw::ICAP_XRESOLUTION, tw::TWTY_FIX32, &range, tw::TWON_RANGE, tw::MSG_GET, 0) &&
                    range.minValue == Fix32Bits(ToFix32(100)) && range.stepSize == Fix32Bits(ToFix32(200));
         }},
        {"no_physical_size = 1", [&](TwainSession& s) { return !s.GetCapFix32(tw::ICAP_PHYSICALHEIGHT, value); }},
        {"offline_queries = 2", [&](TwainSession& s) {
             std::vector<uint16_t> seen;
             for (int i = 0; i < 3; ++i) {
                 if (!s.GetCapCurrent(tw::CAP_DEVICEONLINE, tw::TWTY_BOOL, &flag)) return false;
                 seen.push_back(flag);
             }
             return seen == std::vector<uint16_t>{0, 0, 1};
         }},
        {"refuse_pixel_types = 3, 0", [&](TwainSession& s) {
             return s.SetPixelType(tw::TWPT_RGB) && s.SetPixelType(tw::TWPT_GRAY) &&
                    !s.SetPixelType(tw::TWPT_PALETTE) && !s.SetPixelType(tw::TWPT_BW);
         }},
        {"refuse_units = 1", [&](TwainSession& s) { return !s.SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, 0); }},
        {"no_autobright = 1\nno_pixelflavor = 1", [&](TwainSession& s) {
             return !s.SetCapOneValue(tw::ICAP_AUTOBRIGHT, tw::TWTY_BOOL, 1) &&
                    !s.SetCapOneValue(tw::ICAP_PIXELFLAVOR, tw::TWTY_UINT16, 0);
         }},
        {"no_file_transfer = 1", [&](TwainSession& s) {
             return !s.SetCapOneValue(tw::ICAP_XFERMECH, tw::TWTY_UINT16, tw::TWSX_FILE);
         }},
        {"ui_controllable = 0", [&](TwainSession& s) {
             return s.GetCapCurrent(tw::CAP_UICONTROLLABLE, tw::TWTY_BOOL, &flag) && flag == 0;
         }},
        {"max_frame = 5.999, 5.999", [&](TwainSession& s) {
             // A frame reaching 5.999 inches fits the maximum frame; moving its right edge to
             // 6.009 exceeds it, and that frame must be refused.
             TwImageLayout layout{};
             layout.frame = {ToFix32(0), ToFix32(0), ToFix32(5.999), ToFix32(5.999)};
             const bool small = s.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout);
             layout.frame.right = ToFix32(6.009);
             return small && !s.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        RecordingSession session;
        Open(session, c.config);
        EXPECT_TRUE(c.check(session));
    }
}

TEST_F(TwainCapabilityTest, ImageLayoutIsCheckedAgainstTheBed) {
    RecordingSession session;
    Open(session, "bed = 8.5, 11.7\n");
    struct Case {
        double l, t, r, b;
        bool accepted;
    };
    const Case cases[] = {
        {0, 0, 8.5, 11.7, true}, {1, 2, 3.5, 5, true},   {0, 0, 8.52, 11, false},
        {0, 0, 8, 11.8, false},  {3, 1, 2, 5, false},    {-0.1, 0, 2, 2, false},
    };
    for (const Case& c : cases) {
        TwImageLayout layout{};
        layout.frame = {ToFix32(c.l), ToFix32(c.t), ToFix32(c.r), ToFix32(c.b)};
        EXPECT_EQ(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout), c.accepted)
            << c.l << "," << c.t << "," << c.r << "," << c.b;
    }
    // The last accepted frame (1, 2, 3.5, 5) is the current one, and MSG_RESET restores the whole
    // bed with bottom 11.7; the 1e-4 tolerance covers fixed-point rounding.
    TwImageLayout current{};
    ASSERT_TRUE(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_GET, &current));
    EXPECT_NEAR(FromFix32(current.frame.right), 3.5, 1e-4);
    ASSERT_TRUE(session.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_RESET, &current));
    EXPECT_NEAR(FromFix32(current.frame.bottom), 11.7, 1e-4);
}

}  // namespace
}  // namespace vlx::test
