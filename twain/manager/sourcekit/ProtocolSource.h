#pragma once
#include <optional>
#include <string>

#include "twain/TwainProtocol.h"
#include "twain/manager/sourcekit/CapAnswer.h"

namespace vlx {

// One open source seen by one application: the source side of the protocol
// from state 4 (open) to 7 (transferring). It answers what every source
// answers alike (status, identity, the states the user interface, events and
// pending transfers move through, the file transfer's setup, the settings
// held for the application alone) and leaves the device, its capabilities,
// its layout and its transfers to the source that derives from it. Every
// triplet returns a protocol return code; a failure leaves its condition
// code for the status query that follows.
class ProtocolSource {
public:
    explicit ProtocolSource(const TwIdentity& identity);
    virtual ~ProtocolSource() = default;
    ProtocolSource(const ProtocolSource&) = delete;
    ProtocolSource& operator=(const ProtocolSource&) = delete;

    uint16_t Handle(uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data);
    int GetState() const { return state_; }
    // Whether the source may be closed now (only once disabled).
    uint16_t Close() { return state_ == 4 ? tw::TWRC_SUCCESS : Fail(tw::TWCC_SEQERROR); }

protected:
    // A frame on the bed, in inches from its top-left corner.
    struct InchFrame {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    static constexpr double kFrameSlack = 0.0002;  // inches: fixed-point rounding

    uint16_t Fail(uint16_t condition);
    double UnitsPerInch() const { return ProtocolUnitsPerInch(units_); }
    // A layout's frame, in the current units, as inches; and the answer
    // reporting one, in the current units.
    InchFrame FrameInInches(const TwFrame& frame) const;
    uint16_t ReportFrame(TwImageLayout* layout, const InchFrame& frame) const;
    // The part of `frame` on a bed of that size; nothing when the frame is
    // empty or reaches past the bed by more than rounding.
    static std::optional<InchFrame> OnBed(const InchFrame& frame, double bedWidth, double bedHeight);

    // The capability as the source offers it now; nothing when it does not.
    // `query`: asked for by a query rather than to check a value to set.
    virtual std::optional<CapAnswer> Describe(uint16_t cap, bool query) = 0;
    // Sets a capability of the source's own, its value checked to be one
    // the answer offers when the answer is an enumeration.
    virtual uint16_t SetEnumerated(uint16_t cap, uint16_t value) = 0;
    virtual uint16_t SetValue(uint16_t cap, double value) = 0;
    // The container answering a query.
    virtual TwHandle Reply(uint16_t cap, uint16_t message, const CapAnswer& answer, uint16_t& conType);
    // False while the device may not be asked anything.
    virtual bool Idle() const { return true; }

    virtual uint16_t ImageLayout(uint16_t message, TwImageLayout* layout) = 0;
    // Starts the acquisition on enabling; sets how many images are to come.
    virtual uint16_t Start(int& images) = 0;
    virtual void Stop() {}
    // Whether the image is ready to be signalled, and whether the source
    // asks to be closed instead.
    virtual bool Ready() = 0;
    virtual bool AsksToClose() const { return false; }
    virtual bool FileFormatAccepted(uint16_t format) const { return format == tw::TWFF_BMP; }
    virtual uint16_t NativeTransfer(TwHandle* handle) = 0;
    virtual uint16_t FileTransfer() = 0;

    TwIdentity identity_;
    int state_ = 4;
    uint16_t condition_ = tw::TWCC_SUCCESS;

    uint16_t units_ = tw::TWUN_INCHES;
    uint16_t pixelFlavor_ = tw::TWPF_CHOCOLATE;
    uint16_t transferMechanism_ = tw::TWSX_NATIVE;
    uint16_t fileFormat_ = tw::TWFF_BMP;
    int16_t transferCount_ = -1;
    bool indicators_ = true;
    std::string fileName_;

    int pending_ = 0;
    bool signalled_ = false;

private:
    uint16_t Capability(uint16_t message, TwCapability* cap);
    uint16_t ApplyCap(uint16_t cap, const CapAnswer& answer, uint16_t itemType, uint32_t bits);
    uint16_t UserInterface(uint16_t message);
    uint16_t Event(TwEvent* event);
    uint16_t PendingTransfers(uint16_t message, TwPendingXfers* pending);
    uint16_t SetupFileTransfer(uint16_t message, TwSetupFileXfer* setup);
};

}  // namespace vlx
