#pragma once
#include <cstdint>
#include <optional>

namespace vlx {

// The protocol states the session walks through.
enum TwainState : int {
    kStateNoManager = 1,       // manager not loaded
    kStateManagerLoaded = 2,
    kStateManagerOpen = 3,
    kStateSourceOpen = 4,
    kStateSourceEnabled = 5,
    kStateTransferReady = 6,
    kStateTransferring = 7,
};

// What happened, as far as the state is concerned.
enum class TwainStep {
    LoadManager,
    OpenManager,
    CloseManager,
    UnloadManager,
    OpenSource,
    CloseSource,
    EnableSource,
    DisableSource,
    TransferReadyEvent,
    CloseRequestEvent,
    TransferStarted,     // image transfer answered "done" or "cancelled"
    TransferNotStarted,  // image transfer answered anything else
    EndTransferMore,     // end of transfer, more images pending
    EndTransferLast,     // end of transfer, none pending
    ResetTransfers,
};

struct TwainTransition {
    TwainStep step;
    int fromLow;
    int fromHigh;
    int to;
};

// The one table of transitions; a step from a state outside its row changes
// nothing.
std::optional<int> NextTwainState(int from, TwainStep step);

// The step a triplet stands for once it returned `returnCode`, `data` being
// what it was sent with (the event or the pending-transfer count). Nothing
// for a triplet that moves no state or did not succeed.
std::optional<TwainStep> StepOfTriplet(uint32_t group, uint16_t dataType, uint16_t message,
                                       uint16_t returnCode, const void* data);

}  // namespace vlx
