/*
 * Turns one command-line scan request into a session. It opens the manager and source, then sets
 * units, resolutions, pixel type, frame and transfer mechanism in that order, and acquires with
 * the source's interface hidden. OneImageSession keeps the first good picture, disables the source
 * after each image and deletes any later transferred files. The kept picture is handed to a
 * CImage, and failures come back as a ScanResult with a message in `error`.
 */
#include "twain/CommandLineScan.h"

#include <chrono>
#include <cstdio>

#include "twain/TwainSession.h"

namespace vlx {

namespace {

// A scan that will not come within this time is given up.
constexpr std::chrono::seconds kScanTimeLimit{300};

// Keeps the first picture the source delivers.
class OneImageSession : public TwainSession {
public:
    explicit OneImageSession(bool fileTransfer) : fileTransfer_(fileTransfer) {}
    TransferredImage image;

protected:
    void OnTransferReady() override { TransferImages(fileTransfer_); }
    void OnImage(TransferredImage received) override {
        // The kept image is replaced while it has not succeeded. Later file transfers are deleted
        // so no temporary file is left behind, and the source is disabled after every image.
        if (!image.Succeeded())
            image = std::move(received);
        else if (received.kind == TransferredImage::Kind::File)
            std::remove(received.filePath.c_str());
        DisableSource();
    }

private:
    bool fileTransfer_;
};

// Returns nothing for a colour type outside the four listed; Negotiate reports that as a refusal.
std::optional<uint16_t> PixelTypeOf(int colourType) {
    switch (colourType) {
        case Colour24: return tw::TWPT_RGB;
        case Colour256: return tw::TWPT_PALETTE;
        case Grey256: return tw::TWPT_GRAY;
        case BlackWhite: return tw::TWPT_BW;
        default: return std::nullopt;
    }
}

const char* kNoManager = "no scanner source manager: set VELLUMIX_TWAIN_DSM or install "
                         "libvellumix_twaindsm.so beside the program";

std::string Dpi(double dpi) {
    char text[32];
    // %g drops trailing zeros: 300 becomes "300 dpi" and 150.5 becomes "150.5 dpi".
    std::snprintf(text, sizeof text, "%g dpi", dpi);
    return text;
}

ScanResult Negotiate(OneImageSession& s, const ScanRequest& r, std::string& error) {
    auto refused = [&](std::string what) {
        error = "the source refuses " + what;
        return ScanResult::Refused;
    };
    // Units are set first so that the resolutions and frame that follow are read in inches.
    if (!s.SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, tw::TWUN_INCHES)) return refused("inches as units");
    // A resolution of 0 or less leaves the source's own value untouched.
    if (r.yDpi > 0 && !s.SetCapFix32(tw::ICAP_YRESOLUTION, r.yDpi))
        return refused("a vertical resolution of " + Dpi(r.yDpi));
    if (r.xDpi > 0 && !s.SetCapFix32(tw::ICAP_XRESOLUTION, r.xDpi))
        return refused("a horizontal resolution of " + Dpi(r.xDpi));
    s.SetShowUI(false);
    const auto pixelType = PixelTypeOf(r.colourType);
    if (!pixelType) {
        error = "image type " + std::to_string(r.colourType) + " cannot be scanned (0, 1, 3 or 5)";
        return ScanResult::Refused;
    }
    if (!s.SetPixelType(*pixelType)) return refused("image type " + std::to_string(r.colourType));
    TwImageLayout layout{};
    if (r.hasFrame) {
        layout.frame = {ToFix32(r.left), ToFix32(r.top), ToFix32(r.right), ToFix32(r.bottom)};
        // All three numbers get the same value; only the frame carries what was requested.
        layout.documentNumber = layout.pageNumber = layout.frameNumber = 0xFFFFFFFF;
        if (!s.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout)) return refused("that frame");
    } else {
        // The whole bed: the source's own default frame.
        s.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_RESET, &layout);
    }
    // The transfer mechanism is set last. Returning Done here only means every setting was
    // accepted.
    if (!s.SetCapOneValue(tw::ICAP_XFERMECH, tw::TWTY_UINT16, r.fileTransfer ? tw::TWSX_FILE : tw::TWSX_NATIVE))
        return refused(r.fileTransfer ? "file transfers" : "native transfers");
    return ScanResult::Done;
}

}  // namespace

int ScanExitStatus(ScanResult result) {
    switch (result) {
        case ScanResult::Done: return 0;
        case ScanResult::NoSource: return 5;
        // Refused and TransferFailed both give exit status 6.
        default: return 6;
    }
}

std::optional<std::vector<std::string>> ListSourceNames(std::string& error) {
    TwainSession session;
    if (!session.OpenManager()) {
        error = kNoManager;
        return std::nullopt;
    }
    std::vector<std::string> names;
    TwIdentity id{};
    // Walks the manager's list with GETFIRST and then GETNEXT until a call fails, reusing the same
    // identity block on each call.
    for (bool ok = session.Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETFIRST, &id); ok;
         ok = session.Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETNEXT, &id))
        names.emplace_back(id.productName, strnlen(id.productName, sizeof id.productName));
    return names;
}

ScanResult ScanOneImage(const ScanRequest& request, CImage& image, std::string& error) {
    OneImageSession session(request.fileTransfer);
    // The scan is waited for on an idle loop that gives up after kScanTimeLimit.
    IdleMessageLoop loop(kScanTimeLimit);
    session.SetMessageLoop(&loop);
    if (!session.OpenManager()) {
        error = kNoManager;
        return ScanResult::NoSource;
    }
    // An empty name opens the manager's default source.
    const bool open = request.source.empty() ? session.OpenSource() : session.OpenSource(request.source);
    if (!open) {
        error = request.source.empty() ? "no scanner source can be opened"
                                       : "the source \"" + request.source + "\" cannot be opened";
        return ScanResult::NoSource;
    }
    if (const ScanResult r = Negotiate(session, request, error); r != ScanResult::Done) return r;
    // A false return is reported as the source not starting. A transfer that went wrong is judged
    // below from the kind of the kept image.
    if (!session.Acquire()) {
        error = "the source cannot be started";
        return ScanResult::TransferFailed;
    }
    TransferredImage& got = session.image;
    switch (got.kind) {
        case TransferredImage::Kind::Memory:
            // The DIB is moved into the picture with the requested colour type. A bitmap the
            // picture rejects counts as a failed transfer.
            if (image.AttachDib(std::move(got.dib), request.colourType)) return ScanResult::Done;
            error = "the source delivered a malformed bitmap";
            return ScanResult::TransferFailed;
        case TransferredImage::Kind::File: {
            const bool loaded = image.LoadFromFile(got.filePath);
            // The transferred file is deleted whether or not it loaded.
            std::remove(got.filePath.c_str());
            if (loaded) {
                // A scan, like a native transfer: no file format of its own.
                image.SetColourType(request.colourType);
                image.SetSourceFormat(kNoSourceFormat);
                return ScanResult::Done;
            }
            error = "the transferred file cannot be read";
            return ScanResult::TransferFailed;
        }
        // A Failed kind falls through to the generic transfer error below.
        case TransferredImage::Kind::Failed: break;
    }
    error = "the transfer failed";
    return ScanResult::TransferFailed;
}

}  // namespace vlx
