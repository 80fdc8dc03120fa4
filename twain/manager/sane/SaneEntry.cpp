// The SANE bridge's entry points: one source per SANE device, listed when
// the manager asks (VLX_DS_Enumerate) and opened by product name. The
// module's state lives as long as the module: the protocol gives the entry
// points no other place to keep it. Open devices are closed before libsane
// is ended, by the order of the members below.
#include <cstdio>
#include <map>
#include <memory>

#include "twain/manager/sane/SaneDevices.h"
#include "twain/manager/sane/SaneSource.h"

namespace vlx {
namespace {

struct Bridge {
    SaneDevices devices;
    std::map<uint32_t, std::unique_ptr<SaneSource>> open;
    uint16_t strayCondition = tw::TWCC_SUCCESS;  // for applications without an open device

    uint16_t Fail(uint16_t condition) {
        strayCondition = condition;
        return tw::TWRC_FAILURE;
    }
};

Bridge& Instance() {
    static Bridge bridge;
    return bridge;
}

uint16_t Open(Bridge& all, TwIdentity* origin, TwIdentity* wanted) {
    const SaneDevice* device = all.devices.Find(wanted->productName);
    if (!device) device = (all.devices.Refresh(), all.devices.Find(wanted->productName));
    if (!device) return all.Fail(tw::TWCC_NODS);
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(device->name.c_str(), &handle);
    if (status != SANE_STATUS_GOOD || !handle) {
        std::fprintf(stderr, "Vellumix SANE bridge: %s: %s\n", device->name.c_str(), sane_strstatus(status));
        // Busy: another program has it; invalid: it is gone since the listing.
        return all.Fail(status == SANE_STATUS_DEVICE_BUSY ? tw::TWCC_MAXCONNECTIONS
                        : status == SANE_STATUS_INVAL    ? tw::TWCC_NODS
                                                         : ConditionForSaneStatus(status));
    }
    all.open[origin->id] = std::make_unique<SaneSource>(handle, device->identity);
    return tw::TWRC_SUCCESS;
}

uint16_t Entry(TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data) {
    Bridge& all = Instance();
    const bool identity = group == tw::DG_CONTROL && dataType == tw::DAT_IDENTITY;
    if (identity && message == tw::MSG_GET && !origin) {
        // A manager that does not enumerate gets the first device.
        if (!data) return all.Fail(tw::TWCC_BADVALUE);
        const auto& listed = all.devices.Refresh();
        if (listed.empty()) return all.Fail(tw::TWCC_NODS);
        *static_cast<TwIdentity*>(data) = listed.front().identity;
        return tw::TWRC_SUCCESS;
    }
    if (!origin) return all.Fail(tw::TWCC_BADPROTOCOL);
    auto it = all.open.find(origin->id);
    if (identity && message == tw::MSG_OPENDS) {
        if (it != all.open.end()) return all.Fail(tw::TWCC_SEQERROR);
        if (!data) return all.Fail(tw::TWCC_BADVALUE);
        return Open(all, origin, static_cast<TwIdentity*>(data));
    }
    if (it == all.open.end()) {
        if (group == tw::DG_CONTROL && dataType == tw::DAT_STATUS && message == tw::MSG_GET && data) {
            static_cast<TwStatus*>(data)->conditionCode = all.strayCondition;
            all.strayCondition = tw::TWCC_SUCCESS;
            return tw::TWRC_SUCCESS;
        }
        return all.Fail(tw::TWCC_SEQERROR);
    }
    if (identity && message == tw::MSG_CLOSEDS) {
        const uint16_t rc = it->second->Close();
        if (rc == tw::TWRC_SUCCESS) all.open.erase(it);
        return rc;
    }
    return it->second->Handle(group, dataType, message, data);
}

uint16_t Enumerate(uint32_t index, TwIdentity* out) {
    if (!out) return tw::TWRC_FAILURE;
    Bridge& all = Instance();
    // Each listing by the manager starts at 0 and asks the devices afresh.
    const auto& listed = index == 0 ? all.devices.Refresh() : all.devices.Listed();
    if (index >= listed.size()) return tw::TWRC_ENDOFLIST;
    *out = listed[index].identity;
    return tw::TWRC_SUCCESS;
}

}  // namespace
}  // namespace vlx

extern "C" __attribute__((visibility("default"))) uint16_t DS_Entry(
    vlx::TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message, vlx::TwMemRef data) {
    try {
        return vlx::Entry(origin, group, dataType, message, data);
    } catch (...) {
        return vlx::tw::TWRC_FAILURE;
    }
}

extern "C" __attribute__((visibility("default"))) uint16_t VLX_DS_Enumerate(uint32_t index,
                                                                            vlx::TwIdentity* out) {
    try {
        return vlx::Enumerate(index, out);
    } catch (...) {
        return vlx::tw::TWRC_FAILURE;
    }
}
