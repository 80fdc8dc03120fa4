#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "twain/TwainProtocol.h"
#include "twain/manager/sane/SaneOptions.h"
#include "twain/manager/sane/SaneScan.h"

namespace vlx {

// One open SANE device seen as a source, from state 4 (open) to 7
// (transferring). Capabilities are read from and written to the device's
// options; enabling starts the scan on a thread of its own, and the source
// signals that an image is ready once the device has sent it all. Every
// triplet returns a protocol return code; a failure leaves its condition
// code for the status query that follows.
class SaneSource {
public:
    // Takes over an open handle.
    SaneSource(SANE_Handle handle, const TwIdentity& identity);
    ~SaneSource();
    SaneSource(const SaneSource&) = delete;
    SaneSource& operator=(const SaneSource&) = delete;

    uint16_t Handle(uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data);
    uint16_t Close() { return state_ == 4 ? tw::TWRC_SUCCESS : Fail(tw::TWCC_SEQERROR); }

private:
    struct CapAnswer {
        enum class Kind { OneValue, Enumeration, Range } kind = Kind::OneValue;
        uint16_t itemType = tw::TWTY_UINT16;
        std::vector<uint32_t> items;
        uint32_t currentIndex = 0, defaultIndex = 0;
        uint32_t minValue = 0, maxValue = 0, step = 0;
        uint32_t current = 0, defaultValue = 0;
        bool readOnly = false;
    };
    // The device's names for the three kinds of picture.
    struct Modes {
        std::string colour, grey, lineart;
        bool greyAtOneBit = false;  // black and white through grey at depth 1
    };

    uint16_t Fail(uint16_t condition);
    uint16_t Capability(uint16_t message, TwCapability* cap);
    std::optional<CapAnswer> Describe(uint16_t cap);
    uint16_t ApplyCap(uint16_t cap, const CapAnswer& answer, uint16_t itemType, uint32_t value);
    uint16_t SetResolution(bool x, double dpi);
    uint16_t SetPixelType(uint16_t type);
    uint16_t SetExposure(const char* option, double value);
    uint16_t ImageLayout(uint16_t message, TwImageLayout* layout);
    uint16_t UserInterface(uint16_t message);
    uint16_t Event(TwEvent* event);
    uint16_t PendingTransfers(uint16_t message, TwPendingXfers* pending);
    uint16_t SetupFileTransfer(uint16_t message, TwSetupFileXfer* setup);
    uint16_t Transfer(TwHandle* handle, bool toFile);
    uint16_t Status(SANE_Status status);

    Modes FindModes() const;
    std::vector<uint32_t> PixelTypes() const;
    std::optional<uint16_t> CurrentPixelType() const;
    const char* ResolutionOption(bool x) const;
    double Dpi(bool x) const;
    // Geometry in inches; nothing when the device has no geometry options.
    bool Bed(double& width, double& height) const;
    double ToInches(const char* option, double value, bool x) const;
    double FromInches(const char* option, double inches, bool x) const;
    double UnitsPerInch() const;
    bool Online();

    SANE_Handle handle_;
    TwIdentity identity_;
    SaneOptions options_;
    int state_ = 4;
    uint16_t condition_ = tw::TWCC_SUCCESS;

    uint16_t units_ = tw::TWUN_INCHES;
    uint16_t pixelFlavor_ = tw::TWPF_CHOCOLATE;
    uint16_t transferMechanism_ = tw::TWSX_NATIVE;
    int16_t transferCount_ = -1;
    bool indicators_ = true;
    bool autoBright_ = false;
    double brightness_ = 0, contrast_ = 0;  // as last set, -1000 .. 1000
    std::string fileName_;
    bool vanished_ = false;

    std::unique_ptr<SaneScanJob> job_;
    int pending_ = 0;
    bool signalled_ = false;
};

// The protocol's condition code for a device's report.
uint16_t ConditionForSaneStatus(SANE_Status status);

}  // namespace vlx
