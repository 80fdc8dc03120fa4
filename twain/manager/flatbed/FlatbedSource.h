#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "twain/TwainProtocol.h"
#include "twain/manager/flatbed/BedPicture.h"
#include "twain/manager/flatbed/FlatbedConfig.h"
#include "twain/manager/flatbed/FlatbedScan.h"

namespace vlx {

// The identity the virtual flatbed announces.
TwIdentity FlatbedIdentity();

// One open virtual flatbed, seen by one application: the source side of the
// protocol from state 4 (open) to 7 (transferring). Every triplet returns a
// protocol return code; a failure leaves its condition code for the status
// query that follows.
class FlatbedSource {
public:
    // `picture`: what lies on the bed; none: the test page.
    FlatbedSource(FlatbedConfig config, std::shared_ptr<const BedPicture> picture);

    uint16_t Handle(uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data);
    int GetState() const { return state_; }
    // Whether the source may be closed now (only once disabled).
    uint16_t Close() { return state_ == 4 ? tw::TWRC_SUCCESS : Fail(tw::TWCC_SEQERROR); }

private:
    // How a capability answers, built from the current settings.
    struct CapAnswer {
        enum class Kind { OneValue, Enumeration, Range } kind = Kind::OneValue;
        uint16_t itemType = tw::TWTY_UINT16;
        std::vector<uint32_t> items;     // enumeration items
        uint32_t currentIndex = 0, defaultIndex = 0;
        uint32_t minValue = 0, maxValue = 0, step = 0;  // range
        uint32_t current = 0, defaultValue = 0;
        bool readOnly = false;
    };

    uint16_t Fail(uint16_t condition);
    uint16_t Capability(uint16_t message, TwCapability* cap);
    std::optional<CapAnswer> Describe(uint16_t cap, bool query);
    uint16_t ApplyCap(uint16_t cap, const CapAnswer& answer, uint16_t itemType, uint32_t value);
    bool ResolutionAccepted(const ResolutionRange& range, double dpi) const;
    uint16_t ImageLayout(uint16_t message, TwImageLayout* layout);
    uint16_t UserInterface(uint16_t message);
    uint16_t Event(TwEvent* event);
    uint16_t PendingTransfers(uint16_t message, TwPendingXfers* pending);
    uint16_t SetupFileTransfer(uint16_t message, TwSetupFileXfer* setup);
    uint16_t NativeTransfer(TwHandle* handle);
    uint16_t FileTransfer();
    // The fail, cancel and delay quirks shared by both transfers; nothing
    // when the transfer may go ahead.
    std::optional<uint16_t> TransferQuirks();
    FlatbedScanSettings ScanSettings() const;
    double UnitsPerInch() const;

    FlatbedConfig config_;
    std::shared_ptr<const BedPicture> picture_;
    int state_ = 4;
    uint16_t condition_ = tw::TWCC_SUCCESS;

    uint16_t units_ = tw::TWUN_INCHES;
    double xDpi_ = 150, yDpi_ = 150;
    uint16_t pixelType_ = tw::TWPT_RGB;
    uint16_t pixelFlavor_ = tw::TWPF_CHOCOLATE;
    double brightness_ = 0, contrast_ = 0, gamma_ = 1;
    bool autoBright_ = false, indicators_ = true;
    uint16_t transferMechanism_ = tw::TWSX_NATIVE;
    uint16_t fileFormat_ = tw::TWFF_BMP;
    int16_t transferCount_ = -1;
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  // inches
    std::string fileName_;
    int32_t offlineLeft_ = 0;

    int pending_ = 0;
    bool signalled_ = false;
    std::chrono::steady_clock::time_point readyAt_{};
};

}  // namespace vlx
