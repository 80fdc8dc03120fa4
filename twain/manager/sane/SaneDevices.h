#pragma once
// The module's connection to libsane: initialised when the module is first
// asked for its devices, ended (sane_exit) when the module is unloaded, that
// is when the manager closes. Devices are listed only when the manager asks
// for them, each as one source identity: manufacturer the vendor, product
// name "vendor model" (so that units of one model share their settings), the
// SANE device name in the version text.
#include <sane/sane.h>

#include <string>
#include <vector>

#include "twain/TwainProtocol.h"

namespace vlx {

struct SaneDevice {
    std::string name;  // what sane_open takes
    TwIdentity identity;
};

// The identity of a device; `taken` holds the product names already given
// in the same listing, since the manager tells sources apart by that name.
TwIdentity SaneDeviceIdentity(const SANE_Device& device, const std::vector<std::string>& taken);

class SaneDevices {
public:
    SaneDevices() = default;
    ~SaneDevices();
    SaneDevices(const SaneDevices&) = delete;
    SaneDevices& operator=(const SaneDevices&) = delete;

    bool Initialise();
    // Lists the devices again (sane_get_devices).
    const std::vector<SaneDevice>& Refresh();
    const std::vector<SaneDevice>& Listed() const { return devices_; }
    const SaneDevice* Find(const char* productName) const;

private:
    bool initialised_ = false;
    std::vector<SaneDevice> devices_;
};

}  // namespace vlx
