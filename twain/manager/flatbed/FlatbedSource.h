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
#include "twain/manager/sourcekit/ProtocolSource.h"

namespace vlx {

// The identity the virtual flatbed announces.
TwIdentity FlatbedIdentity();

// One open virtual flatbed, seen by one application: what lies on the bed,
// the settings negotiated for the scan, and the quirks its configuration
// asks for.
class FlatbedSource : public ProtocolSource {
public:
    // `picture`: what lies on the bed; none: the test page.
    FlatbedSource(FlatbedConfig config, std::shared_ptr<const BedPicture> picture);

private:
    std::optional<CapAnswer> Describe(uint16_t cap, bool query) override;
    uint16_t SetEnumerated(uint16_t cap, uint16_t value) override;
    uint16_t SetValue(uint16_t cap, double value) override;
    TwHandle Reply(uint16_t cap, uint16_t message, const CapAnswer& answer, uint16_t& conType) override;
    bool ResolutionAccepted(const ResolutionRange& range, double dpi) const;
    uint16_t ImageLayout(uint16_t message, TwImageLayout* layout) override;
    uint16_t Start(int& images) override;
    bool Ready() override;
    bool AsksToClose() const override { return config_.closeRequest; }
    bool FileFormatAccepted(uint16_t format) const override;
    uint16_t NativeTransfer(TwHandle* handle) override;
    uint16_t FileTransfer() override;
    // The fail, cancel and delay quirks shared by both transfers; nothing
    // when the transfer may go ahead.
    std::optional<uint16_t> TransferQuirks();
    FlatbedScanSettings ScanSettings() const;

    FlatbedConfig config_;
    std::shared_ptr<const BedPicture> picture_;

    double xDpi_ = 150, yDpi_ = 150;
    uint16_t pixelType_ = tw::TWPT_RGB;
    double brightness_ = 0, contrast_ = 0, gamma_ = 1;
    bool autoBright_ = false;
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  // inches
    int32_t offlineLeft_ = 0;

    std::chrono::steady_clock::time_point readyAt_{};
};

}  // namespace vlx
