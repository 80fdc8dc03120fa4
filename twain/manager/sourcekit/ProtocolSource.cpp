/*
 * Provides the protocol state machine shared by sources. Handle dispatches each triplet by group
 * and data type to capability, user-interface, event, transfer and layout handlers, while the
 * subclass supplies device specifics through Describe, SetValue, SetEnumerated, Start, Stop,
 * Ready, its transfers and ImageLayout. state_ runs from 4 (open) through 7: MSG_ENABLEDS moves 4
 * to 5, an event signalling an image moves 5 to 6, a subclass transfer moves to 7, and MSG_ENDXFER
 * returns to 6 or 5. Each failure records a condition that the next DAT_STATUS MSG_GET returns and
 * clears.
 */
#include "twain/manager/sourcekit/ProtocolSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlx {

ProtocolSource::ProtocolSource(const TwIdentity& identity) : identity_(identity) {}

uint16_t ProtocolSource::Fail(uint16_t condition) {
    // Each failure overwrites the previous condition; only the last one is reported.
    condition_ = condition;
    return tw::TWRC_FAILURE;
}

uint16_t ProtocolSource::Handle(uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data) {
    // Status is checked before anything else so that it answers in any state.
    if (group == tw::DG_CONTROL && dataType == tw::DAT_STATUS) {
        if (message != tw::MSG_GET || !data) return Fail(tw::TWCC_BADPROTOCOL);
        static_cast<TwStatus*>(data)->conditionCode = condition_;
        condition_ = tw::TWCC_SUCCESS;
        return tw::TWRC_SUCCESS;
    }
    // Null data is accepted only for the file transfer and user-interface triplets, whose handlers
    // never read it.
    if (!data && !(group == tw::DG_IMAGE && dataType == tw::DAT_IMAGEFILEXFER) &&
        dataType != tw::DAT_USERINTERFACE)
        return Fail(tw::TWCC_BADVALUE);
    if (group == tw::DG_CONTROL) {
        switch (dataType) {
            case tw::DAT_IDENTITY:
                if (message != tw::MSG_GET) return Fail(tw::TWCC_BADPROTOCOL);
                *static_cast<TwIdentity*>(data) = identity_;
                return tw::TWRC_SUCCESS;
            case tw::DAT_CAPABILITY: return Capability(message, static_cast<TwCapability*>(data));
            case tw::DAT_USERINTERFACE: return UserInterface(message);
            case tw::DAT_EVENT:
                if (message != tw::MSG_PROCESSEVENT) return Fail(tw::TWCC_BADPROTOCOL);
                return Event(static_cast<TwEvent*>(data));
            case tw::DAT_PENDINGXFERS: return PendingTransfers(message, static_cast<TwPendingXfers*>(data));
            case tw::DAT_SETUPFILEXFER: return SetupFileTransfer(message, static_cast<TwSetupFileXfer*>(data));
            default: return Fail(tw::TWCC_BADPROTOCOL);
        }
    }
    if (group == tw::DG_IMAGE) {
        switch (dataType) {
            case tw::DAT_IMAGELAYOUT: return ImageLayout(message, static_cast<TwImageLayout*>(data));
            case tw::DAT_IMAGENATIVEXFER:
                if (message != tw::MSG_GET) return Fail(tw::TWCC_BADPROTOCOL);
                return NativeTransfer(static_cast<TwHandle*>(data));
            case tw::DAT_IMAGEFILEXFER:
                if (message != tw::MSG_GET) return Fail(tw::TWCC_BADPROTOCOL);
                return FileTransfer();
            default: return Fail(tw::TWCC_BADPROTOCOL);
        }
    }
    return Fail(tw::TWCC_BADPROTOCOL);
}

// --- layout ------------------------------------------------------------------------------

ProtocolSource::InchFrame ProtocolSource::FrameInInches(const TwFrame& frame) const {
    // Fixed-point frame values are divided by units per inch. For example, if UnitsPerInch gives
    // 2.54, a right edge of 21.59 becomes 8.5 in.
    const double k = UnitsPerInch();
    return {FromFix32(frame.left) / k, FromFix32(frame.top) / k, FromFix32(frame.right) / k,
            FromFix32(frame.bottom) / k};
}

uint16_t ProtocolSource::ReportFrame(TwImageLayout* layout, const InchFrame& f) const {
    const double k = UnitsPerInch();
    layout->frame = {ToFix32(f.left * k), ToFix32(f.top * k), ToFix32(f.right * k), ToFix32(f.bottom * k)};
    // One frame per page is all these sources produce, so every number is 1.
    layout->documentNumber = layout->pageNumber = layout->frameNumber = 1;
    return tw::TWRC_SUCCESS;
}

std::optional<ProtocolSource::InchFrame> ProtocolSource::OnBed(const InchFrame& f, double bedWidth,
                                                               double bedHeight) {
    // Edges may overshoot the bed by up to kFrameSlack, and the result is clipped to 0 .. bed
    // size. An empty or inverted frame is always rejected.
    const bool fits = f.left >= -kFrameSlack && f.top >= -kFrameSlack && f.right > f.left && f.bottom > f.top &&
                      f.right <= bedWidth + kFrameSlack && f.bottom <= bedHeight + kFrameSlack;
    if (!fits) return std::nullopt;
    return InchFrame{std::max(0.0, f.left), std::max(0.0, f.top), std::min(f.right, bedWidth),
                     std::min(f.bottom, bedHeight)};
}

// --- capabilities ----------------------------------------------------------------------

uint16_t ProtocolSource::Capability(uint16_t message, TwCapability* cap) {
    // Queries are allowed in any state, while MSG_SET and MSG_RESET need state 4.
    const bool query = message == tw::MSG_GET || message == tw::MSG_GETCURRENT || message == tw::MSG_GETDEFAULT;
    if (!query && message != tw::MSG_SET && message != tw::MSG_RESET) return Fail(tw::TWCC_BADPROTOCOL);
    if (!query && state_ != 4) return Fail(tw::TWCC_SEQERROR);
    // Even queries wait until the subclass is idle, so Describe never reads a device that is
    // scanning.
    if (!Idle()) return Fail(tw::TWCC_SEQERROR);
    auto answer = Describe(cap->cap, query);
    if (!answer) return Fail(tw::TWCC_CAPUNSUPPORTED);

    if (message == tw::MSG_SET) {
        // Values are set one at a time.
        if (!cap->container || cap->conType != tw::TWON_ONEVALUE) return Fail(tw::TWCC_BADVALUE);
        TwOneValue one;
        // The item is copied out bytewise, so the application's block needs no particular
        // alignment.
        std::memcpy(&one, cap->container, sizeof one);
        // The application's item type is used to decode the bits, not the type the answer
        // declares.
        return ApplyCap(cap->cap, *answer, one.itemType, one.item);
    }
    if (message == tw::MSG_RESET) {
        if (answer->readOnly) return Fail(tw::TWCC_CAPBADOPERATION);
        // Reset applies the default through the same path as MSG_SET. The answer is then described
        // again so that the reply shows the new current value.
        if (const uint16_t rc = ApplyCap(cap->cap, *answer, answer->itemType, answer->defaultValue);
            rc != tw::TWRC_SUCCESS)
            return rc;
        answer = Describe(cap->cap, false);
        if (!answer) return Fail(tw::TWCC_CAPUNSUPPORTED);
        // Treating the reset as MSG_GETCURRENT makes the reply a single value.
        message = tw::MSG_GETCURRENT;
    }
    uint16_t conType = tw::TWON_ONEVALUE;
    TwHandle container = Reply(cap->cap, message, *answer, conType);
    // A null container means allocation failed.
    if (!container) return Fail(tw::TWCC_LOWMEMORY);
    cap->conType = conType;
    cap->container = container;
    return tw::TWRC_SUCCESS;
}

TwHandle ProtocolSource::Reply(uint16_t, uint16_t message, const CapAnswer& answer, uint16_t& conType) {
    return NewCapReply(answer, message, answer.itemType, conType);
}

uint16_t ProtocolSource::ApplyCap(uint16_t cap, const CapAnswer& a, uint16_t itemType, uint32_t bits) {
    if (a.readOnly) return Fail(tw::TWCC_CAPBADOPERATION);
    // Item types that hold no number give NaN and are rejected.
    const double value = ItemValue(itemType, bits);
    if (std::isnan(value)) return Fail(tw::TWCC_BADVALUE);
    switch (cap) {
        case tw::CAP_XFERCOUNT:
            // The transfer count must be -1 or a whole number from 1 to 32767; for example, 2.5
            // and 0 are rejected.
            if (value != -1 && (value < 1 || value > 32767 || value != std::floor(value)))
                return Fail(tw::TWCC_BADVALUE);
            transferCount_ = static_cast<int16_t>(value);
            return tw::TWRC_SUCCESS;
        case tw::CAP_INDICATORS:
            if (value != 0 && value != 1) return Fail(tw::TWCC_BADVALUE);
            indicators_ = value == 1;
            return tw::TWRC_SUCCESS;
        default: break;
    }
    // Ranges and single values go to SetValue with the decoded number, unchecked here.
    if (a.kind != CapAnswer::Kind::Enumeration) return SetValue(cap, value);
    const auto v = static_cast<uint32_t>(value);
    // The value must be whole, non-negative and one of the listed items. A value of -1 or 2.5
    // differs from its cast and is rejected.
    if (value != v || std::find(a.items.begin(), a.items.end(), v) == a.items.end())
        return Fail(tw::TWCC_BADVALUE);
    const auto u16 = static_cast<uint16_t>(v);
    switch (cap) {
        // These three enumerated settings are kept by the base class; every other enumerated
        // capability goes to the subclass.
        case tw::ICAP_XFERMECH: transferMechanism_ = u16; return tw::TWRC_SUCCESS;
        case tw::ICAP_IMAGEFILEFORMAT: fileFormat_ = u16; return tw::TWRC_SUCCESS;
        case tw::ICAP_PIXELFLAVOR: pixelFlavor_ = u16; return tw::TWRC_SUCCESS;
        default: return SetEnumerated(cap, u16);
    }
}

// --- enabling and events -----------------------------------------------------------------

uint16_t ProtocolSource::UserInterface(uint16_t message) {
    switch (message) {
        case tw::MSG_ENABLEDS: {
            if (state_ != 4) return Fail(tw::TWCC_SEQERROR);
            int images = 0;
            // If Start fails, the source stays in state 4 and Start's own condition stands.
            if (const uint16_t rc = Start(images); rc != tw::TWRC_SUCCESS) return rc;
            state_ = 5;
            pending_ = images;
            // Clearing signalled_ lets Event announce the next ready image exactly once.
            signalled_ = false;
            return tw::TWRC_SUCCESS;
        }
        case tw::MSG_DISABLEDS:
            if (state_ != 5) return Fail(tw::TWCC_SEQERROR);
            // Stop runs before the state drops to 4, so a source that has been stopped is the only
            // kind that accepts settings again.
            Stop();
            state_ = 4;
            return tw::TWRC_SUCCESS;
        default: return Fail(tw::TWCC_BADPROTOCOL);
    }
}

uint16_t ProtocolSource::Event(TwEvent* event) {
    // Events are only meaningful once the source is enabled.
    if (state_ < 5) return Fail(tw::TWCC_SEQERROR);
    // The default of MSG_NULL with TWRC_NOTDSEVENT tells the application the event was not the
    // source's.
    event->message = tw::MSG_NULL;
    if (state_ == 5 && !signalled_ && Ready()) {
        signalled_ = true;
        // A close request keeps the state at 5, and since signalled_ is now set, it is sent only
        // once.
        if (AsksToClose()) {
            event->message = tw::MSG_CLOSEDSREQ;
        } else {
            event->message = tw::MSG_XFERREADY;
            state_ = 6;
        }
        return tw::TWRC_DSEVENT;
    }
    return tw::TWRC_NOTDSEVENT;
}

// --- transfers ---------------------------------------------------------------------------

uint16_t ProtocolSource::PendingTransfers(uint16_t message, TwPendingXfers* pending) {
    switch (message) {
        case tw::MSG_GET:
            // The pending count can be read in any state.
            pending->count = static_cast<uint16_t>(pending_);
            return tw::TWRC_SUCCESS;
        case tw::MSG_ENDXFER:
            if (state_ != 6 && state_ != 7) return Fail(tw::TWCC_SEQERROR);
            // The count never drops below zero. The state goes to 6 while images remain and to 5
            // otherwise; for example, a count of 1 becomes 0 and the state becomes 5.
            pending_ = std::max(0, pending_ - 1);
            pending->count = static_cast<uint16_t>(pending_);
            state_ = pending_ > 0 ? 6 : 5;
            return tw::TWRC_SUCCESS;
        case tw::MSG_RESET:
            if (state_ != 6) return Fail(tw::TWCC_SEQERROR);
            // MSG_RESET discards every pending image, and only from state 6.
            pending_ = 0;
            pending->count = 0;
            state_ = 5;
            return tw::TWRC_SUCCESS;
        default: return Fail(tw::TWCC_BADPROTOCOL);
    }
}

uint16_t ProtocolSource::SetupFileTransfer(uint16_t message, TwSetupFileXfer* setup) {
    // File setup is allowed from state 4 through 6, so it can be changed between transfers.
    if (state_ < 4 || state_ > 6) return Fail(tw::TWCC_SEQERROR);
    switch (message) {
        case tw::MSG_GET:
        case tw::MSG_GETDEFAULT:
            *setup = TwSetupFileXfer{};
            SetProtocolString(setup->fileName, sizeof setup->fileName, fileName_.c_str());
            setup->format = fileFormat_;
            setup->vRefNum = -1;
            return tw::TWRC_SUCCESS;
        case tw::MSG_SET: {
            const size_t length = strnlen(setup->fileName, sizeof setup->fileName);
            // The name must be non-empty and end before the array does, and the subclass must
            // accept the format.
            if (length == 0 || length == sizeof setup->fileName || !FileFormatAccepted(setup->format))
                return Fail(tw::TWCC_BADVALUE);
            fileName_.assign(setup->fileName, length);
            fileFormat_ = setup->format;
            return tw::TWRC_SUCCESS;
        }
        default: return Fail(tw::TWCC_BADPROTOCOL);
    }
}

}  // namespace vlx
