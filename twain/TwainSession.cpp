/*
 * Drives a scanner connection through the protocol's states: it loads the manager library, opens
 * the manager and a source, enables the source, offers loop messages to it, and steps back down.
 * Every triplet passes through Call, which picks the manager or the current source as destination,
 * records the return code, fetches a condition code after a failure, and asks the state table for
 * the step that follows. SetState is the only writer of state_. The open and close methods test
 * state_ before sending anything and report success by the state reached, so calling one again
 * once its state is reached sends nothing. DropToState and the destructor walk the same methods
 * downwards.
 */
#include "twain/TwainSession.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace vlx {

namespace {

// A non-empty environment value wins. Otherwise the path is the file beside the program, or an
// empty path when ProgramDirectory gives none, which IsRegularFile then rejects.
std::string ManagerPath() {
    const char* env = std::getenv(kTwainManagerEnv);
    if (env && *env) return env;
    const std::string dir = ProgramDirectory();
    return dir.empty() ? std::string() : dir + "/" + kTwainManagerFile;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TwainSession::TwainSession()
    : appIdentity_(MakeIdentity("Vellumix", "Vellumix", "Holvarine", "Vellumix")) {}

// Tears down from whatever state the session is in, all the way to no manager.
TwainSession::~TwainSession() { DropToState(kStateNoManager); }

// --- the one dispatcher and the one place states change ----------------------

uint16_t TwainSession::CallTo(TwIdentity* dest, uint32_t group, uint16_t dataType,
                              uint16_t message, TwMemRef data) {
    return entry_(&appIdentity_, dest, group, dataType, message, data);
}

bool TwainSession::Call(uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data) {
    if (!entry_) return false;
    // Identity and parent triplets go to the manager, whose destination is null. A status query
    // goes there too until a source is open; after that it asks the source.
    const bool toManager = dataType == tw::DAT_IDENTITY || dataType == tw::DAT_PARENT ||
                           (dataType == tw::DAT_STATUS && state_ < kStateSourceOpen);
    TwIdentity* dest = toManager ? nullptr : &sourceIdentity_;
    const uint16_t rc = CallTo(dest, group, dataType, message, data);
    lastReturnCode_ = rc;
    // After a failure, the condition code is fetched from the same destination. Status triplets
    // are left out because they are that query themselves, and event triplets because
    // TWRC_NOTDSEVENT is their everyday answer. When the query fails as well, TWCC_BUMMER is
    // recorded.
    if (rc != tw::TWRC_SUCCESS && dataType != tw::DAT_STATUS && dataType != tw::DAT_EVENT) {
        TwStatus status{};
        if (CallTo(dest, tw::DG_CONTROL, tw::DAT_STATUS, tw::MSG_GET, &status) == tw::TWRC_SUCCESS)
            lastConditionCode_ = status.conditionCode;
        else
            lastConditionCode_ = tw::TWCC_BUMMER;
    }
    // The step also depends on the return code, so a failed triplet changes state only where the
    // table says it does.
    if (auto step = StepOfTriplet(group, dataType, message, rc, data)) ApplyStep(*step);
    // Only TWRC_SUCCESS counts as true; callers that need codes such as TWRC_DSEVENT read
    // lastReturnCode_.
    return rc == tw::TWRC_SUCCESS;
}

void TwainSession::ApplyStep(TwainStep step) {
    // A step the table does not allow from the current state leaves the state unchanged.
    if (auto next = NextTwainState(state_, step)) SetState(*next);
}

void TwainSession::SetState(int state) {
    // OnStateChange fires only on a real change.
    if (state == state_) return;
    state_ = state;
    OnStateChange(state);
}

// --- manager ------------------------------------------------------------------

bool TwainSession::LoadManager() {
    if (state_ > kStateNoManager) return true;
    const std::string path = ManagerPath();
    // The file check comes first, so a missing path never reaches the loader.
    if (!IsRegularFile(path) || !manager_.Load(path)) return false;
    entry_ = reinterpret_cast<DsmEntryProc>(manager_.Symbol("DSM_Entry"));
    // Without DSM_Entry the library is unloaded again and the state stays at no manager.
    if (!entry_) {
        manager_.Unload();
        return false;
    }
    ApplyStep(TwainStep::LoadManager);
    return true;
}

bool TwainSession::UnloadManager() {
    if (state_ == kStateManagerLoaded) {
        entry_ = nullptr;
        manager_.Unload();
        ApplyStep(TwainStep::UnloadManager);
    }
    return state_ == kStateNoManager;
}

bool TwainSession::IsAvailable() {
    // Tested once. An already loaded manager counts as available; otherwise a load is tried and
    // undone, and the answer, failure included, is kept in availability_.
    if (availability_ == 0) {
        if (state_ > kStateNoManager) {
            availability_ = 1;
        } else {
            availability_ = LoadManager() ? 1 : -1;
            UnloadManager();
        }
    }
    return availability_ == 1;
}

WindowHandle TwainSession::ParentFor(WindowHandle window) const {
    // The order is the given window, then the session's parent window, then the loop's main
    // window, else null.
    if (window) return window;
    if (parentWindow_) return parentWindow_;
    return loop_ ? loop_->MainWindow() : nullptr;
}

bool TwainSession::OpenManager(WindowHandle window) {
    if (!LoadManager()) return false;
    // MSG_OPENDSM is sent only from the loaded state. Success is judged by the state afterwards,
    // so a manager that is already open also gives true.
    if (state_ == kStateManagerLoaded) {
        WindowHandle parent = ParentFor(window);
        Call(tw::DG_CONTROL, tw::DAT_PARENT, tw::MSG_OPENDSM, &parent);
    }
    return state_ > kStateManagerLoaded;
}

bool TwainSession::CloseManager(WindowHandle window) {
    // Before the manager is closed, the source is closed, and disabled first if it is enabled.
    CloseSource();
    if (state_ > kStateManagerLoaded) {
        WindowHandle parent = ParentFor(window);
        Call(tw::DG_CONTROL, tw::DAT_PARENT, tw::MSG_CLOSEDSM, &parent);
    }
    return state_ < kStateManagerOpen;
}

bool TwainSession::SelectSource(WindowHandle window) {
    const int before = state_;
    if (!OpenManager(window)) {
        OnError(0);
        DropToState(before);
        return false;
    }
    // A scratch identity: the current source, if one is open, keeps its own.
    TwIdentity choice{};
    // The default source's identity is fetched into the scratch record first. Its outcome is
    // ignored, so the selection still runs when there is no default.
    Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETDEFAULT, &choice);
    const bool chosen = Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_USERSELECT, &choice);
    // Returns to the state the session was found in; starting from no manager, this closes and
    // unloads the manager again.
    DropToState(before);
    return chosen;
}

// --- source ---------------------------------------------------------------------

bool TwainSession::OpenSource() {
    if (state_ != kStateManagerOpen) return false;
    // A cleared identity opens the manager's default source.
    sourceIdentity_ = TwIdentity{};
    Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_OPENDS, &sourceIdentity_);
    return state_ == kStateSourceOpen;
}

bool TwainSession::OpenSource(const std::string& productName) {
    // A name of 34 characters or more would be cut by SetProtocolString, which keeps 33, so it is
    // refused rather than opening a source under a shortened name.
    if (state_ != kStateManagerOpen || productName.empty() ||
        productName.size() >= sizeof sourceIdentity_.productName)
        return false;
    sourceIdentity_ = TwIdentity{};
    SetProtocolString(sourceIdentity_.productName, sizeof sourceIdentity_.productName, productName.c_str());
    Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_OPENDS, &sourceIdentity_);
    return state_ == kStateSourceOpen;
}

bool TwainSession::EnableSource(WindowHandle window) {
    if (state_ != kStateSourceOpen) return false;
    // userInterface_ is a member because MSG_DISABLEDS sends the same record back to the source.
    userInterface_.showUI = static_cast<uint16_t>(showUI_);
    userInterface_.modalUI = 0;
    userInterface_.parent = ParentFor(window);
    Call(tw::DG_CONTROL, tw::DAT_USERINTERFACE, tw::MSG_ENABLEDS, &userInterface_);
    return state_ == kStateSourceEnabled;
}

bool TwainSession::DisableSource() {
    if (state_ == kStateSourceEnabled)
        Call(tw::DG_CONTROL, tw::DAT_USERINTERFACE, tw::MSG_DISABLEDS, &userInterface_);
    return state_ < kStateSourceEnabled;
}

bool TwainSession::CloseSource() {
    // Cleared first, so when nothing needs closing the last return code reads as success.
    lastReturnCode_ = tw::TWRC_SUCCESS;
    if (state_ == kStateSourceEnabled) DisableSource();
    if (state_ == kStateSourceOpen)
        Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_CLOSEDS, &sourceIdentity_);
    return state_ < kStateSourceOpen;
}

bool TwainSession::EndTransfer() {
    if (state_ == kStateTransferring) {
        TwPendingXfers pending{};
        Call(tw::DG_CONTROL, tw::DAT_PENDINGXFERS, tw::MSG_ENDXFER, &pending);
    }
    return state_ < kStateTransferring;
}

bool TwainSession::ResetTransfers() {
    EndTransfer();
    if (state_ == kStateTransferReady) {
        TwPendingXfers pending{};
        Call(tw::DG_CONTROL, tw::DAT_PENDINGXFERS, tw::MSG_RESET, &pending);
    }
    return state_ < kStateTransferReady;
}

bool TwainSession::DropToState(int target) {
    while (state_ > target) {
        const int before = state_;
        switch (state_) {
            case kStateTransferring: EndTransfer(); break;
            case kStateTransferReady: ResetTransfers(); break;
            case kStateSourceEnabled: DisableSource(); break;
            case kStateSourceOpen: CloseSource(); break;
            case kStateManagerOpen: CloseManager(); break;
            case kStateManagerLoaded: UnloadManager(); break;
            default: return false;
        }
        // Each step must lower the state; one that does not stops the walk with false instead of
        // repeating it forever. A state with no case above also ends the walk with false.
        if (state_ >= before) return false;
    }
    return true;
}

bool TwainSession::ProcessEvent(LoopMessage& message) {
    if (state_ < kStateSourceEnabled) return false;
    TwEvent event{&message, tw::MSG_NULL};
    Call(tw::DG_CONTROL, tw::DAT_EVENT, tw::MSG_PROCESSEVENT, &event);
    // Call returns false for TWRC_DSEVENT, so whether the source claimed the message is read from
    // lastReturnCode_.
    const bool claimed = lastReturnCode_ == tw::TWRC_DSEVENT;
    // MSG_XFERREADY is acted on only when the table has moved the session to transfer-ready.
    if (event.message == tw::MSG_XFERREADY && state_ == kStateTransferReady)
        OnTransferReady();
    else if (event.message == tw::MSG_CLOSEDSREQ)
        OnCloseRequest();
    return claimed;
}

// --- overridables ----------------------------------------------------------------

bool TwainSession::NegotiateCapabilities() { return true; }
void TwainSession::OnTransferReady() { TransferImages(false); }
void TwainSession::OnCloseRequest() { CloseSource(); }
void TwainSession::OnStateChange(int) {}
void TwainSession::OnError(int) {}
bool TwainSession::RetryAllocation() { return false; }

void TwainSession::OnImage(TransferredImage image) {
    // The base receiver deletes a transfer file, releases the bitmap, and then disables the
    // source.
    if (image.kind == TransferredImage::Kind::File) std::remove(image.filePath.c_str());
    image.dib.Reset();
    DisableSource();
}

}  // namespace vlx
