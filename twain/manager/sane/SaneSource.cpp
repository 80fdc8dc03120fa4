/*
 * Makes an open SANE device act as a protocol source. It converts scan-area geometry between the
 * device's own units and inches, starts a SaneScanJob when the source is enabled, and hands the
 * job's result over as a native handle or as a BMP file. Failed SANE statuses are turned into
 * condition codes by ConditionForSaneStatus and recorded through Fail. While a job runs, Idle is
 * false, so capability and layout requests leave the device alone. The job is reset after Take, on
 * Stop and in the destructor; destroying a job cancels any scan still running and waits for its
 * thread.
 */
#include "twain/manager/sane/SaneSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/TempFile.h"
#include "twain/manager/flatbed/FlatbedScan.h"

namespace vlx {

namespace {

constexpr double kMmPerInch = 25.4;

}  // namespace

// SANE_STATUS_CANCELLED maps to TWCC_BUMMER only through Status. Transfer catches cancellation
// itself and returns TWRC_CANCEL before this map is consulted.
uint16_t ConditionForSaneStatus(SANE_Status status) {
    switch (status) {
        case SANE_STATUS_GOOD: return tw::TWCC_SUCCESS;
        case SANE_STATUS_JAMMED: return tw::TWCC_PAPERJAM;
        case SANE_STATUS_NO_MEM: return tw::TWCC_LOWMEMORY;
        case SANE_STATUS_ACCESS_DENIED: return tw::TWCC_DENIED;
        case SANE_STATUS_INVAL: return tw::TWCC_BADVALUE;
        case SANE_STATUS_UNSUPPORTED: return tw::TWCC_CAPUNSUPPORTED;
        case SANE_STATUS_CANCELLED: return tw::TWCC_BUMMER;
        default: return tw::TWCC_OPERATIONERROR;  // busy, no documents, cover open, I/O
    }
}

// The handle is closed by the destructor. fileName_ starts in the temporary directory and is used
// by file transfers until SetupFileTransfer replaces it.
SaneSource::SaneSource(SANE_Handle handle, const TwIdentity& identity)
    : ProtocolSource(identity), handle_(handle), options_(handle) {
    fileName_ = TempDirectory() + "/vellumix-sane.bmp";
}

SaneSource::~SaneSource() {
    // The job goes first because its destructor waits for the scanning thread, so the handle is no
    // longer in use when sane_close runs.
    job_.reset();  // cancels a scan still running
    sane_close(handle_);
}

uint16_t SaneSource::Status(SANE_Status status) {
    // A failure is stored as the condition that the next DAT_STATUS query reports.
    return status == SANE_STATUS_GOOD ? tw::TWRC_SUCCESS : Fail(ConditionForSaneStatus(status));
}

// --- geometry ------------------------------------------------------------------------

const char* SaneSource::ResolutionOption(bool x) const {
    // The per-axis option is preferred, then the shared resolution option, then null. For example,
    // a device with only SANE_NAME_SCAN_RESOLUTION gives that name for both axes.
    const char* own = x ? SANE_NAME_SCAN_X_RESOLUTION : SANE_NAME_SCAN_Y_RESOLUTION;
    if (options_.HasNumber(own)) return own;
    return options_.HasNumber(SANE_NAME_SCAN_RESOLUTION) ? SANE_NAME_SCAN_RESOLUTION : nullptr;
}

double SaneSource::Dpi(bool x) const {
    const char* option = ResolutionOption(x);
    const auto dpi = option ? options_.GetNumber(option) : std::nullopt;
    // A missing or non-positive resolution counts as 75 dpi, the same default SaneScanRequest
    // uses.
    return dpi && *dpi > 0 ? *dpi : 75;
}

double SaneSource::ToInches(const char* option, double value, bool x) const {
    // Any unit other than pixels is treated as millimetres. For example, 215.9 mm gives 8.5 in,
    // and 1275 px at 150 dpi also gives 8.5 in.
    return options_.Unit(option) == SANE_UNIT_PIXEL ? value / Dpi(x) : value / kMmPerInch;
}

double SaneSource::FromInches(const char* option, double inches, bool x) const {
    return options_.Unit(option) == SANE_UNIT_PIXEL ? inches * Dpi(x) : inches * kMmPerInch;
}

bool SaneSource::Bed(double& width, double& height) const {
    // Both bottom-right options are needed; a missing top-left option counts as origin 0. For
    // example, a BR_X range of 0..215.9 mm with a TL_X lowest of 0 gives a width of 8.5 in.
    if (!options_.HasNumber(SANE_NAME_SCAN_BR_X) || !options_.HasNumber(SANE_NAME_SCAN_BR_Y)) return false;
    const auto lowest = [&](const char* option) {
        return options_.HasNumber(option) ? options_.Numbers(option).Lowest() : 0.0;
    };
    width = ToInches(SANE_NAME_SCAN_BR_X,
                     options_.Numbers(SANE_NAME_SCAN_BR_X).Highest() - lowest(SANE_NAME_SCAN_TL_X), true);
    height = ToInches(SANE_NAME_SCAN_BR_Y,
                      options_.Numbers(SANE_NAME_SCAN_BR_Y).Highest() - lowest(SANE_NAME_SCAN_TL_Y), false);
    return width > 0 && height > 0;
}

uint16_t SaneSource::ImageLayout(uint16_t message, TwImageLayout* layout) {
    // Layout requests are refused while a scan runs, so the device's options are never read during
    // sane_read.
    if (!Idle()) return Fail(tw::TWCC_SEQERROR);
    double bedWidth = 0, bedHeight = 0;
    if (!Bed(bedWidth, bedHeight)) return Fail(tw::TWCC_CAPUNSUPPORTED);
    const auto origin = [&](const char* option) {
        return options_.HasNumber(option) ? options_.Numbers(option).Lowest() : 0.0;
    };
    const auto read = [&](const char* option, const char* originOption, bool x) {
        // Values are measured from the lowest top-left value, so a device whose range starts above
        // zero still reports a frame from the corner of its bed.
        const double v = options_.GetNumber(option).value_or(0) - origin(originOption);
        return ToInches(option, v, x);
    };
    auto report = [&]() {
        // A device without top-left options reports its frame as starting at 0, 0. Both bottom
        // corners are measured from the top-left origins.
        const double l = options_.HasNumber(SANE_NAME_SCAN_TL_X) ? read(SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_X, true) : 0;
        const double t = options_.HasNumber(SANE_NAME_SCAN_TL_Y) ? read(SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_TL_Y, false) : 0;
        const double r = read(SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_TL_X, true);
        const double b = read(SANE_NAME_SCAN_BR_Y, SANE_NAME_SCAN_TL_Y, false);
        return ReportFrame(layout, {l, t, r, b});
    };
    const auto place = [&](double l, double t, double r, double b) -> uint16_t {
        // Corners to the device's units, from its origin; the top-left
        // corner goes to the origin first so that no intermediate frame is
        // inverted.
        const auto to = [&](const char* option, const char* originOption, double inches, bool x) {
            const SaneNumbers n = options_.Numbers(option);
            double v = FromInches(option, inches, x) + origin(originOption);
            // Only a range constraint is clamped; a value checked against a word list is passed on
            // as it is.
            if (n.kind == SaneNumbers::Kind::Range) v = std::clamp(v, n.min, n.max);
            return v;
        };
        SANE_Status s = SANE_STATUS_GOOD;
        // Each step runs only if the one before succeeded, so a failure leaves any earlier
        // settings in place and reports the first bad status.
        if (options_.HasNumber(SANE_NAME_SCAN_TL_X)) s = options_.SetNumber(SANE_NAME_SCAN_TL_X, origin(SANE_NAME_SCAN_TL_X));
        if (s == SANE_STATUS_GOOD && options_.HasNumber(SANE_NAME_SCAN_TL_Y))
            s = options_.SetNumber(SANE_NAME_SCAN_TL_Y, origin(SANE_NAME_SCAN_TL_Y));
        if (s == SANE_STATUS_GOOD) s = options_.SetNumber(SANE_NAME_SCAN_BR_X, to(SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_TL_X, r, true));
        if (s == SANE_STATUS_GOOD) s = options_.SetNumber(SANE_NAME_SCAN_BR_Y, to(SANE_NAME_SCAN_BR_Y, SANE_NAME_SCAN_TL_Y, b, false));
        if (s == SANE_STATUS_GOOD && options_.HasNumber(SANE_NAME_SCAN_TL_X))
            s = options_.SetNumber(SANE_NAME_SCAN_TL_X, to(SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_X, l, true));
        if (s == SANE_STATUS_GOOD && options_.HasNumber(SANE_NAME_SCAN_TL_Y))
            s = options_.SetNumber(SANE_NAME_SCAN_TL_Y, to(SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_TL_Y, t, false));
        return Status(s);
    };
    switch (message) {
        case tw::MSG_GET: return report();
        // The default is the whole bed, computed without changing any option.
        case tw::MSG_GETDEFAULT: return ReportFrame(layout, {0, 0, bedWidth, bedHeight});
        case tw::MSG_RESET:
            // Changing the layout is allowed only in state 4, before the source is enabled.
            if (state_ != 4) return Fail(tw::TWCC_SEQERROR);
            if (const uint16_t rc = place(0, 0, bedWidth, bedHeight); rc != tw::TWRC_SUCCESS) return rc;
            return report();
        case tw::MSG_SET: {
            if (state_ != 4) return Fail(tw::TWCC_SEQERROR);
            // OnBed rejects a frame that is inverted or lies beyond the bed's slack, and clips one
            // that is just inside it.
            const auto placed = OnBed(FrameInInches(layout->frame), bedWidth, bedHeight);
            if (!placed) return Fail(tw::TWCC_BADVALUE);
            return place(placed->left, placed->top, placed->right, placed->bottom);
        }
        default: return Fail(tw::TWCC_BADPROTOCOL);
    }
}

// --- enabling, events and transfers ---------------------------------------------------

uint16_t SaneSource::Start(int& images) {
    // No dialog of its own: with or without one asked for, the scan starts
    // at once with the negotiated settings.
    SaneScanRequest request;
    // The settings are read here, before the job's thread starts, because the device is not asked
    // about its options while it scans.
    request.pixelFlavor = pixelFlavor_;
    request.xDpi = Dpi(true);
    request.yDpi = Dpi(false);
    job_ = std::make_unique<SaneScanJob>(handle_, request);
    // Each enable yields exactly one image.
    images = 1;
    return tw::TWRC_SUCCESS;
}

// Destroying the job cancels a running scan and waits for its thread, after which Idle is true
// again.
void SaneSource::Stop() { job_.reset(); }  // a scan not taken is cancelled

// Ready, or failed: the transfer tells which.
bool SaneSource::Ready() { return job_ && job_->Done(); }

uint16_t SaneSource::Transfer(TwHandle* handle, bool toFile) {
    // The output is cleared first so that every failure path leaves no stale handle.
    if (handle) *handle = nullptr;
    if (state_ != 6 || !job_) return Fail(tw::TWCC_SEQERROR);
    // The transfer call must match the negotiated mechanism; for example, a native transfer while
    // TWSX_FILE is set is a sequence error.
    if (transferMechanism_ != (toFile ? tw::TWSX_FILE : tw::TWSX_NATIVE)) return Fail(tw::TWCC_SEQERROR);
    // Take waits for the thread. The job is then dropped so that capability requests are accepted
    // again.
    SaneScanResult result = job_->Take();
    job_.reset();
    // A cancelled scan still moves to state 7 but records no condition, so the application ends
    // the transfer with MSG_ENDXFER.
    if (result.status == SANE_STATUS_CANCELLED) {
        state_ = 7;
        return tw::TWRC_CANCEL;
    }
    if (result.status != SANE_STATUS_GOOD || !result.dib) {
        // An I/O error with no bad data, from a device that no longer answers, marks it as gone.
        // From then on Online returns false without asking the device.
        if (result.status == SANE_STATUS_IO_ERROR && !result.badData && !Online()) {
            vanished_ = true;
            return Fail(tw::TWCC_CHECKDEVICEONLINE);
        }
        // Running out of memory while assembling the picture outranks the device's status.
        return Fail(result.outOfMemory ? tw::TWCC_LOWMEMORY : ConditionForSaneStatus(result.status));
    }
    if (toFile) {
        if (!WriteBmpFile(result.dib, fileName_)) return Fail(tw::TWCC_OPERATIONERROR);
    } else {
        *handle = result.dib.Release();
    }
    // State 7 waits for MSG_ENDXFER, which moves the source back to 6 or 5.
    state_ = 7;
    return tw::TWRC_XFERDONE;
}

bool SaneSource::Online() {
    // Once the device is found gone, it stays gone for the life of the source.
    if (vanished_) return false;
    // A device that went away no longer answers even for its option count.
    SANE_Int count = 0;
    // Option 0 is the SANE option count, which every device provides. A failure to read it is
    // taken as the device having disappeared.
    vanished_ = sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD;
    return !vanished_;
}

}  // namespace vlx
