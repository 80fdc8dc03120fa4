/*
 * Maps protocol triplets to abstract steps and steps to state changes, so that a caller can follow
 * the session state after each call. StepOfTriplet turns a triplet and its return code into a
 * TwainStep, or nothing; NextTwainState then looks that step up in kTransitions against the
 * current state. The two functions share no state, so a caller tracking a session keeps the state
 * itself and feeds each result back in.
 */
#include "twain/TwainStateTable.h"

#include <cstring>

#include "twain/TwainProtocol.h"

namespace vlx {

namespace {
using enum TwainStep;
// Each row is step, lowest and highest state it applies from, and resulting state; the first
// matching row wins. For example CloseRequestEvent moves 5 or 6 to 5, and TransferNotStarted
// leaves 6 at 6.
constexpr TwainTransition kTransitions[] = {
    {LoadManager, 1, 1, 2},
    {OpenManager, 2, 2, 3},
    {CloseManager, 3, 3, 2},
    {UnloadManager, 2, 2, 1},
    {OpenSource, 3, 3, 4},
    {CloseSource, 4, 4, 3},
    {EnableSource, 4, 4, 5},
    {DisableSource, 5, 5, 4},
    {TransferReadyEvent, 5, 5, 6},
    {CloseRequestEvent, 5, 6, 5},
    {TransferStarted, 6, 6, 7},
    {TransferNotStarted, 6, 6, 6},
    {EndTransferMore, 7, 7, 6},
    {EndTransferLast, 7, 7, 5},
    {ResetTransfers, 6, 6, 5},
};
}  // namespace

// Scans the rows in order: NextTwainState(4, EnableSource) gives 5, while NextTwainState(3,
// EnableSource) matches no row and gives nothing.
std::optional<int> NextTwainState(int from, TwainStep step) {
    for (const auto& t : kTransitions)
        if (t.step == step && from >= t.fromLow && from <= t.fromHigh) return t.to;
    return std::nullopt;
}

std::optional<TwainStep> StepOfTriplet(uint32_t group, uint16_t dataType, uint16_t message,
                                       uint16_t returnCode, const void* data) {
    using namespace tw;
    // Image transfers are checked before the group filter and for any return code, because a
    // failed transfer still decides between states 7 and 6.
    if (group == DG_IMAGE && (dataType == DAT_IMAGENATIVEXFER || dataType == DAT_IMAGEFILEXFER) &&
        message == MSG_GET) {
        return returnCode == TWRC_XFERDONE || returnCode == TWRC_CANCEL ? TransferStarted
                                                                          : TransferNotStarted;
    }
    if (group != DG_CONTROL) return std::nullopt;
    // Events are classified whatever the return code; the event is copied out with memcpy because
    // `data` need not be aligned for TwEvent.
    if (dataType == DAT_EVENT && message == MSG_PROCESSEVENT && data) {
        TwEvent event;
        std::memcpy(&event, data, sizeof event);
        if (event.message == MSG_XFERREADY) return TransferReadyEvent;
        if (event.message == MSG_CLOSEDSREQ) return CloseRequestEvent;
        return std::nullopt;
    }
    // From here on only successful control triplets move the state.
    if (returnCode != TWRC_SUCCESS) return std::nullopt;
    switch (dataType) {
        case DAT_PARENT:
            if (message == MSG_OPENDSM) return OpenManager;
            if (message == MSG_CLOSEDSM) return CloseManager;
            break;
        case DAT_IDENTITY:
            if (message == MSG_OPENDS) return OpenSource;
            if (message == MSG_CLOSEDS) return CloseSource;
            break;
        case DAT_USERINTERFACE:
            if (message == MSG_ENABLEDS) return EnableSource;
            if (message == MSG_DISABLEDS) return DisableSource;
            break;
        case DAT_PENDINGXFERS:
            if (message == MSG_ENDXFER && data) {
                TwPendingXfers pending;
                std::memcpy(&pending, data, sizeof pending);
                // A remaining count of 0 ends the batch (7 to 5); any other count returns to state
                // 6 for the next image.
                return pending.count != 0 ? EndTransferMore : EndTransferLast;
            }
            if (message == MSG_RESET) return ResetTransfers;
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace vlx
