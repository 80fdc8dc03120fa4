/*
 * Holds one virtual flatbed's negotiated state and serves its frame, enabling and transfers. The
 * constructor starts from the configuration: the frame covers the whole bed, each resolution is
 * 150 dpi pulled into its range, and the offline-query budget is loaded. ScanSettings gathers the
 * frame, resolution and exposure fields at each transfer, so a scan uses the latest negotiated
 * values. Frame changes are allowed only in state 4 and transfers only in state 6. A finished or
 * cancelled transfer moves to state 7, and configured faults are injected along each path.
 */
#include "twain/manager/flatbed/FlatbedSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/PackedBitmap.h"
#include "platform/TempFile.h"

namespace vlx {

TwIdentity FlatbedIdentity() {
    return MakeIdentity("Vellumix virtual flatbed 1.0", "Holvarine Labs", "Vellumix",
                        "Vellumix Virtual Flatbed");
}

FlatbedSource::FlatbedSource(FlatbedConfig config, std::shared_ptr<const BedPicture> picture)
    : ProtocolSource(FlatbedIdentity()), config_(std::move(config)), picture_(std::move(picture)) {
    right_ = config_.bedWidth;
    bottom_ = config_.bedHeight;
    offlineLeft_ = config_.offlineQueries;
    // Every file transfer writes to this one path in the temporary directory, replacing the
    // previous file.
    fileName_ = TempDirectory() + "/vellumix-flatbed.bmp";
    // Uses the same pull-in as the reported default: a range of 200..600 starts at 200, and one of
    // 50..100 starts at 100.
    xDpi_ = std::clamp(150, config_.xRange.min, config_.xRange.max);
    yDpi_ = std::clamp(150, config_.yRange.min, config_.yRange.max);
}

// --- layout ----------------------------------------------------------------------

uint16_t FlatbedSource::ImageLayout(uint16_t message, TwImageLayout* layout) {
    const InchFrame bed{0, 0, config_.bedWidth, config_.bedHeight};
    switch (message) {
        case tw::MSG_GET: return ReportFrame(layout, {left_, top_, right_, bottom_});
        case tw::MSG_GETDEFAULT: return ReportFrame(layout, bed);
        case tw::MSG_RESET:
            if (state_ != 4) return Fail(tw::TWCC_SEQERROR);
            left_ = top_ = 0;
            right_ = config_.bedWidth;
            bottom_ = config_.bedHeight;
            return ReportFrame(layout, bed);
        case tw::MSG_SET: {
            if (state_ != 4) return Fail(tw::TWCC_SEQERROR);
            const InchFrame f = FrameInInches(layout->frame);
            const auto placed = OnBed(f, config_.bedWidth, config_.bedHeight);
            // A zero maximum means the bed's own size. The size test uses the requested frame with
            // kFrameSlack tolerance, while the stored edges come from the frame as OnBed placed
            // it.
            const double maxW = config_.maxFrameWidth > 0 ? config_.maxFrameWidth : config_.bedWidth;
            const double maxH = config_.maxFrameHeight > 0 ? config_.maxFrameHeight : config_.bedHeight;
            const bool small = f.right - f.left <= maxW + kFrameSlack && f.bottom - f.top <= maxH + kFrameSlack;
            // A refused frame leaves the current one untouched, since nothing is stored before
            // this check.
            if (config_.refuseLayout || !placed || !small) return Fail(tw::TWCC_BADVALUE);
            left_ = placed->left;
            top_ = placed->top;
            right_ = placed->right;
            bottom_ = placed->bottom;
            return tw::TWRC_SUCCESS;
        }
        default: return Fail(tw::TWCC_BADPROTOCOL);
    }
}

// --- enabling and events -----------------------------------------------------------

uint16_t FlatbedSource::Start(int& images) {
    if (config_.refuseEnable) return Fail(tw::TWCC_OPERATIONERROR);
    // The flatbed has no dialog of its own: with or without one asked for,
    // it scans at once with the negotiated settings.
    images = transferCount_ > 0 ? std::min<int>(transferCount_, config_.pages) : config_.pages;
    // Ready stays false until this moment, so delay_ms postpones the ready signal; with no delay
    // the source is ready at once.
    readyAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.delayMs);
    return tw::TWRC_SUCCESS;
}

bool FlatbedSource::Ready() { return std::chrono::steady_clock::now() >= readyAt_; }

// --- transfers -----------------------------------------------------------------------

bool FlatbedSource::FileFormatAccepted(uint16_t format) const {
    const bool listed = std::find(config_.fileFormats.begin(), config_.fileFormats.end(), format) !=
                        config_.fileFormats.end();
    // Only BMP files can be written, whatever the list claims.
    return listed && format == tw::TWFF_BMP;
}

FlatbedScanSettings FlatbedSource::ScanSettings() const {
    FlatbedScanSettings s;
    s.xDpi = xDpi_;
    s.yDpi = yDpi_;
    s.left = left_;
    s.top = top_;
    s.right = right_;
    s.bottom = bottom_;
    s.pixelType = pixelType_;
    s.pixelFlavor = pixelFlavor_;
    s.brightness = brightness_;
    s.contrast = contrast_;
    s.gamma = gamma_;
    s.autoBright = autoBright_;
    return s;
}

std::optional<uint16_t> FlatbedSource::TransferQuirks() {
    // Shared by both transfer paths: it returns a code to hand back at once, or nothing to go on.
    // The order matters: state check first, then the delay, which blocks the calling thread on
    // every transfer, then forced failure, then cancel, which still ends in state 7.
    if (state_ != 6) return Fail(tw::TWCC_SEQERROR);
    if (config_.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(config_.delayMs));
    if (config_.failTransfer) return Fail(tw::TWCC_OPERATIONERROR);
    if (config_.cancelTransfer) {
        state_ = 7;
        return tw::TWRC_CANCEL;
    }
    return std::nullopt;
}

uint16_t FlatbedSource::NativeTransfer(TwHandle* handle) {
    *handle = nullptr;
    if (transferMechanism_ != tw::TWSX_NATIVE) return Fail(tw::TWCC_SEQERROR);
    if (auto rc = TransferQuirks()) return *rc;
    MemoryBlock dib;
    if (config_.malformedBitmap) {
        // A header promising a thousand rows over a block holding one.
        dib = CreateDib(16, 1, 24, 0);
        if (dib) {
            BitmapInfoHeader h = ReadInfoHeader(dib.data());
            h.height = 1000;
            WriteInfoHeader(dib.data(), h);
        }
    } else {
        dib = ScanBed(ScanSettings(), picture_.get());
    }
    if (!dib) return Fail(tw::TWCC_LOWMEMORY);
    *handle = dib.Release();
    state_ = 7;
    return tw::TWRC_XFERDONE;
}

uint16_t FlatbedSource::FileTransfer() {
    if (transferMechanism_ != tw::TWSX_FILE) return Fail(tw::TWCC_SEQERROR);
    if (auto rc = TransferQuirks()) return *rc;
    MemoryBlock dib = ScanBed(ScanSettings(), picture_.get());
    if (!dib) return Fail(tw::TWCC_LOWMEMORY);
    // The malformed file holds only the "BM" signature and the first 40 bytes of the bitmap, with
    // the bit count set to 13, and none of the file header's other fields.
    if (config_.malformedBitmap) {
        BitmapInfoHeader h = ReadInfoHeader(dib.data());
        h.bitCount = 13;
        WriteInfoHeader(dib.data(), h);
        std::FILE* file = std::fopen(fileName_.c_str(), "wb");
        const bool written = file && std::fwrite("BM", 1, 2, file) == 2 &&
                             std::fwrite(dib.data(), 1, 40, file) == 40;
        if (file) std::fclose(file);
        if (!written) return Fail(tw::TWCC_OPERATIONERROR);
    } else if (!WriteBmpFile(dib, fileName_)) {
        return Fail(tw::TWCC_OPERATIONERROR);
    }
    state_ = 7;
    return tw::TWRC_XFERDONE;
}

}  // namespace vlx
