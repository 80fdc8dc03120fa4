/*
 * Checks the scanner state machine against a full table of allowed moves. It also checks which
 * operation triplets and results count as which step, and checks conversions to and from the
 * two-part fixed-point number. Each test calls the pure functions directly, with no manager or
 * source loaded.
 */
#include <gtest/gtest.h>

#include "twain/TwainProtocol.h"
#include "twain/TwainStateTable.h"

namespace vlx {
namespace {

using enum TwainStep;

TEST(TwainStateTable, EveryStepFromEveryState) {
    struct Row {
        TwainStep step;
        int to[8];  // indexed by the state before; 0: no change allowed
    };
    // Each row gives, for one step, the state it leads to from each earlier state.
    // CloseRequestEvent is accepted from two states, 5 and 6, and both lead to 5.
    const Row rows[] = {
        {LoadManager, {0, 2, 0, 0, 0, 0, 0, 0}},
        {OpenManager, {0, 0, 3, 0, 0, 0, 0, 0}},
        {CloseManager, {0, 0, 0, 2, 0, 0, 0, 0}},
        {UnloadManager, {0, 0, 1, 0, 0, 0, 0, 0}},
        {OpenSource, {0, 0, 0, 4, 0, 0, 0, 0}},
        {CloseSource, {0, 0, 0, 0, 3, 0, 0, 0}},
        {EnableSource, {0, 0, 0, 0, 5, 0, 0, 0}},
        {DisableSource, {0, 0, 0, 0, 0, 4, 0, 0}},
        {TransferReadyEvent, {0, 0, 0, 0, 0, 6, 0, 0}},
        {CloseRequestEvent, {0, 0, 0, 0, 0, 5, 5, 0}},
        {TransferStarted, {0, 0, 0, 0, 0, 0, 7, 0}},
        {TransferNotStarted, {0, 0, 0, 0, 0, 0, 6, 0}},
        {EndTransferMore, {0, 0, 0, 0, 0, 0, 0, 6}},
        {EndTransferLast, {0, 0, 0, 0, 0, 0, 0, 5}},
        {ResetTransfers, {0, 0, 0, 0, 0, 0, 5, 0}},
    };
    for (const Row& row : rows) {
        // Slot 0 of `to` is never read. States 1 to 7 are tried, so a zero in any of slots 1 to 7
        // demands that the step be refused from that state.
        for (int from = 1; from <= 7; ++from) {
            const auto next = NextTwainState(from, row.step);
            // One test covers every cell of the table, so the failing cell is named by the step's
            // integer value and the state it was tried from.
            SCOPED_TRACE("step " + std::to_string(static_cast<int>(row.step)) + " from " + std::to_string(from));
            if (row.to[from] == 0)
                EXPECT_FALSE(next.has_value());
            else
                EXPECT_EQ(next, row.to[from]);
        }
    }
}

// A transfer counts as started when the image call ends in success or cancel, but not on failure.
// An end-of-transfer's step depends on the first field of its pending-transfers block. An event
// message only gives a step when the source claims the event as its own.
TEST(TwainStateTable, TripletsMapToSteps) {
    using namespace tw;
    TwPendingXfers more{2, 0}, none{0, 0};
    TwEvent ready{nullptr, MSG_XFERREADY}, close{nullptr, MSG_CLOSEDSREQ}, nothing{nullptr, MSG_NULL};
    EXPECT_EQ(StepOfTriplet(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_XFERDONE, nullptr), TransferStarted);
    EXPECT_EQ(StepOfTriplet(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, TWRC_CANCEL, nullptr), TransferStarted);
    EXPECT_EQ(StepOfTriplet(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_FAILURE, nullptr), TransferNotStarted);
    EXPECT_EQ(StepOfTriplet(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_SUCCESS, &more), EndTransferMore);
    EXPECT_EQ(StepOfTriplet(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_SUCCESS, &none), EndTransferLast);
    EXPECT_EQ(StepOfTriplet(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_FAILURE, &none), std::nullopt);
    EXPECT_EQ(StepOfTriplet(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, TWRC_DSEVENT, &ready), TransferReadyEvent);
    EXPECT_EQ(StepOfTriplet(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, TWRC_DSEVENT, &close), CloseRequestEvent);
    EXPECT_EQ(StepOfTriplet(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, TWRC_NOTDSEVENT, &nothing), std::nullopt);
    // Triplets that do not move the session between states give no step, whether they failed or
    // succeeded.
    EXPECT_EQ(StepOfTriplet(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, nullptr), std::nullopt);
    EXPECT_EQ(StepOfTriplet(DG_CONTROL, DAT_CAPABILITY, MSG_SET, TWRC_SUCCESS, nullptr), std::nullopt);
}

TEST(TwainProtocol, Fix32Conversions) {
    struct Case {
        double value;
        int16_t whole;
        uint16_t frac;
    };
    // `whole` and `frac` are the high and low halves of one 32-bit count of 1/65536 steps. For
    // -1.5 the count is -98303 = -2 × 65536 + 32769, hence whole -2 and frac 0x8001. The last case
    // is 0.4 of one step, which rounds to zero.
    const Case cases[] = {
        {0, 0, 0}, {1.5, 1, 0x8000}, {300, 300, 0}, {8.5, 8, 0x8000},
        {-1.5, -2, 0x8001},  // trunc(-98304 + 0.5) = -98303
        {1.0 / 65536 * 0.4, 0, 0},
    };
    for (const Case& c : cases) {
        const TwFix32 f = ToFix32(c.value);
        EXPECT_EQ(f.whole, c.whole) << c.value;
        EXPECT_EQ(f.frac, c.frac) << c.value;
        // Packing into the raw bits and back must leave the fractional half unchanged.
        EXPECT_EQ(Fix32FromBits(Fix32Bits(f)).frac, f.frac);
    }
    // 2.2 has no exact value in 1/65536 steps, so the test only checks that the round trip lands
    // within one step.
    EXPECT_NEAR(FromFix32(ToFix32(2.2)), 2.2, 1.0 / 65536);
    // Truncation moves negative values up by at most one step.
    EXPECT_NEAR(FromFix32(ToFix32(-1000)), -1000, 1.0 / 65536);
}

}  // namespace
}  // namespace vlx
