/*
 * Finds out, through a TWAIN session, what an open source can do, and records it in a SourceCaps.
 * SourceProbe resets the record and runs a Prober, whose Run calls the steps in a fixed order:
 * identity, device check, inch units, resolutions, bed size, features, file transfer, corrections
 * and pixel types. A step that finds a problem calls Stop, which marks the record invalid with a
 * status id and text, and Run then skips the steps after it. The identity step creates the
 * source's settings section, which later steps read. Measured resolutions and bed sizes are
 * written into that section, so the next probe reads them instead of measuring again.
 */
#include "twain/SourceProbe.h"

#include <cstring>
#include <optional>

#include "twain/TwainSession.h"

namespace vlx {

namespace {

// Resolutions are tried one dpi at a time below this.
constexpr int32_t kResolutionLimit = 32750;
// The bed is measured by growing a frame from this size, up to kBedLimit.
constexpr double kLayoutStart = 5.999;
// Measuring one bed side from 5.999 up to 30 inches takes at most about 2400 layout calls.
constexpr double kLayoutStep = 0.01;
constexpr double kBedLimit = 30.0;
// Lists of transfer mechanisms and file formats are short; a source that
// claims more items is not walked further.
constexpr uint32_t kMaxListItems = 256;

// Identity fields are fixed-size arrays, and strnlen stops at the capacity, so a field filled to
// its last byte without a terminator still gives a bounded string.
std::string IdentityText(const char* field, size_t capacity) {
    return std::string(field, strnlen(field, capacity));
}

struct Range {
    int32_t min = 0, max = 0, step = 0;
    // For example, 75 .. 1200 with step 25 passes, but 25 .. 1200 with step 50 fails because min
    // must be at least step, and a step of 0 from the source fails too. Ranges from the settings
    // or from measurement have step 1, so only their min and max matter.
    bool Valid() const { return min >= 1 && max >= 1 && step >= 1 && max >= min && min >= step; }
};

// Lets one routine serve both axes, by pairing the TWAIN capability of an axis with the three
// settings keys that hold its manual range.
struct AxisKeys {
    uint16_t capability;
    SourceKey useManual, minRes, maxRes;
};

constexpr AxisKeys kAxisX{tw::ICAP_XRESOLUTION, SourceKey::UseManualResX, SourceKey::SrcMinResX,
                          SourceKey::SrcMaxResX};
constexpr AxisKeys kAxisY{tw::ICAP_YRESOLUTION, SourceKey::UseManualResY, SourceKey::SrcMinResY,
                          SourceKey::SrcMaxResY};

class Prober {
public:
    Prober(TwainSession& session, SourceCaps& caps, const ProbeEnvironment& env)
        : session_(session), caps_(caps), env_(env) {}

    void Run();

private:
    // Always returns false, so a step can end with `return Stop(id)`. An id that has neither a
    // built-in text nor a string-table text leaves statusText empty.
    bool Stop(int statusId) {
        caps_.valid = false;
        caps_.statusId = statusId;
        caps_.statusText = Text(statusId, SourceStatusText(statusId));
        return false;
    }
    // A non-empty string-table text wins over the built-in one; an empty answer counts as missing.
    std::string Text(int id, const char* builtIn) const {
        if (env_.loadString) {
            std::string text = env_.loadString(id);
            if (!text.empty()) return text;
        }
        return builtIn;
    }

    bool ReadIdentity();
    bool CheckDevice();
    bool ReadResolutions();
    // Reads, or measures and stores, one axis; nothing when it stays unknown.
    bool ResolutionRange(const AxisKeys& axis, Range& range, bool& manual);
    Range MeasureResolutions(uint16_t capability);
    bool ReadBedSize();
    bool MeasureBed();
    bool LayoutAccepted(double right, double bottom);
    double GrowWhileAccepted(double start, bool horizontal, double other);
    void ReadFeatures();
    void FindFileTransfer();
    void ReadPixelTypes();

    TwainSession& session_;
    SourceCaps& caps_;
    const ProbeEnvironment& env_;
    // Settings() dereferences this without a check, so it may only be called after ReadIdentity
    // has succeeded.
    std::optional<SourceSettings> section_;  // the source's, once its name is known
    SourceSettings& Settings() { return *section_; }
};

void Prober::Run() {
    // ReadIdentity must come first because it creates the settings section that every later step
    // uses.
    if (!ReadIdentity() || !CheckDevice()) return;
    // Units are set to inches before resolutions and bed size are read, because physical sizes and
    // layout frames are read and written in the current unit. A source that refuses inches is
    // reported as not compatible.
    if (!session_.SetCapOneValue(tw::ICAP_UNITS, tw::TWTY_UINT16, tw::TWUN_INCHES)) {
        Stop(kStatusNotCompatible);
        return;
    }
    if (!ReadResolutions() || !ReadBedSize()) return;
    // From here on no step ends the probe early; only ReadPixelTypes, the last step, can still
    // mark the record invalid.
    ReadFeatures();
    FindFileTransfer();
    caps_.corrections = Settings().LoadCorrections();
    ReadPixelTypes();
}

bool Prober::ReadIdentity() {
    TwIdentity identity{};
    // valid becomes true on success and stays true unless a later Stop clears it.
    caps_.valid = session_.Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETDEFAULT, &identity);
    if (!caps_.valid) return Stop(kStatusBadIdentity);
    caps_.productName = IdentityText(identity.productName, sizeof identity.productName);
    caps_.productFamily = IdentityText(identity.productFamily, sizeof identity.productFamily);
    caps_.manufacturer = IdentityText(identity.manufacturer, sizeof identity.manufacturer);
    // The section is named after the product name, so sources with the same product name share one
    // section.
    section_.emplace(env_.settings, caps_.productName);
    if (env_.showSourceName) env_.showSourceName(caps_.productName);
    return true;
}

bool Prober::CheckDevice() {
    // When the user has chosen to ignore a scanner that is off, the device is not queried at all.
    if (env_.ignoreDisconnectScanner) return true;
    uint16_t online = 0;
    // A source that cannot say whether it is on is taken as on.
    while (session_.GetCapCurrent(tw::CAP_DEVICEONLINE, tw::TWTY_BOOL, &online) && !online) {
        // Each Retry asks the source again. The loop ends with success as soon as the source
        // reports that it is on, or as soon as the query fails.
        MessageRequest box{Text(kScannerUnavailableStringId, kScannerUnavailableText),
                           MessageButtons::AbortRetryIgnore, MessageIcon::Warning, 2, {}};
        switch (env_.dialogs.ShowMessage(box)) {
        case MessageAnswer::Retry:
            continue;
        case MessageAnswer::Ignore:
            return true;
        default:  // Abort, or a box closed some other way
            return Stop(kStatusOffline);
        }
    }
    return true;
}

bool Prober::ReadResolutions() {
    Range x, y;
    // The horizontal range must be known, whether from the source, the settings or measurement;
    // otherwise the probe stops.
    if (!ResolutionRange(kAxisX, x, caps_.manualResX)) return Stop(kStatusResolutionsUnknown);
    if (!ResolutionRange(kAxisY, y, caps_.manualResY)) {
        // The vertical range falls back to the horizontal one.
        y.min = x.min;
        y.max = x.max;
        y.step = 1;
        // The fallback is stored as the manual Y range, so the next probe reads it from the
        // settings. manualResY is read back rather than set to true, so a flag write that the
        // store refused shows as false.
        Settings().SetFlag(kAxisY.useManual, true);
        Settings().SetInt(kAxisY.minRes, y.min);
        Settings().SetInt(kAxisY.maxRes, y.max);
        caps_.manualResY = Settings().GetFlag(kAxisY.useManual);
    }
    // The ranges are copied into the record before they are checked, so an invalid probe still
    // shows the values that failed.
    caps_.xMin = x.min;
    caps_.xMax = x.max;
    caps_.xStep = x.step;
    caps_.yMin = y.min;
    caps_.yMax = y.max;
    caps_.yStep = y.step;
    if (!x.Valid()) return Stop(kStatusBadResolutionsX);
    if (!y.Valid()) return Stop(kStatusBadResolutionsY);
    return true;
}

// For one axis, the range comes from the stored manual range when its flag is on, and otherwise
// from the source's TWON_RANGE reply in whole dpi. If either end is still below 1, the axis is
// measured and the result is stored as the new manual range.
bool Prober::ResolutionRange(const AxisKeys& axis, Range& range, bool& manual) {
    if (Settings().GetFlag(axis.useManual)) {
        // Stored unsigned; a value past 2^31 reads as negative and is measured.
        range.min = static_cast<int32_t>(Settings().GetUnsigned(axis.minRes));
        range.max = static_cast<int32_t>(Settings().GetUnsigned(axis.maxRes));
        range.step = 1;
    } else {
        TwRange reply{};
        // If the query fails, range keeps the caller's zeros and the axis is measured below.
        if (session_.GetCap(axis.capability, tw::TWTY_FIX32, &reply, tw::TWON_RANGE, tw::MSG_GET, 0)) {
            range.min = Fix32FromBits(reply.minValue).whole;
            range.max = Fix32FromBits(reply.maxValue).whole;
            range.step = Fix32FromBits(reply.stepSize).whole;
        }
    }
    // Only min and max decide whether to measure; a step of 0 is left for Range::Valid to refuse.
    if (range.min < 1 || range.max < 1) {
        range = MeasureResolutions(axis.capability);
        if (range.min < 1 || range.max < 1) return false;
        Settings().SetFlag(axis.useManual, true);
        Settings().SetInt(axis.minRes, range.min);
        Settings().SetInt(axis.maxRes, range.max);
    }
    // Taken from the settings, so it shows whether a stored range is the one in use.
    manual = Settings().GetFlag(axis.useManual);
    return true;
}

// Finds the lowest dpi the source accepts, then raises the maximum one dpi at a time while the
// next value is accepted. For example, a source that accepts 50 .. 600 refuses 1 .. 49, which
// gives min 50, then accepts 51 .. 600 and refuses 601, which gives max 600. If nothing below the
// limit is accepted, min and max stay 0, which the caller treats as unknown.
Range Prober::MeasureResolutions(uint16_t capability) {
    Range range;
    range.step = 1;
    int32_t dpi = 1;
    while (dpi < kResolutionLimit && !session_.SetCapFix32(capability, dpi)) ++dpi;
    if (dpi >= kResolutionLimit) return range;
    range.min = range.max = dpi;
    while (range.max + 1 < kResolutionLimit && session_.SetCapFix32(capability, range.max + 1))
        ++range.max;
    return range;
}

bool Prober::ReadBedSize() {
    caps_.sizeFromSource = true;
    // With DimScanForceManual on, the source is not asked and both sides come from the settings.
    const bool forced = Settings().GetFlag(SourceKey::DimScanForceManual);
    if (forced || !session_.GetCapFix32(tw::ICAP_PHYSICALWIDTH, caps_.bedWidth)) {
        caps_.bedWidth = Settings().GetReal(SourceKey::DimScanX);
        // sizeFromSource stays true only if both sides came from the source.
        caps_.sizeFromSource = false;
    }
    if (forced || !session_.GetCapFix32(tw::ICAP_PHYSICALHEIGHT, caps_.bedHeight)) {
        caps_.bedHeight = Settings().GetReal(SourceKey::DimScanY);
        caps_.sizeFromSource = false;
    }
    // Measuring replaces both sides, even when only one is missing. Its result is not checked here
    // because the next line checks the sizes themselves.
    if (caps_.bedWidth <= 0 || caps_.bedHeight <= 0) MeasureBed();
    if (caps_.bedWidth <= 0 || caps_.bedHeight <= 0) return Stop(kStatusNoBedSize);
    // Stored and measured sizes carry an extra 0.001 inch, so a measured side of 8.499 is stored
    // as 8.500 and comes back here as 8.499. A size of 8.5 reported by the source becomes 8.499.
    caps_.bedWidth -= 0.001;
    caps_.bedHeight -= 0.001;
    return true;
}

// Tells whether the source accepts, through MSG_SET, a frame from the origin to (right, bottom) in
// the current unit, which is inches after Run's unit step.
bool Prober::LayoutAccepted(double right, double bottom) {
    TwImageLayout layout{};
    layout.frame.left = ToFix32(0);
    layout.frame.top = ToFix32(0);
    layout.frame.right = ToFix32(right);
    layout.frame.bottom = ToFix32(bottom);
    layout.documentNumber = layout.pageNumber = layout.frameNumber = 0xFFFFFFFFu;
    return session_.Call(tw::DG_IMAGE, tw::DAT_IMAGELAYOUT, tw::MSG_SET, &layout);
}

// Grows one side of the frame by hundredths of an inch while the source
// accepts it; returns the last accepted size (below the start when even the
// starting frame is refused).
double Prober::GrowWhileAccepted(double start, bool horizontal, double other) {
    // For example, a source that accepts frames up to 8.5 inches accepts 5.999, 6.009, ..., 8.499
    // and refuses 8.509, so 8.499 is returned, give or take the rounding of repeated additions.
    // Reaching kBedLimit also ends the loop, and the result is then the last size tried below 30.
    double size = start;
    while (size < kBedLimit &&
           (horizontal ? LayoutAccepted(size, other) : LayoutAccepted(other, size)))
        size += kLayoutStep;
    return size - kLayoutStep;
}

// The width is grown first, with the height held at 5.999. The height is then grown with the
// measured width, so the last frames tried cover the full bed.
bool Prober::MeasureBed() {
    caps_.sizeFromSource = false;
    double right = GrowWhileAccepted(kLayoutStart, true, kLayoutStart);
    double bottom = GrowWhileAccepted(kLayoutStart, false, right);
    // Both sides must end above the start; a source that refuses even the 5.999 frame returns
    // 5.989, and the measurement fails.
    if (!(right > kLayoutStart && bottom > kLayoutStart)) return false;
    caps_.bedWidth = right + 0.001;
    caps_.bedHeight = bottom + 0.001;
    // Stored with the extra 0.001, so ReadBedSize subtracts the same amount whether the size was
    // measured now or is read on a later probe.
    Settings().SetReal(SourceKey::DimScanX, caps_.bedWidth);
    Settings().SetReal(SourceKey::DimScanY, caps_.bedHeight);
    return true;
}

void Prober::ReadFeatures() {
    // Records whether the source accepted this pixel flavour.
    caps_.pixelFlavourSet =
        session_.SetCapOneValue(tw::ICAP_PIXELFLAVOR, tw::TWTY_UINT16, tw::TWPF_CHOCOLATE);
    uint16_t controllable = 0;
    // True only when the query succeeds and the source reports a non-zero value.
    caps_.uiControllable =
        session_.GetCapCurrent(tw::CAP_UICONTROLLABLE, tw::TWTY_BOOL, &controllable) && controllable;
    // Support is judged by whether the source accepts turning auto-brightness on.
    caps_.autoBrightSupported = session_.SetCapOneValue(tw::ICAP_AUTOBRIGHT, tw::TWTY_BOOL, 1);
}

// Walks the transfer mechanisms by index. When it finds the file mechanism, it selects it so that
// the file-format list read next is the one for file transfer, and it looks for BMP among those
// formats. The mechanism is set back to native at the end.
void Prober::FindFileTransfer() {
    uint16_t mechanism = 0;
    for (uint32_t i = 0; i < kMaxListItems &&
                         session_.GetCap(tw::ICAP_XFERMECH, tw::TWTY_UINT16, &mechanism,
                                         tw::TWON_ENUMERATION, tw::MSG_GET, i);
         ++i) {
        if (mechanism != tw::TWSX_FILE) continue;
        session_.SetCapOneValue(tw::ICAP_XFERMECH, tw::TWTY_UINT16, tw::TWSX_FILE);
        // bmpFileTransfer is only ever set here, never cleared; it starts false because
        // SourceProbe resets the record.
        uint16_t format = 0;
        for (uint32_t j = 0; j < kMaxListItems &&
                             session_.GetCap(tw::ICAP_IMAGEFILEFORMAT, tw::TWTY_UINT16, &format,
                                             tw::TWON_ENUMERATION, tw::MSG_GET, j);
             ++j)
            if (format == tw::TWFF_BMP) caps_.bmpFileTransfer = true;
    }
    // Runs whether or not file transfer was found, so native transfer is always left selected.
    session_.SetCapOneValue(tw::ICAP_XFERMECH, tw::TWTY_UINT16, tw::TWSX_NATIVE);
}

void Prober::ReadPixelTypes() {
    // All four types are tried, each on its own; the probe fails only when none of them is
    // accepted.
    caps_.hasRgb = session_.SetPixelType(tw::TWPT_RGB);
    caps_.hasPalette = session_.SetPixelType(tw::TWPT_PALETTE);
    caps_.hasGrey = session_.SetPixelType(tw::TWPT_GRAY);
    caps_.hasBlackWhite = session_.SetPixelType(tw::TWPT_BW);
    if (!caps_.hasRgb && !caps_.hasPalette && !caps_.hasGrey && !caps_.hasBlackWhite)
        Stop(kStatusNoPixelType);
}

}  // namespace

// The wait cursor object lives for the whole probe. The record is reset first, so nothing from an
// earlier probe survives a probe that stops early.
void SourceProbe(TwainSession& session, SourceCaps& caps, const ProbeEnvironment& env) {
    WaitCursor cursor(env.cursors, kProbeCursorId);
    caps = SourceCaps{};
    Prober(session, caps, env).Run();
}

}  // namespace vlx
