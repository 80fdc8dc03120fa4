/*
 * Keeps libsane initialised and turns its device list into source identities. Refresh initialises
 * libsane once, lists the devices, skips entries without a name, stops at 64, and builds each
 * identity against the product names already given, so those names stay distinct. Find looks a
 * device up by that product name, and the destructor calls sane_exit only when initialisation
 * succeeded.
 */
#include "twain/manager/sane/SaneDevices.h"

#include <algorithm>
#include <cstring>

namespace vlx {

namespace {

// The room in a TwStr32 after its terminating byte.
constexpr size_t kNameRoom = sizeof(TwStr32) - 1;
constexpr size_t kMaxDevices = 64;

std::string Text(const char* s) { return s ? s : ""; }

std::string Cut(const std::string& s, size_t room) { return s.size() <= room ? s : s.substr(0, room); }

}  // namespace

TwIdentity SaneDeviceIdentity(const SANE_Device& device, const std::vector<std::string>& taken) {
    const std::string vendor = Text(device.vendor);
    const std::string model = Text(device.model);
    std::string product = vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
    if (product.empty()) product = Text(device.name);
    product = Cut(product, kNameRoom);
    const auto used = [&](const std::string& name) {
        return std::find(taken.begin(), taken.end(), name) != taken.end();
    };
    // On a clash, the device name is appended in parentheses, with the base cut so the suffix
    // fits. If that name is also taken, " #n" for n from 2 to 99 replaces the tail.
    if (used(product)) {
        // A second unit of the same model: the device name tells it apart.
        const std::string suffix = " (" + Text(device.name) + ")";
        const std::string base = Cut(product, kNameRoom > suffix.size() ? kNameRoom - suffix.size() : 0);
        product = Cut(base + suffix, kNameRoom);
        for (int n = 2; used(product) && n < 100; ++n) {
            const std::string numbered = " #" + std::to_string(n);
            product = Cut(product, kNameRoom - numbered.size()) + numbered;
        }
    }
    const std::string info = Cut("SANE " + Text(device.name), kNameRoom);
    const std::string family = Cut(Text(device.type), kNameRoom);
    return MakeIdentity(info.c_str(), Cut(vendor, kNameRoom).c_str(), family.c_str(), product.c_str());
}

SaneDevices::~SaneDevices() {
    if (initialised_) sane_exit();
}

bool SaneDevices::Initialise() {
    if (initialised_) return true;
    SANE_Int version = 0;
    initialised_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    return initialised_;
}

const std::vector<SaneDevice>& SaneDevices::Refresh() {
    devices_.clear();
    if (!Initialise()) return devices_;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return devices_;
    std::vector<std::string> taken;
    // taken grows with each product name, so each later device is checked against every earlier
    // one.
    for (size_t i = 0; list[i] && devices_.size() < kMaxDevices; ++i) {
        if (!list[i]->name || !*list[i]->name) continue;
        SaneDevice device{list[i]->name, SaneDeviceIdentity(*list[i], taken)};
        taken.emplace_back(device.identity.productName);
        devices_.push_back(std::move(device));
    }
    return devices_;
}

const SaneDevice* SaneDevices::Find(const char* productName) const {
    for (const SaneDevice& d : devices_)
        if (std::strncmp(d.identity.productName, productName, sizeof(TwStr32)) == 0) return &d;
    return nullptr;
}

}  // namespace vlx
