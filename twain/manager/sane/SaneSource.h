#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "twain/TwainProtocol.h"
#include "twain/manager/sane/SaneOptions.h"
#include "twain/manager/sane/SaneScan.h"
#include "twain/manager/sourcekit/ProtocolSource.h"

namespace vlx {

// One open SANE device seen as a source. Capabilities are read from and
// written to the device's options; enabling starts the scan on a thread of
// its own, and the source signals that an image is ready once the device has
// sent it all.
class SaneSource : public ProtocolSource {
public:
    // Takes over an open handle.
    SaneSource(SANE_Handle handle, const TwIdentity& identity);
    ~SaneSource() override;

private:
    // The device's names for the three kinds of picture.
    struct Modes {
        std::string colour, grey, lineart;
        bool greyAtOneBit = false;  // black and white through grey at depth 1
    };

    std::optional<CapAnswer> Describe(uint16_t cap, bool query) override;
    uint16_t SetEnumerated(uint16_t cap, uint16_t value) override;
    uint16_t SetValue(uint16_t cap, double value) override;
    // The device is not asked while it scans on the other thread.
    bool Idle() const override { return !job_ || job_->Done(); }
    uint16_t SetResolution(bool x, double dpi);
    uint16_t SetPixelType(uint16_t type);
    uint16_t SetExposure(const char* option, double value);
    uint16_t ImageLayout(uint16_t message, TwImageLayout* layout) override;
    uint16_t Start(int& images) override;
    void Stop() override;
    bool Ready() override;
    uint16_t NativeTransfer(TwHandle* handle) override { return Transfer(handle, false); }
    uint16_t FileTransfer() override { return Transfer(nullptr, true); }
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
    bool Online();

    SANE_Handle handle_;
    SaneOptions options_;

    bool autoBright_ = false;
    double brightness_ = 0, contrast_ = 0;  // as last set, -1000 .. 1000
    bool vanished_ = false;

    std::unique_ptr<SaneScanJob> job_;
};

// The protocol's condition code for a device's report.
uint16_t ConditionForSaneStatus(SANE_Status status);

}  // namespace vlx
