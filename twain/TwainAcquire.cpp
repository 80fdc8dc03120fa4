// Acquisition: getting to an enabled source, the modal loop, and the image
// transfer loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "platform/PackedBitmap.h"
#include "platform/TempFile.h"
#include "twain/TwainSession.h"

namespace vlx {

namespace {

// Takes over a native-transfer block. The protocol hands over a bare block;
// its size is what the allocator holds for it, and the bitmap must fit in
// that, or the block is dropped as a failed transfer.
MemoryBlock AdoptTransferredDib(TwHandle handle) {
    if (!handle) return {};
    const size_t allocated = ::malloc_usable_size(handle);
    auto layout = ValidateDib(static_cast<const uint8_t*>(handle), allocated);
    if (!layout) {
        std::free(handle);
        return {};
    }
    return MemoryBlock::Adopt(handle, layout->totalBytes);
}

}  // namespace

MessageLoop& TwainSession::Loop() { return loop_ ? *loop_ : idleLoop_; }

bool TwainSession::PrepareAcquire(WindowHandle window) {
    savedState_ = state_;
    if (state_ < kStateManagerOpen && !OpenManager(window)) {
        OnError(0);
        DropToState(savedState_);
        return false;
    }
    if (state_ <= kStateManagerOpen) {
        if (!OpenSource() || !NegotiateCapabilities()) {
            OnError(1);
            DropToState(savedState_);
            return false;
        }
    }
    if (state_ <= kStateSourceOpen && !EnableSource(window)) {
        OnError(2);
        DropToState(savedState_);
        return false;
    }
    return true;
}

bool TwainSession::Acquire(WindowHandle window) {
    if (!PrepareAcquire(window)) return false;
    const int saved = savedState_;
    WindowHandle disabled = ParentFor(window);
    if (!loop_) idleLoop_.Restart();
    Loop().EnableWindow(disabled, false);
    RunModalLoop();
    Loop().EnableWindow(disabled, true);
    DropToState(saved);
    return true;
}

void TwainSession::RunModalLoop() {
    MessageLoop& loop = Loop();
    while (state_ > kStateSourceOpen) {
        LoopMessage message;
        if (!loop.GetMessage(message)) break;
        if (!ProcessEvent(message)) loop.DispatchMessage(message);
    }
}

TransferredImage TwainSession::TransferNative() {
    TransferredImage image;
    TwHandle handle = nullptr;
    Call(tw::DG_IMAGE, tw::DAT_IMAGENATIVEXFER, tw::MSG_GET, &handle);
    if (lastReturnCode_ == tw::TWRC_XFERDONE) {
        image.dib = AdoptTransferredDib(handle);
        if (image.dib) image.kind = TransferredImage::Kind::Memory;
    }
    return image;
}

TransferredImage TwainSession::TransferToFile() {
    TransferredImage image;
    transferFile_.clear();
    auto path = CreateUniqueTempFile("vlx");
    if (!path) return image;
    TwSetupFileXfer setup{};
    if (path->size() >= sizeof setup.fileName) {
        std::remove(path->c_str());
        return image;
    }
    transferFile_ = *path;
    std::memcpy(setup.fileName, path->c_str(), path->size() + 1);
    setup.format = tw::TWFF_BMP;
    setup.vRefNum = -1;
    // Without the file set up the source would write elsewhere: no transfer.
    if (Call(tw::DG_CONTROL, tw::DAT_SETUPFILEXFER, tw::MSG_SET, &setup)) {
        Call(tw::DG_IMAGE, tw::DAT_IMAGEFILEXFER, tw::MSG_GET, nullptr);
        if (lastReturnCode_ == tw::TWRC_XFERDONE) {
            image.kind = TransferredImage::Kind::File;
            image.filePath = transferFile_;
            return image;
        }
    }
    std::remove(transferFile_.c_str());
    return image;
}

void TwainSession::TransferImages(bool fileTransfer) {
    while (state_ == kStateTransferReady) {
        TransferredImage image = fileTransfer ? TransferToFile() : TransferNative();
        EndTransfer();
        const bool ok = image.Succeeded();
        OnImage(std::move(image));
        if (!ok) {
            StopAfterFailedTransfer();
            break;
        }
    }
}

// After a failed or cancelled transfer the source is brought back to open
// (remaining transfers reset, then disabled) so that session and source
// agree. Only a source that refuses both is left behind, with the session
// recording state 4 so that the modal loop ends.
void TwainSession::StopAfterFailedTransfer() {
    if (state_ > kStateSourceEnabled) ResetTransfers();
    if (state_ == kStateSourceEnabled) DisableSource();
    if (state_ > kStateSourceOpen) {
        SetState(kStateSourceEnabled);
        SetState(kStateSourceOpen);
    }
}

}  // namespace vlx
