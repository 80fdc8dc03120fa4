#pragma once
#include <cstdint>
#include <string>

#include "platform/MemoryBlock.h"
#include "platform/MessageLoop.h"
#include "platform/SharedLibrary.h"
#include "twain/TwainProtocol.h"
#include "twain/TwainStateTable.h"

namespace vlx {

// What one image transfer delivered to the receiver.
struct TransferredImage {
    enum class Kind { Failed, File, Memory };
    Kind kind = Kind::Failed;
    MemoryBlock dib;        // Memory: the packed bitmap, now the receiver's
    std::string filePath;   // File: the transfer file, to be deleted by the receiver

    bool Succeeded() const { return kind != Kind::Failed; }
};

// Name of the manager library, looked for in VELLUMIX_TWAIN_DSM, else beside
// the program.
inline constexpr const char* kTwainManagerFile = "libvellumix_twaindsm.so";
inline constexpr const char* kTwainManagerEnv = "VELLUMIX_TWAIN_DSM";

// The connection to scanners: loads the source manager, walks the protocol
// states 1 to 7 one triplet at a time, negotiates capabilities, runs the
// modal loop while a source is enabled and hands each transferred image to
// OnImage.
//
// Every triplet goes through Call, and every state change through one table
// (TwainStateTable.h) applied in one place. Operations return true or false
// and raise nothing; a failed triplet is followed by a condition-code query.
class TwainSession {
public:
    TwainSession();
    virtual ~TwainSession();
    TwainSession(const TwainSession&) = delete;
    TwainSession& operator=(const TwainSession&) = delete;

    // --- the manager and the source ----------------------------------------
    bool LoadManager();
    bool OpenManager(WindowHandle window = nullptr);
    // Lets the user choose a source through the manager; the chosen source
    // becomes the manager's default. The session is left in the state it
    // was found in. True when the user confirmed a source.
    bool SelectSource(WindowHandle window = nullptr);
    // Opens the manager's default source.
    bool OpenSource();
    // Opens the source of that product name (command-line tools, tests).
    bool OpenSource(const std::string& productName);
    bool EnableSource(WindowHandle window = nullptr);
    bool DisableSource();
    bool CloseSource();
    bool CloseManager(WindowHandle window = nullptr);
    bool UnloadManager();
    bool EndTransfer();
    bool ResetTransfers();
    // Steps down (end transfer, reset, disable, close source, close manager,
    // unload) until the state is at most `target`; false at the first step
    // that fails.
    bool DropToState(int target);
    // Offers one loop message to the enabled source; true when the source
    // claimed it.
    bool ProcessEvent(LoopMessage& message);

    void SetShowUI(bool show) { showUI_ = show ? 1 : 0; }
    int GetShowUI() const { return showUI_; }
    void SetParentWindow(WindowHandle window) { parentWindow_ = window; }
    // The loop Acquire runs; the session's own idle loop when none is set.
    void SetMessageLoop(MessageLoop* loop) { loop_ = loop; }
    // Whether a manager can be loaded, tested once and remembered.
    bool IsAvailable();

    // Sends one triplet to the manager (destination: the manager for
    // identity and parent operations, else the current source).
    bool Call(uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data);

    int GetState() const { return state_; }
    uint16_t GetLastReturnCode() const { return lastReturnCode_; }
    // The condition code fetched after the last failure (diagnostics only).
    uint16_t GetLastConditionCode() const { return lastConditionCode_; }
    const TwIdentity& GetAppIdentity() const { return appIdentity_; }
    const TwIdentity& GetSourceIdentity() const { return sourceIdentity_; }
    TwIdentity& SourceIdentity() { return sourceIdentity_; }

    // --- capabilities (source open) ----------------------------------------
    bool SetCapOneValue(uint16_t capability, uint16_t itemType, uint32_t value);
    bool SetPixelType(uint16_t pixelType);
    bool SetCapFix32(uint16_t capability, double value);
    // The current value: `out` receives ItemSize(itemType) bytes. A one-value
    // or enumeration reply (its current item) is accepted when its item type
    // is the one asked or an integer type of the same size.
    bool GetCapCurrent(uint16_t capability, uint16_t itemType, void* out);
    bool GetCapFix32(uint16_t capability, double& out);
    // Sends `message` and accepts only `containerType`: a one-value item, a
    // whole TwRange (22 bytes into `out`), or item `index` of an enumeration.
    bool GetCap(uint16_t capability, uint16_t itemType, void* out, uint16_t containerType,
                uint16_t message, uint32_t index);

    // --- acquisition --------------------------------------------------------
    // Opens what is not open yet, up to an enabled source; on failure drops
    // back to the state it started from.
    bool PrepareAcquire(WindowHandle window = nullptr);
    // PrepareAcquire, then the modal loop with `window` disabled, then back to
    // the starting state. False when the source could not be enabled.
    bool Acquire(WindowHandle window = nullptr);
    void RunModalLoop();

    // The transfer file of the last file transfer.
    const std::string& GetTransferFile() const { return transferFile_; }

protected:
    // Called once the source is open during an acquisition; false aborts.
    virtual bool NegotiateCapabilities();
    // The source has images ready (state 6).
    virtual void OnTransferReady();
    // The source asks to be closed.
    virtual void OnCloseRequest();
    // One transferred image (Kind::Failed for a failed or cancelled one).
    // The base version drops the image and disables the source.
    virtual void OnImage(TransferredImage image);
    virtual void OnStateChange(int newState);
    // 0: manager not opened, 1: source not opened or negotiation refused,
    // 2: source not enabled, 3: capability operation outside state 4.
    virtual void OnError(int code);
    // A capability container could not be allocated: true to try again.
    virtual bool RetryAllocation();

    // The transfer loop: while images are ready, transfer each (native, or
    // as a BMP file in a new "vlx" temporary file) and hand it to OnImage.
    void TransferImages(bool fileTransfer);

private:
    uint16_t CallTo(TwIdentity* dest, uint32_t group, uint16_t dataType, uint16_t message,
                    TwMemRef data);
    void ApplyStep(TwainStep step);
    void SetState(int state);
    TransferredImage TransferNative();
    TransferredImage TransferToFile();
    void StopAfterFailedTransfer();
    WindowHandle ParentFor(WindowHandle window) const;
    MessageLoop& Loop();

    SharedLibrary manager_;
    DsmEntryProc entry_ = nullptr;
    int availability_ = 0;  // 0 not tested, 1 available, -1 not available
    TwIdentity sourceIdentity_{};

    int state_ = kStateNoManager;
    TwIdentity appIdentity_{};
    uint16_t lastReturnCode_ = tw::TWRC_SUCCESS;
    uint16_t lastConditionCode_ = tw::TWCC_SUCCESS;
    TwUserInterface userInterface_{};
    int savedState_ = kStateNoManager;
    int showUI_ = 1;
    WindowHandle parentWindow_ = nullptr;
    WindowHandle managerWindow_ = nullptr;

    MessageLoop* loop_ = nullptr;
    IdleMessageLoop idleLoop_;
    std::string transferFile_;
};

}  // namespace vlx
